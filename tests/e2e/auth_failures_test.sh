# SPDX-License-Identifier: Apache-2.0
# What the user sees when the ticket cannot be had: a WSAA fault and its
# question (No ends the query, Yes asks again at once), a missing openssl, a
# wrong or missing password, each with its cause in the error file; and an
# old container that OpenSSL 3 reads only with its legacy algorithms.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
# Every ticket here is asked for with the same certificate.
auth_setup --no-replay-check
TITLE="VEZORAD 1.2"
CONNECTION_BOX=$'PROBLEMAS CON EL TICKET DE ACCESO...\r\nNO SE PUEDE CONTINUAR...'
RETRY=$'\r\n\r\n'"$(auth_utf8 $'\xbf')Desea Reintentar?"

# Checks the boxes from number $1 on against kind/title/text triples.
expect_boxes() {
  local first=$1 i=$1 text
  shift
  while (($# >= 3)); do
    assert_eq "$1" "$(box_field "$i" kind)" "kind of box $i"
    assert_eq "$2" "$(box_field "$i" title)" "title of box $i"
    text=$(box_field "$i" text; echo x)  # keeps trailing line breaks
    assert_eq "$3" "${text%x}" "text of box $i"
    shift 3
    i=$((i + 1))
  done
  assert_eq $((i - 1)) "$(box_count)" "boxes shown from box $first on"
}

# ---- WSAA answers with a fault; the user answers No.
sim_control "target=wsaa file=$SAMPLES_DIR/loginCms.fault.xml status=500"
printf 'N\n' >no.txt
run_vezorad "$M" no.txt
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests after the fault"
assert_eq 0 "$(sim_requests FECredService)" "queries after the fault"
# The answer is short, so the question shows the whole answer as the exchange
# leaves it; it is never stored.
ANSWER=$(sed 's/></>\r\n</g' "$SAMPLES_DIR/loginCms.fault.xml")
expect_boxes 1 \
  question "$TITLE" "TICKET DE ACCESO INCORRECTO"$'\r\n'"$ANSWER$RETRY" \
  warning "$TITLE" "$CONNECTION_BOX"
assert_eq false "$(box_field 1 answer)" "answer to the question"
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - ns1:coe.alreadyAuthenticated - El CEE ya posee un TA valido para el acceso al WSN solicitado\r\n'
assert_absent "$TICKET"
assert_absent tamucae.csv

# ---- Yes asks again at once; this time WSAA issues a ticket.
sim_control "target=wsaa file=$SAMPLES_DIR/loginCms.fault.xml status=500"
printf 'S\n' >yes.txt
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M" yes.txt
expect_boxes 1 question "$TITLE" "TICKET DE ACCESO INCORRECTO"$'\r\n'"$ANSWER$RETRY"
assert_eq true "$(box_field 1 answer)" "answer to the question"
assert_eq 3 "$(sim_requests LoginCms)" "WSAA requests after the retry"
assert_eq 1 "$(sim_requests FECredService)" "queries after the retry"
assert_absent tamuerro.txt
[[ -s tamucae.csv ]] || fail "no result after the retry"

# A folder whose only program is `timeout`, to run without openssl.
mkdir -p no-openssl
ln -s "$(command -v timeout)" no-openssl/timeout
without_openssl() {
  local saved=$PATH
  export PATH=$WORK/no-openssl
  "$@"
  export PATH=$saved
}

# ---- without openssl no new ticket can be signed.
rm -f "$VEZORAD_BOX_LOG" "$TICKET"
without_openssl run_vezorad "$M"
expect_boxes 1 \
  warning "$TITLE" $'ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO \r\n   -1 ERROR INDETERMINADO\r\n' \
  warning "$TITLE" "$CONNECTION_BOX"
assert_absent "$TICKET"
assert_eq 3 "$(sim_requests LoginCms)" "WSAA requests after the unsigned request"
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO SE ENCUENTRA EL PROGRAMA openssl\r\n'

# ---- with openssl back, the next run gets a ticket without a word.
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes once the ticket can be had"
assert_eq 4 "$(sim_requests LoginCms)" "WSAA requests once the ticket can be had"
assert_eq 2 "$(sim_requests FECredService)" "queries once the ticket can be had"
assert_absent tamuerro.txt

# ---- extraction without openssl
rm -f "$VEZORAD_BOX_LOG" "$TICKET" "${E2E_CUIT}_test.crt" "${E2E_CUIT}_test.key"
without_openssl run_vezorad "$M"
expect_boxes 1 \
  warning "$TITLE" $'ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n   -1 ERROR INDETERMINADO\r\n' \
  warning "$TITLE" "$CONNECTION_BOX"
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - ERROR OPENSSL.EXE AL CREAR CRT Y KEY: NO SE ENCUENTRA EL PROGRAMA openssl\r\n'
assert_absent "${E2E_CUIT}_test.crt"
assert_absent "${E2E_CUIT}_test.key"

# ---- a wrong password: the tool's own words, never the password.
WRONG_STDERR=$(VEZORAD_CERT_PASSWORD=wrongpass openssl pkcs12 -in certif.pfx -out /dev/null \
  -password env:VEZORAD_CERT_PASSWORD -passout env:VEZORAD_CERT_PASSWORD 2>&1 >/dev/null; echo x)
WRONG_STDERR=${WRONG_STDERR%x}
grep -q "invalid password" <<<"$WRONG_STDERR" || fail "openssl did not refuse the wrong password"
rm -f "$VEZORAD_BOX_LOG"
run_vezorad ",,certif.pfx,S,,,wrongpass,M,20111111112,20261213"
expect_boxes 1 \
  warning "$TITLE" $'ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n    1 INVALID FUNCTION NUMBER\r\n'"$WRONG_STDERR" \
  warning "$TITLE" "$CONNECTION_BOX"
# The tool's words on one line.
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - ERROR OPENSSL.EXE AL CREAR CRT Y KEY (CODIGO 1): %s\r\n' \
  "$(tr '\r\n\t' '   ' <<<"$WRONG_STDERR" | tr -s ' ' | sed 's/^ //; s/ $//')"
assert_absent "${E2E_CUIT}_test.key"
grep -qF wrongpass "$VEZORAD_BOX_LOG" && fail "a box shows the password"
[[ -f tempcrt.pem ]] && assert_eq 600 "$(auth_mode tempcrt.pem)" "mode of the left tempcrt.pem"

# ---- no password at all
rm -f "$VEZORAD_BOX_LOG"
run_vezorad ",,certif.pfx,S,,,,M,20111111112,20261213"
expect_boxes 1 \
  warning "$TITLE" "ERROR AL CREAR tempcrt.pem"$'\r\n'"FALTA ESPECIFICAR CONTRASE$(auth_utf8 $'\xd1')A DEL CERTIFICADO"$'\r\n'"EN LINEA DE COMANDOS DE LA INTERFASE" \
  warning "$TITLE" "$CONNECTION_BOX"
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - FALTA ESPECIFICAR CONTRASE\321A DEL CERTIFICADO\r\n'
assert_absent tempcrt.pem

# ---- a container with legacy algorithms (RC2) still works.
cp pki/certif-legacy.pfx certif-legacy.pfx
VEZORAD_CERT_PASSWORD=$E2E_PASSWORD openssl pkcs12 -in certif-legacy.pfx -noout \
  -password env:VEZORAD_CERT_PASSWORD 2>/dev/null && fail "the legacy container opens without -legacy"
rm -f "$VEZORAD_BOX_LOG"
run_vezorad ",,certif-legacy.pfx,S,,,$E2E_PASSWORD,M,20111111112,20261213"
assert_eq 0 "$(box_count)" "boxes with the legacy container"
assert_eq 5 "$(sim_requests LoginCms)" "WSAA requests with the legacy container"
assert_eq "$(openssl x509 -in pki/company.pem -noout -fingerprint)" \
  "$(openssl x509 -in "${E2E_CUIT}_test.crt" -noout -fingerprint)" "certificate from the legacy container"
assert_eq 600 "$(auth_mode "${E2E_CUIT}_test.key")" ".key mode"
assert_absent tempcrt.pem
