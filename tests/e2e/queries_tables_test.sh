#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Transaction T against the simulator: four requests in order, four table
# files byte for byte (Windows-1252, CR LF, no header line), copies of the
# fourth exchange, no box; a service error on the second exchange stops the
# query with its line in the error file and its box when interactive.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start

REQUESTS=(consultarTiposFormasCancelacionRequest consultarTiposMotivosRechazoRequest
  consultarTiposAjustesOperacionRequest consultarTiposRetencionesRequest)

check_tables() {
  assert_file_bytes out/tamugfc_tabla_formasdecancelacion.csv \
    '1,Transferencia bancaria\r\n2,Cheque\r\n3,Cesi\xf3n\r\n'
  assert_file_bytes out/tamugfc_tabla_motivosderechazo.csv \
    '1,Mercader\xeda no entregada o servicio no prestado\r\n2,Diferencia de precio\r\n3,Comprobante emitido por error\r\n'
  assert_file_bytes out/tamugfc_tabla_ajustesdeoperacion.csv \
    '1,Ajuste por diferencia de tipo de cambio\r\n2,Ajuste por redondeo\r\n'
  assert_file_bytes out/tamugfc_tabla_tiposderetenciones.csv \
    '1,Nacional - Impuesto a las Ganancias,2.00\r\n902,Buenos Aires - Ingresos Brutos,3.00\r\n904,C\xf3rdoba - Ingresos Brutos,2.50\r\n'
}

for mode in N S; do
  sim_script "$SAMPLES_DIR/consultarTiposFormasCancelacion.ok.xml" \
    "$SAMPLES_DIR/consultarTiposMotivosRechazo.ok.xml" \
    "$SAMPLES_DIR/consultarTiposAjustesOperacion.ok.xml" \
    "$SAMPLES_DIR/consultarTiposRetenciones.ok.xml"
  q_run "$mode" T
  assert_eq 4 "$(q_posted)" "T posts ($mode)"
  for i in 1 2 3 4; do q_check_request "$i" "${REQUESTS[i - 1]}" ''; done
  q_check_request_copy consultarTiposRetencionesRequest ''
  { perl -0777 -pe 's/></>\r\n</g' "$SAMPLES_DIR/consultarTiposRetenciones.ok.xml" |
    iconv -f UTF-8 -t CP1252; printf '\x1a'; } >"$WORK/expected.answer"
  cmp -s "$WORK/expected.answer" "in/respuestagfc_${E2E_CUIT}.xml" ||
    fail "answer copy of the fourth exchange ($mode)"
  check_tables
  assert_eq 0 "$(box_count)" "T shows no box ($mode)"
  assert_absent out/tamuerro.txt
done

# The tables of a complete run from the simulator's own data.
q_run S T
assert_eq 4 "$(q_posted)" "T posts (simulator data)"
for f in formasdecancelacion motivosderechazo ajustesdeoperacion tiposderetenciones; do
  [[ -s out/tamugfc_tabla_$f.csv ]] || fail "simulator data: no table $f"
  grep -qv $'\r$' out/tamugfc_tabla_$f.csv && fail "simulator data: a line of $f without CR LF"
done

# A service error on the second exchange: only the first table is left.
printf '%s' "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body><ns2:consultarTiposMotivosRechazoResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\"><codigoDescripcionReturn><arrayErrores><codigoDescripcion><codigo>600</codigo><descripcion>No autorizado</descripcion></codigoDescripcion></arrayErrores></codigoDescripcionReturn></ns2:consultarTiposMotivosRechazoResponse></S:Body></S:Envelope>" >"$WORK/error600.xml"
sim_script "$SAMPLES_DIR/consultarTiposFormasCancelacion.ok.xml" "$WORK/error600.xml"
q_run N T
assert_eq 2 "$(q_posted)" "T stops after the failing exchange"
assert_file_bytes out/tamugfc_tabla_formasdecancelacion.csv \
  '1,Transferencia bancaria\r\n2,Cheque\r\n3,Cesi\xf3n\r\n'
assert_absent out/tamugfc_tabla_motivosderechazo.csv
assert_absent out/tamugfc_tabla_ajustesdeoperacion.csv
assert_absent out/tamugfc_tabla_tiposderetenciones.csv
assert_file_bytes out/tamuerro.txt '600 - No autorizado\r\n'
q_check_boxes 'plain|VEZORAD 1.2|ERROR : 600\r\nNo autorizado'
q_check_request_copy consultarTiposMotivosRechazoRequest ''
