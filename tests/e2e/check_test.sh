#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# vezorad --check against the simulator and the real openssl: a healthy
# installation (exit 0, every line OK), then a wrong password, an expired
# certificate, an untrusted CA, a read-only output folder and the simulator
# down: each names its cause and its remedy on an ERROR line and exits 1.
# Every case leaves the input and output folders exactly as they were (names,
# sizes, modification times, modes, contents), though they hold a ticket, a
# derived pair and results of an earlier transaction. --check --json carries
# the same levels as the lines.
#
# With CHECK_MUST_SHOW=FILE the commands, their output, exit status and the
# comparison of the listings are also written to FILE.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out
export VEZORAD_CUIT=$E2E_CUIT VEZORAD_CA_FILE=$WORK/pki/ca.pem
LIST=",,certif.pfx,S,in,out,$E2E_PASSWORD"
SHOW=${CHECK_MUST_SHOW:-}
[[ -n $SHOW ]] && : >"$SHOW"

# A transaction first, so that the folders hold what a working installation
# has: a ticket, the derived pair, a result.
run_vezorad "$LIST,M,30222222223,20240521"
assert_eq 0 "$RC" "exit status of the transaction"
[[ -f out/tamugfc_${E2E_CUIT}_test.tkt && -f in/${E2E_CUIT}_test.crt && -f out/tamucae.csv ]] ||
  fail "the transaction left no ticket, pair or result"
chmod -R a+rX "$WORK"

