# SPDX-License-Identifier: Apache-2.0
# A company's certificate and key in the input folder are never deleted or
# changed by a run that cannot replace them with a whole new pair:
#   1. an unencrypted pair (as `openssl req -nodes` writes it) and an empty
#      password: the key signs, a ticket and a result;
#   2. a container newer than the pair and no password: the pair is used;
#   3. a container newer than the pair and a wrong password: the pair stays
#      byte for byte and the tool's cause is the error line;
#   4. a key cut short: derived again when the password is given; kept, and
#      named in the cause, when it is not.
# Each run prints the input folder (name, size, SHA-256) before and after.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
e2e_setup
sim_start --no-replay-check

mkdir -p in out
CRT=in/${E2E_CUIT}_test.crt
KEY=in/${E2E_CUIT}_test.key
TICKET=out/tamugfc_${E2E_CUIT}_test.tkt
run_m() {  # PASSWORD
  run_vezorad ",,certif.pfx,S,in,out,$1,M,20111111112,20261213"
}
listing() {  # WHEN WHAT
  echo "---- $2: input folder $1"
  (cd in && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | while IFS= read -r f; do
    printf '%-28s %6s  %s\n' "$f" "$(stat -c %s "$f")" "$(sha256sum <"$f" | cut -d ' ' -f 1)"
  done)
}
sums() { sha256sum "$CRT" "$KEY" 2>/dev/null; }
fresh() { rm -f "$TICKET" "$TICKET.rejected" out/tamucae.csv out/tamuerro.txt "$VEZORAD_BOX_LOG"; }

# The pair the way a company makes it by hand: unencrypted PKCS#8 key.
VEZORAD_CERT_PASSWORD=$E2E_PASSWORD openssl pkcs12 -in certif.pfx -nokeys -clcerts \
  -password env:VEZORAD_CERT_PASSWORD 2>/dev/null | openssl x509 >"$CRT"
VEZORAD_CERT_PASSWORD=$E2E_PASSWORD openssl pkcs12 -in certif.pfx -nocerts -nodes \
  -password env:VEZORAD_CERT_PASSWORD 2>/dev/null | openssl pkey >"$KEY"
grep -qx -- '-----BEGIN PRIVATE KEY-----' "$KEY" || fail "the test key is not an unencrypted PKCS#8 key"
touch -d "2 hours ago" certif.pfx

# ---- 1. unencrypted pair, empty password
WHAT="1 unencrypted pair, empty password"
fresh
listing before "$WHAT"
BEFORE=$(sums)
run_m ""
listing after "$WHAT"
assert_eq 0 "$RC" "exit status ($WHAT)"
assert_eq "$BEFORE" "$(sums)" "the pair ($WHAT)"
[[ -s out/tamucae.csv ]] || fail "no result ($WHAT)"
[[ -s $TICKET ]] || fail "no ticket ($WHAT)"
assert_absent out/tamuerro.txt

# ---- 2. container newer than the pair, no password
WHAT="2 newer container, no password"
fresh
touch certif.pfx
listing before "$WHAT"
BEFORE=$(sums)
run_m ""
listing after "$WHAT"
assert_eq 0 "$RC" "exit status ($WHAT)"
assert_eq "$BEFORE" "$(sums)" "the pair ($WHAT)"
[[ -s out/tamucae.csv ]] || fail "no result ($WHAT)"
assert_absent out/tamuerro.txt

# ---- 3. container newer than the pair, wrong password
WHAT="3 newer container, wrong password"
fresh
touch certif.pfx
listing before "$WHAT"
BEFORE=$(sums)
run_m "wrongpass"
listing after "$WHAT"
assert_eq "$BEFORE" "$(sums)" "the pair ($WHAT)"
assert_absent out/tamucae.csv
LINE=$(tr -d '\r' <out/tamuerro.txt 2>/dev/null)
[[ $LINE == "PROBLEMAS CON EL TICKET DE ACCESO - ERROR OPENSSL.EXE AL CREAR CRT Y KEY (CODIGO 1): "* ]] ||
  fail "error line ($WHAT): $LINE"
assert_absent in/tempcrt.pem

# ---- 4. a key cut short
touch -d "2 hours ago" certif.pfx
head -c 700 "$KEY" >key.cut && cat key.cut >"$KEY"
WHAT="4a cut key, no password"
fresh
listing before "$WHAT"
BEFORE=$(sums)
run_m ""
listing after "$WHAT"
assert_eq "$BEFORE" "$(sums)" "the pair ($WHAT)"
assert_absent out/tamucae.csv
assert_file_bytes out/tamuerro.txt \
  'PROBLEMAS CON EL TICKET DE ACCESO - FALTA ESPECIFICAR CONTRASE\321A DEL CERTIFICADO - ARCHIVO INCOMPLETO: %s\r\n' "$KEY"

WHAT="4b cut key, password given"
fresh
listing before "$WHAT"
CRT_BEFORE=$(sha256sum <"$CRT")
run_m "$E2E_PASSWORD"
listing after "$WHAT"
assert_eq 0 "$RC" "exit status ($WHAT)"
[[ -s out/tamucae.csv ]] || fail "no result ($WHAT)"
assert_absent out/tamuerro.txt
auth_expect_derived_whole "$WHAT" "$CRT" "$KEY"
grep -qx -- '-----BEGIN ENCRYPTED PRIVATE KEY-----' "$KEY" || fail "the key was not derived again ($WHAT)"
# The certificate is the same one, written again from the container.
assert_eq "$CRT_BEFORE" "$(openssl x509 <"$CRT" | sha256sum)" "the certificate ($WHAT)"
