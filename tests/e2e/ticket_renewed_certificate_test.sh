# SPDX-License-Identifier: Apache-2.0
# A renewed certificate is used: when the container of position 3 is newer
# than the certificate and key derived from it, they are extracted again
# instead of the old ones being signed with until someone deletes them.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
e2e_setup
sim_start --no-replay-check

M=",,certif.pfx,S,,,$E2E_PASSWORD,M,20111111112,20261213"
CRT=${E2E_CUIT}_test.crt
KEY=${E2E_CUIT}_test.key
fingerprint() { openssl x509 -in "$1" -noout -fingerprint; }

# ---- the old certificate, which WSAA no longer accepts.
cp pki/unknown.pfx certif.pfx
run_vezorad "$M"
assert_eq "$(fingerprint pki/unknown.pem)" "$(fingerprint "$CRT")" "certificate extracted from the old container"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests with the old certificate"
assert_eq 0 "$(sim_requests FECredService)" "queries with the old certificate"
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - ns1:cms.cert.untrusted - Certificado no emitido por AC de confianza\r\n'

# ---- the renewed container arrives, some time after the old one was extracted.
touch -d '1 hour ago' "$CRT" "$KEY"
cp pki/certif.pfx certif.pfx
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes with the renewed certificate"
assert_eq "$(fingerprint pki/company.pem)" "$(fingerprint "$CRT")" "certificate extracted from the renewed container"
openssl pkey -in "$KEY" -passin "pass:$E2E_PASSWORD" -pubout 2>/dev/null >key.pub
openssl x509 -in pki/company.pem -noout -pubkey >cert.pub
cmp -s key.pub cert.pub || fail "the key was not extracted from the renewed container"
assert_eq 600 "$(auth_mode "$KEY")" ".key mode"
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests with the renewed certificate"
assert_eq 1 "$(sim_requests FECredService)" "queries with the renewed certificate"
assert_absent tamuerro.txt
assert_absent tempcrt.pem

# ---- files newer than their container are used as they are.
BEFORE=$(stat -c %y "$CRT" "$KEY")
rm -f "tamugfc_${E2E_CUIT}_test.tkt"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes with files newer than the container"
assert_eq "$BEFORE" "$(stat -c %y "$CRT" "$KEY")" "certificate files after a run with an older container"
assert_eq 3 "$(sim_requests LoginCms)" "WSAA requests with files newer than the container"
