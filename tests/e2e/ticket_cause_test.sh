# SPDX-License-Identifier: Apache-2.0
# Every ticket problem says its cause in the error file, after the line's
# usual first words and " - ", on one line: WSAA's fault code and text (its
# character references resolved), an answer that is no ticket, the signing
# tool's own message, a missing openssl named as such.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check
LINE='PROBLEMAS CON EL TICKET DE ACCESO - '

# After a run: the error file holds exactly one line, LINE followed by the
# printf format and arguments given; the run's last box is the connection's.
expect_cause() {
  local format=$1
  shift
  assert_eq warning "$(jq -rs '.[-1].kind' "$VEZORAD_BOX_LOG")" "last box"
  assert_file_bytes tamuerro.txt "$LINE$format\r\n" "$@"
  assert_absent "$TICKET"
  rm -f "$VEZORAD_BOX_LOG"
}

# ---- WSAA refuses: its code and text, the references as characters.
sim_control "target=wsaa file=$SAMPLES_DIR/loginCms.fault.generationTime.xml status=500"
run_vezorad "$M"
expect_cause 'ns1:xml.generationTime.invalid - generationTime posee formato o dato inv\341lido (ej: en el futuro o m\341s de 24 horas de antig\374edad)'

# ---- WSAA answers with something that is no ticket, or with nothing.
sim_control "target=wsaa fault=html"
run_vezorad "$M"
expect_cause 'TICKET DE ACCESO INCORRECTO'
sim_control "target=wsaa fault=empty"
run_vezorad "$M"
expect_cause 'WSAA NO ENVIO RESPUESTA'

# ---- openssl cannot be found, to sign or to extract.
mkdir -p no-openssl
ln -s "$(command -v timeout)" no-openssl/timeout
without_openssl() {
  local saved=$PATH
  export PATH=$WORK/no-openssl
  "$@"
  export PATH=$saved
}
without_openssl run_vezorad "$M"
expect_cause 'ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO SE ENCUENTRA EL PROGRAMA openssl'
rm -f "${E2E_CUIT}_test.crt" "${E2E_CUIT}_test.key"
without_openssl run_vezorad "$M"
expect_cause 'ERROR OPENSSL.EXE AL CREAR CRT Y KEY: NO SE ENCUENTRA EL PROGRAMA openssl'

# ---- the OPENSSL setting names the tool: a missing one is named in the
# cause; one outside the search path is used (no ticket file is cached, so
# the run extracts and signs with it).
VEZORAD_OPENSSL=$WORK/tools/openssl without_openssl run_vezorad "$M"
expect_cause "ERROR OPENSSL.EXE AL CREAR CRT Y KEY: NO SE ENCUENTRA EL PROGRAMA $WORK/tools/openssl"
mkdir -p tools
ln -s "$(command -v openssl)" tools/openssl
rm -f tamuerro.txt tamucae.csv "$TICKET"
VEZORAD_OPENSSL=$WORK/tools/openssl without_openssl run_vezorad "$M"
assert_absent tamuerro.txt
[[ -s tamucae.csv && -s $TICKET ]] || fail "no result or ticket with OPENSSL outside the search path"
rm -f tamucae.csv "$TICKET" "${E2E_CUIT}_test.crt" "${E2E_CUIT}_test.key"

# ---- the container refuses the password: the tool's words.
WRONG=$(VEZORAD_CERT_PASSWORD=wrongpass openssl pkcs12 -in certif.pfx -out /dev/null \
  -password env:VEZORAD_CERT_PASSWORD -passout env:VEZORAD_CERT_PASSWORD 2>&1 >/dev/null)
[[ -n $WRONG ]] || fail "openssl accepted the wrong password"
run_vezorad ",,certif.pfx,S,,,wrongpass,M,20111111112,20261213"
expect_cause 'ERROR OPENSSL.EXE AL CREAR CRT Y KEY (CODIGO 1): %s' \
  "$(tr '\n' ' ' <<<"$WRONG" | tr -s ' ' | sed 's/ $//')"
if grep -qF wrongpass tamuerro.txt; then fail "the error file shows the password"; fi

# ---- the key extracted earlier does not open with the password given: the
# signing tool's words, one line (its error lines carry a thread number,
# which is masked for the comparison).
run_vezorad "$M"
[[ -s tamucae.csv ]] || fail "no result with the right password"
rm -f "$TICKET"
rm -f "$VEZORAD_BOX_LOG"
run_vezorad ",,certif.pfx,S,,,wrongpass,M,20111111112,20261213"
printf 'x' >request.txt
SIGNING=$(VEZORAD_CERT_PASSWORD=wrongpass openssl smime -sign -in request.txt -out /dev/null \
  -signer "${E2E_CUIT}_test.crt" -inkey "${E2E_CUIT}_test.key" -outform DER -nodetach \
  -passin env:VEZORAD_CERT_PASSWORD 2>&1 >/dev/null; echo "status=$?")
STATUS=${SIGNING##*status=}
SIGNING=${SIGNING%status=*}
mask() { sed -E 's/[0-9A-F]{8,}:error:/X:error:/g'; }
EXPECTED="${LINE}ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO (CODIGO $STATUS): $(tr '\n' ' ' <<<"$SIGNING" | tr -s ' ' | sed 's/^ //; s/ $//')"
assert_eq "$(mask <<<"$EXPECTED")" "$(tr -d '\r' <tamuerro.txt | mask)" "the signing failure's line"
assert_eq 1 "$(wc -l <tamuerro.txt)" "lines of the signing failure"
if grep -qF wrongpass tamuerro.txt; then fail "the error file shows the password"; fi
