#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# CO, I and CF with the contract setting v2 against the simulator speaking
# the current contract: CO lists the accounts at the agents and I reports an
# accepted invoice with the two values of CO's first line (the round trip);
# CF lists the reported invoices with and without each of its filters. The
# requests are the current contract's (operation, ctaAgente, filtroFecha,
# SOAPAction); the files are byte for byte the documented columns, also
# from the samples of the real service's answers. With the setting v1 the
# same transactions meet the current service's refusal.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/paging_common.sh"
q_start
v2_sim --data-size 30

ID_BODY() {  # CUIT TYPE POS NUMBER: the idCtaCte lines of I and CF
  printf '         <idCtaCte>\\r\\n            <idFactura>\\r\\n               <CUITEmisor>%s</CUITEmisor>\\r\\n               <codTipoCmp>%s</codTipoCmp>\\r\\n               <ptoVta>%s</ptoVta>\\r\\n               <nroCmp>%s</nroCmp>\\r\\n            </idFactura>\\r\\n         </idCtaCte>\\r\\n' "$@"
}
AGENT_BODY() {  # CUIT ACCOUNT: the ctaAgente lines of I
  printf '         <ctaAgente>\\r\\n            <cuitAgente>%s</cuitAgente>\\r\\n            <idCuenta>%s</idCuenta>\\r\\n         </ctaAgente>\\r\\n' "$@"
}
DATES_BODY() {  # TYPE FROM TO (yyyy-mm-dd): the filtroFecha lines of CF
  printf '         <filtroFecha>\\r\\n            <tipo>%s</tipo>\\r\\n            <desde>%s</desde>\\r\\n            <hasta>%s</hasta>\\r\\n         </filtroFecha>\\r\\n' "$@"
}
OBSERVATION_LINE='32767 - La b\xfasqueda no ha arrojado resultados con los filtros indicados\r\n'

# ---- CO from the sample of the real service's answer: four columns, no box.
sim_script "$SAMPLES_DIR/v2/consultarCuentasEnAgtDptoCltv.ok.xml"
q_run N CO
assert_eq 1 "$(q_posted)" "CO posts (sample)"
q_check_request 1 consultarCuentasEnAgtDptoCltvRequest ''
q_check_request_copy consultarCuentasEnAgtDptoCltvRequest ''
v2_check_actions consultarCuentasEnAgtDptoCltv
assert_file_bytes out/tamugfc_tabla_cuentascomitente.csv '%s\r\n%s\r\n' \
  "30555555551,1045-220781,AGENTE DE DEPOSITO EJEMPLO SA,INSUMOS DEL LITORAL SA - CUENTA PRINCIPAL" \
  "30555555551,1045-220782,AGENTE DE DEPOSITO EJEMPLO SA,INSUMOS DEL LITORAL SA - CUENTA DOLARES"
q_check_boxes
assert_absent out/tamuerro.txt

# ---- The round trip on the simulator's data: an accepted invoice the
# company issued (L1), CO's first line's two values, I approves.
q_run S L1 E "" Aceptada
invoice=$(head -n 1 out/tamugfc_listadoctasctes.csv | tr -d '\r' | cut -d, -f5-8)
IFS=, read -r inv_cuit inv_type inv_pos inv_number <<<"$invoice"
assert_eq "$E2E_CUIT" "$inv_cuit" "issuer of the accepted invoice"

q_run S CO
assert_eq 1 "$(q_posted)" "CO posts"
q_check_request 1 consultarCuentasEnAgtDptoCltvRequest ''
assert_eq 3 "$(wc -l <out/tamugfc_tabla_cuentascomitente.csv | tr -d ' ')" "CO lines"
# Every line has the four columns; the third account has neither the
# agent's name nor a denomination.
bad=$(tr -d '\r' <out/tamugfc_tabla_cuentascomitente.csv | awk -F, 'NF != 4' | wc -l)
assert_eq 0 "$bad" "CO lines without four columns"
sed -n 3p out/tamugfc_tabla_cuentascomitente.csv | grep -qE $'^[0-9]{11},[0-9]+-[0-9]+,,\r$' ||
  fail "CO third line: $(sed -n 3p out/tamugfc_tabla_cuentascomitente.csv)"
IFS=, read -r agent account _ <<<"$(head -n 1 out/tamugfc_tabla_cuentascomitente.csv | tr -d '\r')"
IFS=, read -r other_agent other_account _ <<<"$(sed -n 3p out/tamugfc_tabla_cuentascomitente.csv | tr -d '\r')"

for mode in N S; do
  q_run "$mode" I "$inv_cuit" "$inv_type" "$inv_pos" "$inv_number" "$agent" "$account"
  assert_eq 1 "$(q_posted)" "I posts ($mode)"
  I_BODY="$(ID_BODY "$inv_cuit" "$inv_type" "$inv_pos" "$inv_number")$(AGENT_BODY "$agent" "$account")"
  q_check_request 1 informarFacturaAgtDptoCltvRequest "$I_BODY"
  q_check_request_copy informarFacturaAgtDptoCltvRequest "$I_BODY"
  v2_check_actions informarFacturaAgtDptoCltv
  assert_file_bytes out/tamucae.csv '%s\r\n' "$inv_cuit,$inv_type,$inv_pos,$inv_number,A,0,SIN OBSERVACIONES"
  if [[ $mode == N ]]; then
    q_check_boxes 'plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A'
  else
    q_check_boxes
  fi
  assert_absent out/tamuerro.txt
  rm -f out/tamucae.csv
