# SPDX-License-Identifier: Apache-2.0
# A fresh folder extracts the certificate, requests a ticket and uses it; a
# second run reuses the ticket; production and testing keep separate tickets.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
# Production and testing share one simulator here, so the replayed-request
# refusal (one valid ticket per certificate) is switched off.
auth_setup --no-replay-check

# ---- fresh folder
run_vezorad "$M"
assert_eq 0 "$RC" "exit status"
assert_eq 0 "$(box_count)" "boxes of a fresh run"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of a fresh run"
assert_eq 1 "$(sim_requests FECredService)" "WSFECRED requests of a fresh run"
[[ -s tamucae.csv ]] || fail "the query left no result"
assert_absent tamuerro.txt
for f in tempcrt.pem pedido_ticket.xml firmado.tmp comando.bat comando2.bat "${E2E_CUIT}_test.source"; do
  assert_absent "$f"
done

# The certificate block, then CR LF; it is the container's certificate.
assert_eq "-----BEGIN CERTIFICATE-----" "$(head -n 1 "${E2E_CUIT}_test.crt")" "first line of .crt"
assert_eq "$(printf -- '-----END CERTIFICATE-----\r')" "$(tail -n 1 "${E2E_CUIT}_test.crt")" "last line of .crt"
assert_eq "$(openssl x509 -in pki/company.pem -noout -fingerprint)" \
  "$(openssl x509 -in "${E2E_CUIT}_test.crt" -noout -fingerprint)" "certificate fingerprint"
# The key block is encrypted under the container's password.
assert_eq "-----BEGIN ENCRYPTED PRIVATE KEY-----" "$(head -n 1 "${E2E_CUIT}_test.key")" "first line of .key"
assert_eq "$(printf -- '-----END ENCRYPTED PRIVATE KEY-----\r')" "$(tail -n 1 "${E2E_CUIT}_test.key")" "last line of .key"
openssl pkey -in "${E2E_CUIT}_test.key" -passin "pass:$E2E_PASSWORD" -noout 2>/dev/null ||
  fail ".key does not open with the container's password"
openssl pkey -in "${E2E_CUIT}_test.key" -passin pass:other -noout 2>/dev/null &&
  fail ".key opens with another password"

# The ticket: WSAA's answer and 0x1A, owner-only.
assert_eq 600 "$(auth_mode "$TICKET")" "ticket file mode"
assert_eq 600 "$(auth_mode "${E2E_CUIT}_test.key")" ".key mode"
assert_eq "1a" "$(tail -c 1 "$TICKET" | od -An -tx1 | tr -d ' ')" "last byte of the ticket file"
(($(stat -c %s "$TICKET") >= 1200)) || fail "ticket file shorter than 1200 bytes"
TOKEN=$(auth_ticket_value "$TICKET" token)
SIGN=$(auth_ticket_value "$TICKET" sign)
[[ -n $TOKEN && -n $SIGN ]] || fail "no token or sign in the ticket file"

# The request document as signed: every line, both times with an offset.
REQUEST=$(auth_signed_request 1 | tr -d '\r')
assert_eq "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239" \
  "$(sed -n 's:.*<destination>\(.*\)</destination>.*:\1:p' <<<"$REQUEST")" "destination"
assert_eq "8992896136" "$(sed -n 's:.*<uniqueId>\(.*\)</uniqueId>.*:\1:p' <<<"$REQUEST")" "uniqueId"
assert_eq "wsfecred" "$(sed -n 's:.*<service>\(.*\)</service>.*:\1:p' <<<"$REQUEST")" "service"
grep -Eq '<generationTime>[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}</generationTime>' <<<"$REQUEST" ||
  fail "generation time without the machine's offset: $REQUEST"

# The query carried the ticket's token and sign.
sim_request_body 2 | grep -qF "<token>$TOKEN</token>" || fail "the query did not send the ticket's token"
sim_request_body 2 | grep -qF "<sign>$SIGN</sign>" || fail "the query did not send the ticket's sign"

# ---- second run: the cached ticket, no WSAA request
cp "$TICKET" ticket.before
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the second run"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests after the second run"
assert_eq 2 "$(sim_requests FECredService)" "WSFECRED requests after the second run"
cmp -s ticket.before "$TICKET" || fail "the second run changed the ticket file"
sim_request_body 3 | grep -qF "<token>$TOKEN</token>" || fail "the second run did not reuse the token"

# ---- production: its own certificate files and ticket file
run_vezorad "1,,certif.pfx,S,,,$E2E_PASSWORD,M,20111111112,20261213"
assert_eq 0 "$(box_count)" "boxes of the production run"
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests after the production run"
[[ -f tamugfc_${E2E_CUIT}_prod.tkt ]] || fail "no production ticket file"
[[ -f ${E2E_CUIT}_prod.crt && -f ${E2E_CUIT}_prod.key ]] || fail "no production certificate files"
assert_eq "cn=wsaa,o=AFIP,c=AR,serialNumber=CUIT 33693450239" \
  "$(auth_signed_request 4 | sed -n 's:.*<destination>\(.*\)</destination>.*:\1:p')" "production destination"
cmp -s ticket.before "$TICKET" || fail "the production run changed the testing ticket"
cmp -s "$TICKET" "tamugfc_${E2E_CUIT}_prod.tkt" && fail "production reused the testing ticket"

# Each environment goes on using its own ticket.
run_vezorad "$M"
run_vezorad "1,,certif.pfx,S,,,$E2E_PASSWORD,M,20111111112,20261213"
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests after reusing both tickets"
assert_eq 0 "$(box_count)" "boxes after reusing both tickets"