# Names, sizes, modification times and modes of the folders' entries, then
# the files' digests.
listing() {
  (cd "$WORK" && find in out -printf '%p %s %T@ %m\n' | LC_ALL=C sort &&
    find in out -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# check_case WHAT EXPECTED-STATUS [PREFIX...] :: WORDS...: runs the check
# (after PREFIX, e.g. setpriv) in $WORK; $WORK/stdout, $RC; fails when the
# status differs or the folders changed.
check_case() {
  local what=$1 expected=$2
  shift 2
  local prefix=()
  while [[ $1 != :: ]]; do prefix+=("$1"); shift; done
  shift
  listing >"$WORK/.before"
  (cd "$WORK" && timeout 120 "${prefix[@]}" "$VEZORAD_BIN" "$@" </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  listing >"$WORK/.after"
  assert_eq "$expected" "$RC" "exit status ($what)"
  local same=identical
  if ! cmp -s "$WORK/.before" "$WORK/.after"; then
    same=DIFFERENT
    fail "the check changed the folders ($what): $(diff "$WORK/.before" "$WORK/.after" | head -5)"
  fi
  [[ -s $WORK/stderr ]] && fail "the check wrote to standard error ($what): $(head -3 "$WORK/stderr")"
  if [[ -n $SHOW ]]; then
    {
      printf '=== %s\n$ vezorad' "$what"
      printf ' %q' "$@" | sed "s/$E2E_PASSWORD/********/g"
      printf '\n'
      cat "$WORK/stdout"
      printf 'exit status: %s\nin/ and out/ before and after (%s entries with sizes, times, modes and sha256): %s\n\n' \
        "$RC" "$(grep -c . "$WORK/.before")" "$same"
    } >>"$SHOW"
  fi
}

# The line of a check: "LEVEL NAME: value -> REMEDIO: remedy".
expect_line() {  # WHAT LEVEL NAME VALUE-PART REMEDY-PART
  local line
  line=$(grep -m1 -E "^$2 +$3: " "$WORK/stdout")
  [[ -n $line ]] || { fail "$1: no $2 line for $3 in: $(grep -v '^OK' "$WORK/stdout" | head -5)"; return; }
  [[ $line == *"$4"* ]] || fail "$1: '$line' does not say '$4'"
  [[ $line == *"-> REMEDIO: "*"$5"* ]] || fail "$1: '$line' gives no remedy '$5'"
}

# The levels of the JSON document, in order, against those of the lines.
expect_json_levels() {  # WHAT WORDS...
  local what=$1
  shift
  cp "$WORK/stdout" "$WORK/.text"
  (cd "$WORK" && timeout 120 "$VEZORAD_BIN" --check --json "$@" </dev/null >"$WORK/.json" 2>/dev/null)
  jq -e . "$WORK/.json" >/dev/null || { fail "$what: --json is not JSON"; return; }
  assert_eq "$(awk '{print $1}' "$WORK/.text")" "$(jq -r '.checks[].level' "$WORK/.json")" "JSON levels ($what)"
  assert_eq "$(awk -F': ' '{sub(/^[A-Z]+ +/, "", $1); print $1}' "$WORK/.text")" \
    "$(jq -r '.checks[].name' "$WORK/.json")" "JSON names ($what)"
  python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$WORK/.json" ||
    fail "$what: python's json refuses the document"
}

# 1. Healthy.
check_case "healthy installation" 0 :: --check "$LIST"
assert_eq "" "$(grep -v '^OK ' "$WORK/stdout")" "lines other than OK"
for name in "OPENSSL" "CERTIFICADO CUIT" "CERTIFICADO VIGENCIA" "PAR .CRT/.KEY" "WSAA WSDL" \
  "WSFECRED DUMMY" "TICKET" "CARPETA DE SALIDA" "CONTRATO WSFECRED" "CONFIG CUIT"; do
  grep -q "^OK    $name: " "$WORK/stdout" || fail "healthy: no OK line for $name"
done
grep -q "^OK    TICKET: VALIDO HASTA " "$WORK/stdout" || fail "healthy: the ticket is not shown valid"
grep -q "^OK    CONFIG CUIT: $E2E_CUIT \[VEZORAD_CUIT\]" "$WORK/stdout" || fail "healthy: CUIT's origin"
grep -q "$E2E_PASSWORD" "$WORK/stdout" && fail "healthy: the password is printed"
expect_json_levels "healthy" "$LIST"
assert_eq OK "$(jq -r .result "$WORK/.json")" "JSON result (healthy)"

# 2. A wrong password.
check_case "wrong password" 1 :: --check ",,certif.pfx,S,in,out,not-the-password"
expect_line "wrong password" ERROR "CERTIFICADO CONTRASEÑA" "NO ABRE certif.pfx" "REVISE LA CONTRASEÑA"
expect_json_levels "wrong password" ",,certif.pfx,S,in,out,not-the-password"
assert_eq ERROR "$(jq -r .result "$WORK/.json")" "JSON result (wrong password)"

# 3. An expired certificate of the same CUIT and key, issued by the trusted CA
# on a clock 400 days back, valid for 30 days.
(
  cd "$WORK/pki" || exit 1
  openssl req -new -key company.key -subj "/C=AR/O=EMPRESA DE PRUEBA SA/CN=vencido/serialNumber=CUIT $E2E_CUIT" \
    -out "$WORK/expired.csr" 2>/dev/null &&
    faketime "$(date -u -d '-400 days' '+%Y-%m-%d %H:%M:%S')" openssl x509 -req -in "$WORK/expired.csr" \
      -CA ca.pem -CAkey ca.key -set_serial 4242 -days 30 -out "$WORK/expired.pem" 2>/dev/null &&
    P=$E2E_PASSWORD openssl pkcs12 -export -in "$WORK/expired.pem" -inkey company.key \
      -passout env:P -out "$WORK/vencido.pfx" 2>/dev/null
) || fail "could not make the expired certificate"
chmod a+r "$WORK/vencido.pfx"
check_case "expired certificate" 1 :: --check ",,vencido.pfx,S,in,out,$E2E_PASSWORD"
expect_line "expired certificate" ERROR "CERTIFICADO VIGENCIA" "VENCIDO HACE 370 DIAS" \
  "PIDA UN CERTIFICADO NUEVO"
expect_json_levels "expired certificate" ",,vencido.pfx,S,in,out,$E2E_PASSWORD"

# 4. A CA file that did not issue the simulator's certificate.
VEZORAD_CA_FILE=$WORK/pki/unknown-ca.pem check_case "untrusted CA" 1 :: --check "$LIST"
expect_line "untrusted CA" ERROR "WSAA TLS" "(60)" "NO CONFIA EN EL SERVIDOR"
expect_line "untrusted CA" ERROR "WSFECRED TLS" "(60)" "NO CONFIA EN EL SERVIDOR"
grep -q "^OK    WSAA CONEXION: " "$WORK/stdout" || fail "untrusted CA: the connection is not OK"
VEZORAD_CA_FILE=$WORK/pki/unknown-ca.pem expect_json_levels "untrusted CA" "$LIST"

# 5. An output folder the user may not write in (an unprivileged user; root
# writes anywhere).
if command -v setpriv >/dev/null && [[ $(id -u) -eq 0 ]]; then
  chown -R 65534:65534 "$WORK"
  chmod 0555 "$WORK/out"
  check_case "read-only output folder" 1 setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    :: --check "$LIST"
  expect_line "read-only output folder" ERROR "CARPETA DE SALIDA" "out/ SIN PERMISO DE ESCRITURA" \
    "DE PERMISO DE ESCRITURA SOBRE LA CARPETA"
  grep -q "^OK    CARPETA DE ENTRADA: " "$WORK/stdout" || fail "read-only output: the input folder is not OK"
  chmod 0755 "$WORK/out"
  chown -R 0:0 "$WORK"
else
  echo "SKIPPED: a read-only folder needs root and setpriv to act as an unprivileged user"
fi

# 6. The simulator down: nothing listens on its port any more.
sim_stop
check_case "simulator down" 1 :: --check "$LIST"
expect_line "simulator down" ERROR "WSAA CONEXION" "127.0.0.1:$SIM_PORT" "REVISE LA RED"
expect_line "simulator down" ERROR "WSFECRED CONEXION" "127.0.0.1:$SIM_PORT" "REVISE LA RED"
expect_json_levels "simulator down" "$LIST"
