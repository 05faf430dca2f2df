#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# End-to-end: the requests the real program puts on the wire, every
# transaction in both contract settings, checked against the WSDL of the
# service that receives them (wsdl_check, the schema embedded in the WSDL).
#
#   - Setting v2 against the simulator speaking the current contract, lists in
#     pages of 2 (so L1 and L2 ask for later pages): every request valid
#     against wsfecred-v2.wsdl, with the WSDL's SOAPAction; CO's first account
#     goes to I.
#   - Setting v1 against the simulator speaking the first contract: every
#     request valid against wsfecred-v1.wsdl, with the SOAPAction it always
#     had (namespace and request element), except the two known not to be:
#     I (the bare account and sub-account, where the contract wants
#     ctaComitente) and CF with a date filter (`fecha`, where it wants
#     filtroFecha).
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
: "${WSDL_CHECK:?WSDL_CHECK must name the wsdl_check program}"
: "${CONTRACTS_DIR:?CONTRACTS_DIR must name the folder of the WSDLs}"
e2e_setup
mkdir -p in out

NS=http://ar.gob.afip.wsfecred/FECredService/
P=",,certif.pfx,S,in,out,$E2E_PASSWORD"

# check_wire WSDL FIRST-LINE: writes every WSFECRED request logged from line
# FIRST-LINE on to its own file and checks them all; leaves $WORK/check.tsv
# (wsdl_check's lines, one per request, in order) and $WORK/actions (their
# SOAPAction headers, same order).
check_wire() {
  local wsdl=$1 first=$2 n=0 line
  rm -rf "$WORK/wire" && mkdir -p "$WORK/wire"
  : >"$WORK/actions"
  while IFS= read -r line; do
    n=$((n + 1))
    jq -j .body <<<"$line" >"$WORK/wire/$(printf '%03d' "$n").xml"
    jq -r '.headers | to_entries | map(select(.key | ascii_downcase == "soapaction")) | .[0].value // ""' \
      <<<"$line" >>"$WORK/actions"
  done < <(tail -n +"$first" "$WORK/sim.jsonl" | jq -c 'select(.service == "wsfecred")')
  if [[ $n -eq 0 ]]; then
    fail "no WSFECRED request was logged"
    : >"$WORK/check.tsv"
    return
  fi
  "$WSDL_CHECK" "$CONTRACTS_DIR/$wsdl" "$WORK"/wire/*.xml >"$WORK/check.tsv" ||
    fail "wsdl_check could not check the requests"
}

# count_element ELEMENT: how many checked requests carry that element.
count_element() { awk -F'\t' -v e="$1" '$2 == e { n++ } END { print n + 0 }' "$WORK/check.tsv"; }

log_lines() { [[ -f $WORK/sim.jsonl ]] && wc -l <"$WORK/sim.jsonl" | tr -d ' ' || echo 0; }

# --- Setting v2, the current contract -------------------------------------
export VEZORAD_WSFECRED_CONTRACT=v2
sim_start --contract v2 --page-size 2
from=$(($(log_lines) + 1))
run_vezorad "$P,M,30222222223,20240521"
run_vezorad "$P,T"
run_vezorad "$P,L2,E"
run_vezorad "$P,L1,E"
invoice=$(head -n 1 out/tamugfc_listadoctasctes.csv | tr -d '\r' | cut -d, -f5-8)
run_vezorad "$P,CC,$invoice"
run_vezorad "$P,CO"
agent_account=$(head -n 1 out/tamugfc_tabla_cuentascomitente.csv | tr -d '\r' | cut -d, -f1-2)
[[ -n $agent_account ]] || fail "CO listed no account"
run_vezorad "$P,L1,E,,Aceptada"
accepted=$(head -n 1 out/tamugfc_listadoctasctes.csv | tr -d '\r' | cut -d, -f5-8)
run_vezorad "$P,I,$accepted,$agent_account"
assert_eq "$accepted,A,0,SIN OBSERVACIONES" "$(tr -d '\r' <out/tamucae.csv)" "I's result line"
run_vezorad "$P,CF"
run_vezorad "$P,CF,$accepted,InfoAgDptoCltv,20240101,20241231"
check_wire wsfecred-v2.wsdl "$from"

n=0
while IFS=$'\t' read -r file element operation action valid message; do
  n=$((n + 1))
  assert_eq valid "$valid" "v2 request $n ($element) against wsfecred-v2.wsdl: $message"
  assert_eq "$action" "$(sed -n "${n}p" "$WORK/actions")" "v2 request $n ($element): SOAPAction"
done <"$WORK/check.tsv"
assert_eq "$NS"consultarCuentasEnAgtDptoCltv "$(awk -F'\t' '$2 == "consultarCuentasEnAgtDptoCltvRequest" { print $4 }' "$WORK/check.tsv")" \
  "CO's operation"
for element in consultarMontoObligadoRecepcionRequest consultarTiposFormasCancelacionRequest \
  consultarTiposMotivosRechazoRequest consultarTiposAjustesOperacionRequest \
  consultarTiposRetencionesRequest consultarCtaCteRequest consultarCuentasEnAgtDptoCltvRequest \
  informarFacturaAgtDptoCltvRequest; do
  assert_eq 1 "$(count_element "$element")" "v2 requests of $element"
done
assert_eq 2 "$(count_element consultarFacturasAgtDptoCltvRequest)" "v2 CF requests"
# Pages after the first were asked for, and checked like the first.
pages=$(grep -l '<nroPagina>' "$WORK"/wire/*.xml | wc -l)
[[ $pages -ge 3 ]] || fail "v2: expected later pages of L1 and L2, found $pages requests with nroPagina"
[[ $(count_element consultarComprobantesRequest) -ge 2 ]] || fail "v2: L2 asked for one page only"
[[ $(count_element consultarCtasCtesRequest) -ge 3 ]] || fail "v2: L1 asked for one page only"
sim_stop

# --- Setting v1, the first contract ----------------------------------------
export VEZORAD_WSFECRED_CONTRACT=v1
sim_start --contract v1
from=$(($(log_lines) + 1))
run_vezorad "$P,M,30222222223,20240521"
run_vezorad "$P,T"
run_vezorad "$P,L2,E"
run_vezorad "$P,L1,E"
invoice=$(head -n 1 out/tamugfc_listadoctasctes.csv | tr -d '\r' | cut -d, -f5-8)
run_vezorad "$P,CC,$invoice"
run_vezorad "$P,CO"
account=$(head -n 1 out/tamugfc_tabla_cuentascomitente.csv | tr -d '\r' | cut -d, -f1-2)
[[ -n $account ]] || fail "CO listed no account"
run_vezorad "$P,L1,E,,Aceptada"
accepted=$(head -n 1 out/tamugfc_listadoctasctes.csv | tr -d '\r' | cut -d, -f5-8)
run_vezorad "$P,I,$accepted,$account"
run_vezorad "$P,CF"
run_vezorad "$P,CF,$accepted"
run_vezorad "$P,CF,,,,,InfoAgDptoCltv,20240101,20241231"
check_wire wsfecred-v1.wsdl "$from"

n=0
while IFS=$'\t' read -r file element operation action valid message; do
  n=$((n + 1))
  assert_eq "$NS$element" "$(sed -n "${n}p" "$WORK/actions")" "v1 request $n: SOAPAction"
  if [[ $element == informarFacturaAgtDptoCltvRequest ]]; then
    assert_eq invalid "$valid" "v1 I against wsfecred-v1.wsdl (known not to validate)"
    [[ $message == *"Element 'cuentaDepositante': This element is not expected. Expected is ( ctaComitente )."* ]] ||
      fail "v1 I: unexpected fault: $message"
  elif [[ $element == consultarFacturasAgtDptoCltvRequest ]] && grep -q '<fecha>' "$file"; then
    assert_eq invalid "$valid" "v1 CF with a date filter against wsfecred-v1.wsdl (known not to validate)"
    [[ $message == *"Element 'fecha': This element is not expected."* ]] ||
      fail "v1 CF: unexpected fault: $message"
  else
    assert_eq valid "$valid" "v1 request $n ($element) against wsfecred-v1.wsdl: $message"
  fi
done <"$WORK/check.tsv"
for element in consultarMontoObligadoRecepcionRequest consultarTiposFormasCancelacionRequest \
  consultarTiposMotivosRechazoRequest consultarTiposAjustesOperacionRequest \
  consultarTiposRetencionesRequest consultarComprobantesRequest consultarCtaCteRequest \
  consultarCuentasComitenteRequest informarFacturaAgtDptoCltvRequest; do
  assert_eq 1 "$(count_element "$element")" "v1 requests of $element"
done
assert_eq 2 "$(count_element consultarCtasCtesRequest)" "v1 L1 requests (a service that does not page)"
assert_eq 3 "$(count_element consultarFacturasAgtDptoCltvRequest)" "v1 CF requests"
