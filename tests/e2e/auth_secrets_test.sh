# SPDX-License-Identifier: Apache-2.0
# Secrets: the certificate password reaches openssl only through the child's
# environment; no debug file, copy, dump, console text or box holds the
# password, the token or the sign; the files holding secrets are owner-only.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check
REAL_OPENSSL=$(command -v openssl)

# A recording stand-in named openssl, first on the search path: it keeps
# every argument, whether the password variable holds the password, and the
# mode of the key file the tool has just written; then runs the real tool.
mkdir -p shim
cat >shim/openssl <<SHIM
#!/bin/bash
{
  echo "--- call"
  printf 'arg %s\n' "\$@"
  if [[ \${VEZORAD_CERT_PASSWORD-unset} == '$E2E_PASSWORD' ]]; then echo "env password"; else echo "env other"; fi
} >>'$WORK/openssl-calls.log'
'$REAL_OPENSSL' "\$@"
status=\$?
if [[ \$1 == pkcs12 ]]; then stat -c 'tempcrt %a' tempcrt.pem >>'$WORK/openssl-calls.log'; fi
exit \$status
SHIM
chmod +x shim/openssl
export PATH=$WORK/shim:$PATH

run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the plain run"
[[ -s tamucae.csv ]] || fail "the plain run left no result"

# ---- debug mode, from a fresh state
rm -f "$TICKET" "${E2E_CUIT}_test.crt" "${E2E_CUIT}_test.key"
printf 'S\n' >continue.txt
export DEBUG=SI
run_vezorad "$M" continue.txt
unset DEBUG
[[ -s tamucae.csv ]] || fail "the debug run left no result"
for f in comando.bat comando2.bat pedido_ticket.xml firmado.tmp "${E2E_CUIT}_test.source"; do
  [[ -f $f ]] || fail "debug mode did not leave $f"
done
grep -q "COMIENZA LA VISUALIZACION DE LA RESPUESTA" stdout || fail "no debug display of the answer"
grep -q "^TOKEN \*\*\*\*\*\*\*\*"$'\r'"\$" stdout || fail "the debug display does not mask the token"

# ---- the calls: two extractions and two signatures, no password anywhere
assert_eq 4 "$(grep -c -- '--- call' openssl-calls.log)" "openssl calls"
assert_eq 4 "$(grep -c '^env password$' openssl-calls.log)" "calls with the password in their environment"
grep -qF -- "$E2E_PASSWORD" <(grep '^arg ' openssl-calls.log) && fail "an argument holds the password"
grep -q '^arg env:VEZORAD_CERT_PASSWORD$' openssl-calls.log || fail "the password source is not env:"
assert_eq "tempcrt 600
tempcrt 600" "$(grep '^tempcrt ' openssl-calls.log)" "mode of tempcrt.pem as the tool leaves it"
assert_eq "openssl pkcs12 -in certif.pfx -out tempcrt.pem -password env:VEZORAD_CERT_PASSWORD -passout env:VEZORAD_CERT_PASSWORD"$'\r' \
  "$(cat comando2.bat)" "comando2.bat"
assert_eq "openssl smime -sign -in pedido_ticket.xml -out firmado.tmp -signer ${E2E_CUIT}_test.crt -inkey ${E2E_CUIT}_test.key -outform DER -nodetach -passin env:VEZORAD_CERT_PASSWORD"$'\r' \
  "$(cat comando.bat)" "comando.bat"

# ---- no file but the ticket itself holds a secret
TOKEN=$(auth_ticket_value "$TICKET" token)
SIGN=$(auth_ticket_value "$TICKET" sign)
[[ ${#TOKEN} -gt 100 && ${#SIGN} -gt 100 ]] || fail "token or sign not found in the ticket file"
while IFS= read -r -d '' f; do
  case $f in
    ./pki/* | ./shim/* | ./certif.pfx | ./sim.* | "./$TICKET" | ./openssl-calls.log | ./continue.txt) continue ;;
  esac
  for secret in "$E2E_PASSWORD" "$TOKEN" "$SIGN"; do
    grep -qF -- "$secret" "$f" && fail "$f holds a secret (${secret:0:12}...)"
  done
done < <(find . -type f -print0)

# ---- owner-only files
assert_eq 600 "$(auth_mode "$TICKET")" "ticket file mode"
assert_eq 600 "$(auth_mode "${E2E_CUIT}_test.key")" ".key mode"
