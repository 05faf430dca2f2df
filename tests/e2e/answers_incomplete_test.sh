#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# An answer whose XML does not close its Envelope (a download cut short) is
# an unexpected answer for every transaction: the error-file line "ERROR
# INDETERMINADO... REVISAR XML RESPUESTA", its box only when interactive, and
# no result line, although the part that arrived holds the result marker and
# whole rows. The answer copy keeps what arrived. A whole answer followed by
# a line break is still a result.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start

UNEXPECTED_LINE='ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n'
UNEXPECTED_BOX='plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA'

# An account of the simulator's data, for CC: its issuer, type, point of
# sale and number, as L1 lists them.
q_run S L1 E
[[ -s out/tamugfc_listadoctasctes.csv ]] || fail "L1 from the simulator's data: no file"
read -r ISSUER TYPE POS NUMBER < <(tr -d '\r' <out/tamugfc_listadoctasctes.csv | awk -F, 'NR == 1 { print $5, $6, $7, $8 }')

# check_unexpected CODE FILE...: the last run left the unexpected line, no
# box and none of the result files; the answer copy holds what arrived, an
# envelope not closed.
check_unexpected() {
  local code=$1 file
  shift
  assert_file_bytes out/tamuerro.txt "$UNEXPECTED_LINE"
  q_check_boxes
  for file in "$@"; do assert_absent "out/$file"; done
  grep -q '</S:Envelope>' "in/respuestagfc_${E2E_CUIT}.xml" &&
    fail "$code: the answer copy holds a closed envelope"
  [[ -s in/respuestagfc_${E2E_CUIT}.xml ]] || fail "$code: no answer copy"
}

# ---- Every transaction, its first WSFECRED answer cut to half, silent.
sim_control "fault=truncate"
q_run S L1 E
check_unexpected L1 tamugfc_listadoctasctes.csv

sim_control "fault=truncate"
q_run S L2 E
check_unexpected L2 tamugfc_listadocbtes.csv

sim_control "fault=truncate"
q_run S CC "$ISSUER" "$TYPE" "$POS" "$NUMBER"
check_unexpected CC tamugfc_listadocuenta.csv

sim_control "fault=truncate"
q_run S CF
check_unexpected CF tamugfc_listadoinformados.csv

sim_control "fault=truncate"
q_run S CO
check_unexpected CO tamugfc_tabla_cuentascomitente.csv

sim_control "fault=truncate"
q_run S T
check_unexpected T tamugfc_tabla_formasdecancelacion.csv tamugfc_tabla_motivosderechazo.csv \
  tamugfc_tabla_ajustesdeoperacion.csv tamugfc_tabla_tiposderetenciones.csv
assert_eq 1 "$(q_posted)" "T posts after a cut answer"

sim_control "fault=truncate"
q_run S I "$E2E_CUIT" 201 1 3 1045 220781
check_unexpected I tamucae.csv

sim_control "fault=truncate"
q_run S M 30222222223 20240521
check_unexpected M tamucae.csv

# ---- Every transaction, its sample answer cut where the Body ends: the
# result marker and every row arrived, and still there is no result.
# cut_sample FILE: the next answer is FILE (a sample's name, or a path) up
# to its "</S:Body>".
cut_sample() {
  local file=$1 at
  [[ $file == */* ]] || file=$SAMPLES_DIR/$file
  at=$(grep -bo '</S:Body>' "$file" | head -1 | cut -d: -f1)
  [[ -n $at ]] || fail "no Body end in $file"
  head -c "$at" "$file" >"$WORK/cut.${file##*/}"
  sim_script "$WORK/cut.${file##*/}"
}

cut_sample consultarCtasCtes.ok.xml
q_run S L1 E
check_unexpected L1 tamugfc_listadoctasctes.csv

cut_sample consultarComprobantes.ok.xml
q_run S L2 E
check_unexpected L2 tamugfc_listadocbtes.csv

cut_sample consultarCtaCte.ok.xml
q_run S CC 30222222223 201 5 1198
check_unexpected CC tamugfc_listadocuenta.csv

# CF's list as the first contract gives it (the sample is the current one's).
printf '%s' "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body><ns2:consultarFacturasAgtDptoCltvResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\"><consultarFacturasAgtDptoCltvReturn><arrayComprobantes><comprobante><cuitEmisor>30222222223</cuitEmisor><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta><nroCmp>1175</nroCmp></comprobante></arrayComprobantes></consultarFacturasAgtDptoCltvReturn></ns2:consultarFacturasAgtDptoCltvResponse></S:Body></S:Envelope>" >"$WORK/cf.xml"
cut_sample "$WORK/cf.xml"
q_run S CF
check_unexpected CF tamugfc_listadoinformados.csv

cut_sample consultarCuentasComitente.ok.xml
q_run S CO
check_unexpected CO tamugfc_tabla_cuentascomitente.csv

cut_sample consultarTiposFormasCancelacion.ok.xml
q_run S T
check_unexpected T tamugfc_tabla_formasdecancelacion.csv tamugfc_tabla_motivosderechazo.csv \
  tamugfc_tabla_ajustesdeoperacion.csv tamugfc_tabla_tiposderetenciones.csv

cut_sample informarFacturaAgtDptoCltv.ok.xml
q_run S I 30222222223 201 5 1175 1045 220781
check_unexpected I tamucae.csv

cut_sample consultarMontoObligadoRecepcion.ok.xml
q_run S M 30222222223 20240521
check_unexpected M tamucae.csv

# ---- Everything but the Envelope's end tag arrived: still no result.
head -c -"$(printf '</S:Envelope>' | wc -c)" "$SAMPLES_DIR/consultarComprobantes.ok.xml" >"$WORK/unclosed.xml"
tail -c 13 "$SAMPLES_DIR/consultarComprobantes.ok.xml" | grep -qx '</S:Envelope>' ||
  fail "the sample does not end with the Envelope's end tag"
for mode in N S; do
  sim_script "$WORK/unclosed.xml"
  q_run "$mode" L2 R
  assert_absent out/tamugfc_listadocbtes.csv
  assert_file_bytes out/tamuerro.txt "$UNEXPECTED_LINE"
  if [[ $mode == N ]]; then q_check_boxes "$UNEXPECTED_BOX"; else q_check_boxes; fi
done

# ---- The same answer whole, with a line break after it, is the list.
{ cat "$SAMPLES_DIR/consultarComprobantes.ok.xml"; printf '\r\n'; } >"$WORK/whole.xml"
sim_script "$WORK/whole.xml"
q_run N L2 R
assert_eq 6 "$(wc -l <out/tamugfc_listadocbtes.csv | tr -d ' ')" "lines of the whole answer"
assert_absent out/tamuerro.txt
q_check_boxes