done

# An account of the company at another agent, named with that agent's
# CUIT, is approved too; with the first agent's CUIT it is no account of
# the company's.
q_run S I "$inv_cuit" "$inv_type" "$inv_pos" "$inv_number" "$other_agent" "$other_account"
assert_file_bytes out/tamucae.csv '%s\r\n' "$inv_cuit,$inv_type,$inv_pos,$inv_number,A,0,SIN OBSERVACIONES"
rm -f out/tamucae.csv
q_run S I "$inv_cuit" "$inv_type" "$inv_pos" "$inv_number" "$agent" "$other_account"
assert_absent out/tamucae.csv
assert_file_bytes out/tamuerro.txt '%s\r\n' \
  "6002 - Los datos de la cuenta en el agente no son v$(printf '\xe1')lidos para la CUIT representada"

# ---- CF from the sample of the real service's answer: sixteen columns,
# an absent element an empty field.
sim_script "$SAMPLES_DIR/v2/consultarFacturasAgtDptoCltv.ok.xml"
q_run N CF
assert_eq 1 "$(q_posted)" "CF posts (sample)"
q_check_request 1 consultarFacturasAgtDptoCltvRequest ''
v2_check_actions consultarFacturasAgtDptoCltv
assert_file_bytes out/tamugfc_listadoinformados.csv '%s\r\n%s\r\n%s\r\n' \
  "30222222223,201,5,1175,2024-04-15,30555555551,AGENTE DE DEPOSITO EJEMPLO SA,1045-220781,INSUMOS DEL LITORAL SA - CUENTA PRINCIPAL,S,2024-04-15,2024-04-16,S,,CV-2024-000123456,2850590940090418135201" \
  "30222222223,201,5,1142,2024-03-20,30555555551,AGENTE DE DEPOSITO EJEMPLO SA,1045-220781,,S,2024-03-20,2024-03-21,N,Cuenta comitente inhabilitada,," \
  "30222222223,201,5,1160,2024-05-06,30555555551,AGENTE DE DEPOSITO EJEMPLO SA,1045-220781,,N,,,,,,"
q_check_boxes
assert_absent out/tamuerro.txt

# ---- CF on the simulator's data, without a filter: the invoices 6, 16 and
# 26 (the ones reported to the agent), sixteen columns each.
q_run S CF
q_check_request 1 consultarFacturasAgtDptoCltvRequest ''
assert_eq 3 "$(wc -l <out/tamugfc_listadoinformados.csv | tr -d ' ')" "CF lines without a filter"
bad=$(tr -d '\r' <out/tamugfc_listadoinformados.csv | awk -F, 'NF != 16' | wc -l)
assert_eq 0 "$bad" "CF lines without sixteen columns"
assert_eq "6 16 26" "$(cut -d, -f4 out/tamugfc_listadoinformados.csv | paste -sd' ')" "CF invoices"
cp out/tamugfc_listadoinformados.csv "$WORK/cf-all.csv"
line16=$(sed -n 2p "$WORK/cf-all.csv" | tr -d '\r')
IFS=, read -r c16 t16 p16 n16 day16 _ <<<"$line16"
IFS=, read -r c26 t26 p26 n26 _ <<<"$(sed -n 3p "$WORK/cf-all.csv" | tr -d '\r')"
from=${day16//-/}

# ---- CF with each filter, and with both: positions 9 to 15 (invoice, date
# type, from, to) | the invoices listed.
CASES=(
  "$c16,$t16,$p16,$n16,,,|16"
  ",,,,InfoAgDptoCltv,$from,$from|16"
  "$c16,$t16,$p16,$n16,InfoAgDptoCltv,$from,$from|16"
  "$c26,$t26,$p26,$n26,InfoAgDptoCltv,$from,$from|"
  ",,,,Emision,19900101,19901231|"
)
for case in "${CASES[@]}"; do
  IFS=, read -r v9 v10 v11 v12 v13 v14 v15 <<<"${case%|*}"
  listed=${case#*|}
  q_run S CF "$v9" "$v10" "$v11" "$v12" "$v13" "$v14" "$v15"
  body=""
  [[ -n $v9 ]] && body+=$(ID_BODY "$v9" "$v10" "$v11" "$v12")
  [[ -n $v13 ]] && body+=$(DATES_BODY "$v13" "${v14:0:4}-${v14:4:2}-${v14:6:2}" "${v15:0:4}-${v15:4:2}-${v15:6:2}")
  assert_eq 1 "$(q_posted)" "CF posts ($case)"
  q_check_request 1 consultarFacturasAgtDptoCltvRequest "$body"
  if [[ -n $listed ]]; then
    assert_file_bytes out/tamugfc_listadoinformados.csv '%s\r\n' "$line16"
    assert_absent out/tamuerro.txt
  else
    assert_absent out/tamugfc_listadoinformados.csv
    assert_file_bytes out/tamuerro.txt "$OBSERVATION_LINE"
  fi
done

# ---- The setting v1 against the current service: CO's operation and I's
# account elements are gone; the gateway's masked answer is an unexpected
# answer, reported in the error file.
export VEZORAD_WSFECRED_CONTRACT=v1
q_run S CO
assert_absent out/tamugfc_tabla_cuentascomitente.csv
assert_file_bytes out/tamuerro.txt 'ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n'
q_run S I "$inv_cuit" "$inv_type" "$inv_pos" "$inv_number" "$agent" "$account"
assert_absent out/tamucae.csv
assert_file_bytes out/tamuerro.txt 'ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n'
