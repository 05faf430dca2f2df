#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Transactions L1, L2 and CC against the simulator with the sample answers
# (the service's info header included): the requests posted, the list files
# byte for byte, no box for a list; an observation shown when interactive,
# silent otherwise, and always written to the error file.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start

OBSERVATION_LINE='32767 - La b\xfasqueda no ha arrojado resultados con los filtros indicados\r\n'
OBSERVATION_BOX='plain|VEZORAD 1.2|32767\r\nLa búsqueda no ha arrojado resultados con los filtros indicados'

# ---- L1: every filter; three accounts and no row for the info header.
sim_script "$SAMPLES_DIR/consultarCtasCtes.ok.xml"
q_run N L1 E 30222222223 Aceptada F 20240101 20240531
assert_eq 1 "$(q_posted)" "L1 posts"
L1_BODY='         <rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n         <CUITContraparte>30222222223</CUITContraparte>\r\n         <fecha>\r\n            <tipo>F</tipo>\r\n            <desde>2024-01-01</desde>\r\n            <hasta>2024-05-31</hasta>\r\n         </fecha>\r\n         <estadoCtaCte>Aceptada</estadoCtaCte>\r\n'
q_check_request 1 consultarCtasCtesRequest "$L1_BODY"
q_check_request_copy consultarCtasCtesRequest "$L1_BODY"
assert_file_bytes out/tamugfc_listadoctasctes.csv '%s\r\n%s\r\n%s\r\n' \
  1,1500012,Modificable,2024-05-02T08:15:41.000-03:00,30222222223,201,5,1231,6250000.00,6250000.00,,PES \
  1,1500047,Aceptada,2024-04-29T16:02:10.000-03:00,30222222223,201,5,1198,4812345.67,4712345.67,4618098.76,PES \
  1,1500093,InformadaAgDpto,2024-04-15T11:40:02.000-03:00,30222222223,201,5,1175,12500.00,12500.00,12500.00,DOL
q_check_boxes
assert_absent out/tamuerro.txt
assert_absent valores1.txt

# ---- L1: lower-case e is the receiver; no filters; observation.
for mode in N S; do
  sim_script "$SAMPLES_DIR/consultarCtasCtes.observacion.xml"
  q_run "$mode" L1 e
  assert_eq 1 "$(q_posted)" "L1 observation posts ($mode)"
  q_check_request 1 consultarCtasCtesRequest '         <rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n'
  assert_absent out/tamugfc_listadoctasctes.csv
  assert_file_bytes out/tamuerro.txt "$OBSERVATION_LINE"
  if [[ $mode == N ]]; then q_check_boxes "$OBSERVATION_BOX"; else q_check_boxes; fi
done

# ---- L1: format errors from the service.
sim_script "$SAMPLES_DIR/consultarCtasCtes.erroresFormato.xml"
q_run S L1 E "" Pendiente
assert_file_bytes out/tamuerro.txt '%s\r\n%s\r\n' \
  "cvc-enumeration-valid - El valor 'Pendiente' no es de faceta v$(printf '\xe1')lida con respecto a la enumeraci$(printf '\xf3')n '[Modificable, Aceptada, Rechazada, CanceladaTotal, InformadaAgDpto]'. Debe ser un valor de la enumeraci$(printf '\xf3')n." \
  "cvc-type.3.1.3 - El valor 'Pendiente' del elemento 'estadoCtaCte' no es v$(printf '\xe1')lido."
assert_absent out/tamugfc_listadoctasctes.csv
q_check_boxes

