#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Transactions CO, I and CF against the simulator: the requests posted, the
# result files byte for byte, the verdict box of I when interactive and none
# when silent, observations and error lists in the error file.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start

# ---- CO: three accounts; no box in either mode.
for mode in N S; do
  sim_script "$SAMPLES_DIR/consultarCuentasComitente.ok.xml"
  q_run "$mode" CO
  assert_eq 1 "$(q_posted)" "CO posts ($mode)"
  q_check_request 1 consultarCuentasComitenteRequest ''
  q_check_request_copy consultarCuentasComitenteRequest ''
  assert_file_bytes out/tamugfc_tabla_cuentascomitente.csv '1045,220781\r\n1045,220782\r\n2310,5540013\r\n'
  q_check_boxes
  assert_absent out/tamuerro.txt
done

# ---- CO: observation (singular marker), interactive then silent.
for mode in N S; do
  sim_script "$SAMPLES_DIR/consultarCuentasComitente.observacion.xml"
  q_run "$mode" CO
  assert_absent out/tamugfc_tabla_cuentascomitente.csv
  assert_file_bytes out/tamuerro.txt '32767 - La b\xfasqueda no ha arrojado resultados con los filtros indicados\r\n'
  if [[ $mode == N ]]; then
    q_check_boxes 'plain|VEZORAD 1.2|32767\r\nLa búsqueda no ha arrojado resultados con los filtros indicados'
  else
    q_check_boxes
  fi
done

# ---- I: approval, interactive then silent.
I_BODY='         <idCtaCte>\r\n            <idFactura>\r\n               <CUITEmisor>30222222223</CUITEmisor>\r\n               <codTipoCmp>201</codTipoCmp>\r\n               <ptoVta>5</ptoVta>\r\n               <nroCmp>1175</nroCmp>\r\n            </idFactura>\r\n         </idCtaCte>\r\n         <cuentaDepositante>1045</cuentaDepositante>\r\n         <subcuentaComitente>220781</subcuentaComitente>\r\n'
for mode in N S; do
  sim_script "$SAMPLES_DIR/informarFacturaAgtDptoCltv.ok.xml"
  q_run "$mode" I 30222222223 201 5 1175 1045 220781
  assert_eq 1 "$(q_posted)" "I posts ($mode)"
  q_check_request 1 informarFacturaAgtDptoCltvRequest "$I_BODY"
  q_check_request_copy informarFacturaAgtDptoCltvRequest "$I_BODY"
  assert_file_bytes out/tamucae.csv '30222222223,201,5,1175,A,0,SIN OBSERVACIONES\r\n'
  if [[ $mode == N ]]; then
    q_check_boxes 'plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A'
  else
    q_check_boxes
  fi
  assert_absent out/tamuerro.txt
done

# ---- I: rejection with an error list: both errors, no result line.
for mode in N S; do
  sim_script "$SAMPLES_DIR/informarFacturaAgtDptoCltv.errores.xml"
  q_run "$mode" I 30222222223 201 5 1231 1045 220781
  assert_absent out/tamucae.csv
  assert_file_bytes out/tamuerro.txt '%s\r\n%s\r\n' \
    "1108 - El estado actual no le permite realizar esta operaci$(printf '\xf3')n." \
    "6002 - Los datos de la cuenta en el agente no son v$(printf '\xe1')lidos para la CUIT representada"
  if [[ $mode == N ]]; then
    q_check_boxes 'plain|VEZORAD 1.2|ERROR : 1108\r\nEl estado actual no le permite realizar esta operación.' \
      'plain|VEZORAD 1.2|ERROR : 6002\r\nLos datos de la cuenta en el agente no son válidos para la CUIT representada'
  else
    q_check_boxes
  fi
done

# ---- I: empty positions still send all six elements (simulator data).
q_run S I
assert_eq 1 "$(q_posted)" "I posts (empty positions)"
q_check_request 1 informarFacturaAgtDptoCltvRequest '         <idCtaCte>\r\n            <idFactura>\r\n               <CUITEmisor></CUITEmisor>\r\n               <codTipoCmp></codTipoCmp>\r\n               <ptoVta></ptoVta>\r\n               <nroCmp></nroCmp>\r\n            </idFactura>\r\n         </idCtaCte>\r\n         <cuentaDepositante></cuentaDepositante>\r\n         <subcuentaComitente></subcuentaComitente>\r\n'

