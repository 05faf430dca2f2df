# SPDX-License-Identifier: Apache-2.0
# openssl never waits for a pass phrase: every call names its source (the
# child's environment, empty when no password was given) and runs with no
# terminal and standard input from the null device. An encrypted key and an
# empty password end at once with the program's own line, also when the
# program runs on a terminal (a pseudo-terminal here) and with UI=none; an
# unencrypted key signs with no password.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
command -v script >/dev/null || { fail "script is required (Debian package bsdutils)"; exit 1; }
auth_setup --no-replay-check
CRT=${E2E_CUIT}_test.crt
KEY=${E2E_CUIT}_test.key
EMPTY=",,certif.pfx,S,,,,M,20111111112,20261213"
LINE='PROBLEMAS CON EL TICKET DE ACCESO - FALTA ESPECIFICAR CONTRASE\321A DEL CERTIFICADO\r\n'

# Runs the program on a pseudo-terminal of its own (its controlling
# terminal), at most 60 s; RC as run_vezorad sets it.
run_on_terminal() {  # PARAMS
  (cd "$WORK" && VEZORAD_UI=none timeout 60 script -qec "'$VEZORAD_BIN' '$1'" /dev/null \
    </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  [[ $RC -eq 124 ]] && fail "vezorad waited on the terminal for 60 s"
  return 0
}

# The pair derived with the password: its key is encrypted.
run_vezorad "$M"
[[ -s tamucae.csv ]] || fail "no result of the first run"
grep -qx -- '-----BEGIN ENCRYPTED PRIVATE KEY-----' "$KEY" || fail "the derived key is not encrypted"
PAIR=$(sha256sum "$CRT" "$KEY")
openssl pkey -in "$KEY" -passin "pass:$E2E_PASSWORD" -traditional -aes256 -passout "pass:$E2E_PASSWORD" \
  -out legacy.key 2>/dev/null
grep -q '^Proc-Type: 4,ENCRYPTED' legacy.key || fail "the legacy key is not encrypted"
cp "$KEY" pkcs8.key

# way | key file
CASES=(
  "on a terminal|pkcs8.key"
  "without a terminal|pkcs8.key"
  "on a terminal, legacy encrypted key|legacy.key"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r way key <<<"$c"
  cp "$key" "$KEY"
  PAIR=$(sha256sum "$CRT" "$KEY")
  rm -f "$TICKET" tamuerro.txt tamucae.csv "$VEZORAD_BOX_LOG"
  REQUESTS=$(sim_requests LoginCms)
  if [[ $way == on* ]]; then run_on_terminal "$EMPTY"; else VEZORAD_UI=none run_vezorad "$EMPTY"; fi
  assert_file_bytes tamuerro.txt "$LINE"
  assert_eq "$PAIR" "$(sha256sum "$CRT" "$KEY")" "the pair ($way)"
  assert_eq "$REQUESTS" "$(sim_requests LoginCms)" "WSAA requests ($way)"
  grep -qi 'pass phrase' stdout stderr && fail "openssl asked for a pass phrase ($way)"
done

# The same pair with the password given, on a terminal: a ticket and a result.
cp pkcs8.key "$KEY"
rm -f "$TICKET" tamuerro.txt tamucae.csv
run_on_terminal ",,certif.pfx,S,,,$E2E_PASSWORD,M,20111111112,20261213"
assert_eq 0 "$RC" "exit status with the password"
assert_absent tamuerro.txt
[[ -s tamucae.csv ]] || fail "no result with the password"

# An unencrypted key signs with no password, on a terminal too.
openssl pkey -in pkcs8.key -passin "pass:$E2E_PASSWORD" -out "$KEY"
rm -f "$TICKET" tamuerro.txt tamucae.csv
run_on_terminal "$EMPTY"
assert_eq 0 "$RC" "exit status of the unencrypted key"
assert_absent tamuerro.txt
[[ -s tamucae.csv ]] || fail "no result of the unencrypted key"