# ---- L2: three vouchers, each with its IVA line, the credit note with its
# own identification; a date type alone.
sim_script "$SAMPLES_DIR/consultarComprobantes.ok.xml"
q_run N L2 R "" "" "" P
assert_eq 1 "$(q_posted)" "L2 posts"
L2_BODY='         <rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n         <fecha>\r\n            <tipo>P</tipo>\r\n            <desde>1990-01-01</desde>\r\n            <hasta>2199-12-31</hasta>\r\n         </fecha>\r\n'
q_check_request 1 consultarComprobantesRequest "$L2_BODY"
assert_file_bytes out/tamugfc_listadocbtes.csv '%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n' \
  1,30222222223,INSUMOS\ DEL\ LITORAL\ SA,201,5,1231,30444444440,METALURGICA\ NORTE\ SRL,E,74183527796514,2024-04-26,2024-04-29,2024-06-10,2024-05-29,6250000.00,PES,,,1,0110599520000012345678,1500012,Recepcionado,2024-04-30T00:00:00.000-03:00,,,,,filler \
  2,5,5165289.26,1084710.74 \
  1,30222222223,INSUMOS\ DEL\ LITORAL\ SA,203,5,41,30444444440,METALURGICA\ NORTE\ SRL,E,74170218833402,2024-04-12,2024-04-15,,,100000.00,PES,N,N,1,,1500047,Aceptado,2024-04-29T16:02:10.000-03:00,Expresa,2024-04-29T16:02:10.000-03:00,,,filler \
  2,5,82644.63,17355.37 \
  1,30222222223,INSUMOS\ DEL\ LITORAL\ SA,201,5,1175,20111111112,PEREZ\ JUAN\ CARLOS,E,74133650021987,2024-03-08,2024-03-11,2024-05-10,2024-04-10,12500.00,DOL,,,875.500000,0110599520000012345678,1500093,InformadaAgDpto,2024-04-15T11:40:02.000-03:00,Tacita,2024-04-11T00:00:00.000-03:00,S,2850590940090418135201,filler \
  2,5,10330.58,2169.42
q_check_boxes
assert_absent out/tamuerro.txt

# ---- L2 from the simulator's own data: every voucher line has 28 fields.
q_run S L2 E
[[ -s out/tamugfc_listadocbtes.csv ]] || fail "L2 from simulator data: no file"
bad=$(tr -d '\r' <out/tamugfc_listadocbtes.csv | awk -F, '$1 == 1 && $NF != "filler"' | wc -l)
assert_eq 0 "$bad" "voucher lines not ending in filler"

# ---- L2: unexpected answer, interactive: box and line.
sim_control "fault=empty"
q_run N L2 E
assert_file_bytes out/tamuerro.txt 'ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n'
q_check_boxes 'plain||Error;cRespuesta esta VACIO' 'plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA'
assert_absent out/tamugfc_listadocbtes.csv

# ---- CC: the account's own state date in the header line, its own initial
# amount in the summary.
sim_script "$SAMPLES_DIR/consultarCtaCte.ok.xml"
q_run N CC 30222222223 201 5 1198
assert_eq 1 "$(q_posted)" "CC posts"
CC_BODY='         <idCtaCte>\r\n            <idFactura>\r\n               <CUITEmisor>30222222223</CUITEmisor>\r\n               <codTipoCmp>201</codTipoCmp>\r\n               <ptoVta>5</ptoVta>\r\n               <nroCmp>1198</nroCmp>\r\n            </idFactura>\r\n         </idCtaCte>\r\n'
q_check_request 1 consultarCtaCteRequest "$CC_BODY"
q_check_request_copy consultarCtaCteRequest "$CC_BODY"
assert_file_bytes out/tamugfc_listadocuenta.csv '%s\r\n%s\r\n%s\r\n' \
  1,1500047,Aceptada,2024-04-29T16:02:10.000-03:00 \
  2,30222222223,INSUMOS\ DEL\ LITORAL\ SA,201,5,1198,30444444440,METALURGICA\ NORTE\ SRL,E,74162004117730,2024-04-05,2024-04-08,2024-05-20,2024-05-08,4812345.67,PES,1,0110599520000012345678,,5,3977145.18,835200.49,Aceptado,2024-04-29T16:02:10.000-03:00,Expresa,2024-04-29T16:02:10.000-03:00,,,, \
  3,4812345.67,4712345.67,PES,1
q_check_boxes
assert_absent out/tamuerro.txt

# ---- CC: empty positions still send the identification; observation, silent.
sim_script "$SAMPLES_DIR/consultarCtasCtes.observacion.xml"
q_run S CC
assert_eq 1 "$(q_posted)" "CC posts (observation)"
q_check_request 1 consultarCtaCteRequest '         <idCtaCte>\r\n            <idFactura>\r\n               <CUITEmisor></CUITEmisor>\r\n               <codTipoCmp></codTipoCmp>\r\n               <ptoVta></ptoVta>\r\n               <nroCmp></nroCmp>\r\n            </idFactura>\r\n         </idCtaCte>\r\n'
assert_file_bytes out/tamuerro.txt "$OBSERVATION_LINE"
assert_absent out/tamugfc_listadocuenta.csv
q_check_boxes