# ---- CF: the first contract's list, dates turned into day/month/year.
cat >"$WORK/cf.xml" <<'XML'
<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S="http://schemas.xmlsoap.org/soap/envelope/"><S:Header><info xmlns="https://ar.gob.afip.wsfecred/FECredService/"><ambiente>Testing - FI1</ambiente><fecha>2024-05-21T08:02:11</fecha><id>v1.0.0</id></info></S:Header><S:Body><ns2:consultarFacturasAgtDptoCltvResponse xmlns:ns2="http://ar.gob.afip.wsfecred/FECredService/"><consultarFacturasAgtDptoCltvReturn><arrayComprobantes><comprobante><cuitEmisor>30222222223</cuitEmisor><razonSocialEmi>INSUMOS DEL LITORAL SA</razonSocialEmi><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta><nroCmp>1175</nroCmp><cuitReceptor>30444444440</cuitReceptor><razonSocialRecep>METALÚRGICA NORTE SRL</razonSocialRecep><tipoCodAuto>E</tipoCodAuto><codAutorizacion>74133650021987</codAutorizacion><fechaEmision>2024-03-08</fechaEmision><fechaPuestaDispo>2024-03-11</fechaPuestaDispo><fechaVenPago>2024-05-10</fechaVenPago><fechaVenAcep>2024-04-10</fechaVenAcep><importeTotal>12500.00</importeTotal><codMoneda>DOL</codMoneda><cotizacionMoneda>875.5</cotizacionMoneda><CBUEmisor>0110599520000012345678</CBUEmisor><aliasEmisor>INSUMOS.LITORAL</aliasEmisor></comprobante></arrayComprobantes></consultarFacturasAgtDptoCltvReturn></ns2:consultarFacturasAgtDptoCltvResponse></S:Body></S:Envelope>
XML
CF_BODY='         <idCtaCte>\r\n            <idFactura>\r\n               <CUITEmisor>30222222223</CUITEmisor>\r\n               <codTipoCmp>201</codTipoCmp>\r\n               <ptoVta>5</ptoVta>\r\n               <nroCmp>1175</nroCmp>\r\n            </idFactura>\r\n         </idCtaCte>\r\n         <fecha>\r\n            <tipo>E</tipo>\r\n            <desde>1990-01-01</desde>\r\n            <hasta>2199-12-31</hasta>\r\n         </fecha>\r\n'
for mode in N S; do
  sim_script "$WORK/cf.xml"
  q_run "$mode" CF 30222222223 201 5 1175 E
  assert_eq 1 "$(q_posted)" "CF posts ($mode)"
  q_check_request 1 consultarFacturasAgtDptoCltvRequest "$CF_BODY"
  assert_file_bytes out/tamugfc_listadoinformados.csv '%s\r\n' \
    "30222222223,INSUMOS DEL LITORAL SA,201,5,1175,30444444440,METAL$(printf '\xda')RGICA NORTE SRL,E,74133650021987,08/03/2024,11/03/2024,10/05/2024,10/04/2024,12500.00,DOL,875.5,0110599520000012345678,INSUMOS.LITORAL"
  q_check_boxes
  assert_absent out/tamuerro.txt
done

# ---- CF: the current service's answer lacks the first contract's list
# marker: an unexpected answer, in the error file also when silent.
for mode in N S; do
  sim_script "$SAMPLES_DIR/consultarFacturasAgtDptoCltv.ok.xml"
  q_run "$mode" CF
  assert_eq 1 "$(q_posted)" "CF posts (current answer, $mode)"
  q_check_request 1 consultarFacturasAgtDptoCltvRequest ''
  assert_absent out/tamugfc_listadoinformados.csv
  assert_file_bytes out/tamuerro.txt 'ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n'
  if [[ $mode == N ]]; then
    q_check_boxes 'plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA'
  else
    q_check_boxes
  fi
done
