#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Transactions M and MG against the simulator: the request posted, the line
# in tamucae.csv, the two result boxes when interactive and none when
# silent, and an unexpected answer that leaves its line in the error file.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start

REQ=consultarMontoObligadoRecepcionRequest
body() {
  printf '         <cuitConsultada>%s</cuitConsultada>\\r\\n         <fechaEmision>%s</fechaEmision>\\r\\n' "$1" "$2"
}
WARNING='ATENCIÓN...\r\n\r\nLos resultados de esta consulta aplican únicamente a la cuit emisora de facturas nº 20000000001\r\nLos resultados NO DEBEN ser extrapolados a una cuit emisora distinta de la mencionada ya que ello puede inducir a errores de facturación\r\ndetectables por la AFIP\r\n\r\nCUIT QUE ORIGINA LA CONSULTA: 20-00000000-1'

# M, interactive, with the sample answer.
sim_script "$SAMPLES_DIR/consultarMontoObligadoRecepcion.ok.xml"
q_run N M 30222222223 20240521
assert_eq 1 "$(q_posted)" "M posts"
q_check_request 1 "$REQ" "$(body 30222222223 2024-05-21)"
q_check_request_copy "$REQ" "$(body 30222222223 2024-05-21)"
assert_file_bytes out/tamucae.csv '20000000001,30222222223,S,4500000.00,20240521\r\n'
assert_absent out/tamuerro.txt
q_check_boxes "warning|VEZORAD 1.2|$WARNING" \
  'plain|VEZORAD 1.2|CONSULTA MONTO OBLIGADO\r\n\r\nCUIT: 30222222223\r\nFECHA: 21/05/2024\r\nOBLIGADO: SI\r\nMONTO DESDE:   4.500.000,00'
# The answer copy is the answer with the lines split and 0x1A at its end.
[[ $(tail -c 1 in/respuestagfc_${E2E_CUIT}.xml | od -An -tx1 | tr -d ' ') == 1a ]] ||
  fail "answer copy does not end with 0x1A"

# M, silent, from the simulator's own data: one line and no box.
q_run S M 30222222223 20240521
assert_eq 1 "$(q_posted)" "silent M posts"
q_check_request 1 "$REQ" "$(body 30222222223 2024-05-21)"
assert_eq 0 "$(box_count)" "boxes of a silent M"
[[ $(wc -l <out/tamucae.csv) -eq 1 ]] || fail "silent M: not one line"
grep -qE $'^20000000001,30222222223,[SN],[0-9.]*,20240521\r$' out/tamucae.csv ||
  fail "silent M line: $(od -c out/tamucae.csv | head -3)"
assert_absent out/tamuerro.txt

# M, silent, unexpected answer (a gateway's plain-text line): no box, but the
# error file tells.
sim_control "fault=masked"
q_run S M 30222222223 20240521
assert_eq 0 "$(box_count)" "boxes of a silent unexpected answer"
assert_absent out/tamucae.csv
assert_file_bytes out/tamuerro.txt 'ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n'

# MG: the form's CUIT (eight digits, right-aligned in 11) and date; boxes
# always shown although position 4 asks for silence.
printf '30222222\n21/05/2024\n' >"$WORK/mg.in"
sim_script "$SAMPLES_DIR/consultarMontoObligadoRecepcion.ok.xml"
Q_STDIN=$WORK/mg.in q_run S MG
assert_eq 1 "$(q_posted)" "MG posts"
q_check_request 1 "$REQ" "$(body '   30222222' 2024-05-21)"
assert_file_bytes out/tamucae.csv '20000000001,   30222222,S,4500000.00,20240521\r\n'
assert_eq 3 "$(box_count)" "MG form and two boxes"
assert_eq form "$(box_field 1 kind)" "MG first the form"
assert_eq warning "$(box_field 2 kind)" "MG warning box"
assert_eq 'CONSULTA MONTO OBLIGADO

CUIT:    30222222
FECHA: 21/05/2024
OBLIGADO: SI
MONTO DESDE:   4.500.000,00' "$(box_field 3 text | tr -d '\r')" "MG result box"

# Service error (a SOAP fault): its line, no result.
sim_script "$SAMPLES_DIR/fault.xml"
q_run S M 30222222223 20240521
assert_absent out/tamucae.csv
assert_file_bytes out/tamuerro.txt 'ns3: Receiver - [wscommon_007] La firma no corresponde al token enviado.\r\n'
assert_eq 0 "$(box_count)" "boxes of a silent fault"
