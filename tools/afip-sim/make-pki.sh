#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# make-pki.sh DIR [CUIT] [PASSWORD]
#
# Creates in DIR a complete test PKI for the local AFIP simulator, using only
# the openssl tool:
#   ca.pem, ca.key                 test CA (the simulator trusts it for CMS and
#                                  clients trust it for HTTPS)
#   server.pem, server.key         HTTPS certificate for 127.0.0.1 and localhost
#   company.pem, company.key       company certificate, subject
#                                  C=AR, O=..., CN=..., serialNumber=CUIT <cuit>
#   certif.pfx                     company key and certificate in a PKCS#12
#                                  container protected by PASSWORD
#   certif-legacy.pfx              the same with the legacy algorithms
#                                  (RC2/3DES), as older tools write them
#   unknown-ca.pem, unknown-ca.key a CA the simulator does not trust
#   unknown.pem, unknown.key,      a company certificate with the same subject,
#   unknown.pfx                    issued by the untrusted CA
# Defaults: CUIT 20000000001, PASSWORD test1234.
#
# Idempotent: when DIR already holds a complete PKI made for the same CUIT and
# password, nothing is touched. Private keys are created owner-only (0600).
# The password reaches openssl only through its environment, never through
# the command line.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 3 ]]; then
  echo "usage: $0 DIR [CUIT] [PASSWORD]" >&2
  exit 2
fi
dir=$1
cuit=${2:-20000000001}
password=${3:-test1234}
if [[ ! $cuit =~ ^[0-9]{11}$ ]]; then
  echo "make-pki.sh: the CUIT must be 11 digits: '$cuit'" >&2
  exit 2
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
stamp="$dir/.pki-complete"
# The stamp records what the PKI was made for; the password is kept only as a
# digest so the folder never holds it in clear.
want="cuit=$cuit pass-sha256=$(printf '%s' "$password" | openssl dgst -sha256 -r | cut -d' ' -f1)"
if [[ -f $stamp && "$(cat "$stamp")" == "$want" ]]; then
  exit 0
fi
rm -f "$stamp"

umask 077
tmp=$(mktemp -d "$dir/.tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }

# CA: self-signed, allowed to sign certificates.
make_ca() {  # name subject
  key "$tmp/$1.key"
  openssl req -new -x509 -key "$tmp/$1.key" -out "$tmp/$1.pem" -days 3650 -sha256 \
    -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

# Leaf: key, request, certificate signed by the given CA with the given extensions.
make_leaf() {  # name subject ca extfile
  key "$tmp/$1.key"
  openssl req -new -key "$tmp/$1.key" -out "$tmp/$1.csr" -subj "$2" 2>/dev/null
  openssl x509 -req -in "$tmp/$1.csr" -CA "$tmp/$3.pem" -CAkey "$tmp/$3.key" \
    -CAcreateserial -CAserial "$tmp/$3.srl" -out "$tmp/$1.pem" -days 3650 -sha256 \
    -extfile "$4" 2>/dev/null
}

cat > "$tmp/server.ext" <<'EOF'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EOF
cat > "$tmp/company.ext" <<'EOF'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation
extendedKeyUsage=clientAuth,emailProtection
EOF

company_subject="/C=AR/O=EMPRESA DE PRUEBA SA/CN=vezorad-prueba/serialNumber=CUIT $cuit"
make_ca ca "/C=AR/O=VEZORAD PRUEBAS/CN=Autoridad Certificante de Prueba"
make_leaf server "/C=AR/O=VEZORAD PRUEBAS/CN=127.0.0.1" ca "$tmp/server.ext"
make_leaf company "$company_subject" ca "$tmp/company.ext"
make_ca unknown-ca "/C=AR/O=DESCONOCIDA/CN=Autoridad Certificante Desconocida"
make_leaf unknown "$company_subject" unknown-ca "$tmp/company.ext"

export MAKE_PKI_PASSWORD=$password
openssl pkcs12 -export -inkey "$tmp/company.key" -in "$tmp/company.pem" \
  -name "vezorad-prueba" -out "$tmp/certif.pfx" -passout env:MAKE_PKI_PASSWORD
openssl pkcs12 -export -legacy -inkey "$tmp/company.key" -in "$tmp/company.pem" \
  -name "vezorad-prueba" -out "$tmp/certif-legacy.pfx" -passout env:MAKE_PKI_PASSWORD
openssl pkcs12 -export -inkey "$tmp/unknown.key" -in "$tmp/unknown.pem" \
  -name "vezorad-desconocida" -out "$tmp/unknown.pfx" -passout env:MAKE_PKI_PASSWORD
unset MAKE_PKI_PASSWORD

for f in ca.pem ca.key server.pem server.key company.pem company.key certif.pfx \
         certif-legacy.pfx unknown-ca.pem unknown-ca.key unknown.pem unknown.key unknown.pfx; do
  mv -f "$tmp/$f" "$dir/$f"
done
# Public certificates may be read by anyone; keys and containers stay 0600.
chmod 644 "$dir/ca.pem" "$dir/server.pem" "$dir/company.pem" "$dir/unknown-ca.pem" "$dir/unknown.pem"
printf '%s' "$want" > "$stamp"
