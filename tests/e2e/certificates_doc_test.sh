#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# docs/certificates.md works as written: its shell blocks, run in order with
# the simulator's test authority playing AFIP's portal, make a key, a request
# whose subject is the one the page prints, and a .pfx the program takes; and
# what the page says the program makes of the container holds: the derived
# files' names and permissions, the ticket cache, and when a renewed
# container is used (at the next ticket request; not when it is older than
# the derived files, as after a copy that keeps the old time).
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
DOC=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../docs/certificates.md")
[[ -f $DOC ]] || { echo "FAIL: no $DOC" >&2; exit 1; }
e2e_setup
# Every run here logs in anew for the same subject, well within WSAA's
# replay lapse.
sim_start --no-replay-check
DOC_CUIT=20123456786

# The page's ```sh blocks, the CUIT of its example turned into the test's.
mapfile -d '' BLOCKS < <(awk -v cuit="$E2E_CUIT" -v doc="$DOC_CUIT" '
  /^```sh$/ { inside = 1; block = ""; next }
  /^```$/ && inside { inside = 0; printf "%s%c", block, 0; next }
  inside { gsub(doc, cuit); block = block $0 "\n" }' "$DOC")
[[ ${#BLOCKS[@]} -eq 4 ]] || { fail "the page has ${#BLOCKS[@]} shell blocks, not 4"; exit 1; }

mkdir -p company && cd company || exit 1

# 1. Key and request; the subject the page says the check prints.
bash -e -c "${BLOCKS[0]}" || fail "the key and request block failed"
assert_eq 600 "$(stat -c %a empresa.key)" "mode of the key made under umask 077"
printed=$(bash -e -c "${BLOCKS[1]}")
documented=$(sed -n 's/^prints `\(subject=[^`]*\)`.*/\1/p' "$DOC" | sed "s/$DOC_CUIT/$E2E_CUIT/")
[[ -n $documented ]] || fail "the page shows no printed subject"
assert_eq "$documented" "$printed" "the subject the check prints"

# AFIP's portal, played by the simulator's authority: the certificate of
# the request, with a company certificate's extensions.
afip_signs() {  # CSR CRT
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n' >afip.ext
  openssl x509 -req -in "$1" -CA "$WORK/pki/ca.pem" -CAkey "$WORK/pki/ca.key" -CAcreateserial \
    -CAserial afip.srl -days 30 -sha256 -extfile afip.ext -out "$2" 2>/dev/null || fail "the authority did not sign $1"
}
afip_signs empresa.csr empresa.crt

# 3. The container, the password typed at the prompt; then its check.
PFX_PASSWORD=doc-pfx-2026
bash -e -c "${BLOCKS[2]}${BLOCKS[3]}" <<<"$PFX_PASSWORD" >check.out 2>check.err ||
  fail "the container blocks failed: $(cat check.err)"
grep -qF "subject=C = AR, O = EMPRESA SA, CN = vezorad, serialNumber = CUIT $E2E_CUIT" check.out ||
  fail "the container's check does not show the subject: $(cat check.out)"
cd "$WORK" || exit 1
cp company/certif.pfx certif.pfx
mkdir -p in out

# The program takes it: a result, no error, the files the page lists.
CRT=in/${E2E_CUIT}_test.crt
KEY=in/${E2E_CUIT}_test.key
TKT=out/tamugfc_${E2E_CUIT}_test.tkt
M=",,certif.pfx,S,in,out,$PFX_PASSWORD,M,20111111112,20261213"
run_vezorad "$M"
assert_absent out/tamuerro.txt
[[ -s out/tamucae.csv ]] || fail "no result with the page's container"
assert_eq 600 "$(stat -c %a "$KEY")" "mode of the derived key"
assert_eq 600 "$(stat -c %a "$TKT")" "mode of the ticket file"
head -n1 "$KEY" | grep -qx -- '-----BEGIN ENCRYPTED PRIVATE KEY-----' || fail "the derived key is not the encrypted PEM block"
openssl pkey -in "$KEY" -passin "pass:$PFX_PASSWORD" -noout 2>/dev/null || fail "the derived key does not open with the container's password"
fingerprint() { openssl x509 -in "$1" -noout -fingerprint -sha256; }
assert_eq "$(fingerprint company/empresa.crt)" "$(fingerprint "$CRT")" "the derived certificate"
[[ $(tail -c1 "$TKT" | od -An -tx1 | tr -d ' ') == 1a ]] || fail "the ticket file does not end with 1A"
for f in tempcrt.pem pedido_ticket.xml firmado.tmp; do assert_absent "$f"; done

# 4. Renewing: a new key and request, the same subject, a new container in
# place of the old one. While the ticket serves, the old files stay; once
# the ticket is gone, the next request extracts the new container.
cd company || exit 1
mkdir -p old && mv empresa.key empresa.csr empresa.crt certif.pfx old/
bash -e -c "${BLOCKS[0]}" || fail "the renewal's key and request failed"
afip_signs empresa.csr empresa.crt
bash -e -c "${BLOCKS[2]}" <<<"$PFX_PASSWORD" >/dev/null 2>&1 || fail "the renewal's container failed"
cd "$WORK" || exit 1
cp company/certif.pfx certif.pfx
touch -d '+2 seconds' certif.pfx
run_vezorad "$M"
assert_absent out/tamuerro.txt
assert_eq "$(fingerprint company/old/empresa.crt)" "$(fingerprint "$CRT")" "the derived certificate while the ticket serves"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests while the ticket serves"
rm -f "$TKT"
run_vezorad "$M"
assert_absent out/tamuerro.txt
assert_eq "$(fingerprint company/empresa.crt)" "$(fingerprint "$CRT")" "the derived certificate after the ticket file was deleted"

# A container copied with its old time (cp -p) is older than the derived
# files: it is not extracted until it is touched.
cp -p company/old/certif.pfx certif.pfx
touch -d '-1 hour' certif.pfx
rm -f "$TKT"
run_vezorad "$M"
assert_eq "$(fingerprint company/empresa.crt)" "$(fingerprint "$CRT")" "derived files kept for an older container"
touch certif.pfx
rm -f "$TKT"
run_vezorad "$M"
assert_absent out/tamuerro.txt
assert_eq "$(fingerprint company/old/empresa.crt)" "$(fingerprint "$CRT")" "the touched container extracted"
