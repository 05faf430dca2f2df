#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The read-only transactions HC, HF, RM, OR and ST, and CC's detail file,
# against the simulator in both contract settings: every request is
# accepted by the simulator's schema check of that contract (a refused one
# is answered with a format error, which would fail the file checks), the
# WSDL's SOAPAction goes out with both, and the result files hold the
# simulator's data. ST runs without any certificate file, and names a
# service it cannot reach without ending the run.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
e2e_setup
mkdir -p "$WORK/in" "$WORK/out"
NS=http://ar.gob.afip.wsfecred/FECredService/

# The SOAPAction of the last request the simulator logged.
last_action() { tail -n 1 "$WORK/sim.jsonl" | jq -r '.headers.SOAPAction // .headers.Soapaction // empty'; }

# account_line CODE: L1's line of the account CODE (issuer role).
account_line() { grep "^1,$1," out/tamugfc_listadoctasctes.csv | tr -d '\r'; }

for contract in v1 v2; do
  sim_start --contract "$contract" --data-size 20
  export VEZORAD_WSFECRED_CONTRACT=$contract
  cd "$WORK" || exit 1

  # The invoices' identities, from L1.
  q_run S L1 E
  line12=$(account_line 1500012)
  line10=$(account_line 1500010)
  [[ -n $line12 && -n $line10 ]] || fail "$contract: L1 lacks accounts 1500012 or 1500010"
  IFS=, read -r _ _ _ _ c12 t12 p12 n12 _ <<<"$line12"
  IFS=, read -r _ _ _ _ c10 t10 p10 n10 _ <<<"$line10"

  # HC by account code and by invoice: the same history, oldest first,
  # ending in the account's state.
  q_run S HC "" "" "" "" 1500012
  assert_eq "${NS}consultarHistorialEstadosCtaCte" "$(last_action)" "$contract HC action"
  assert_absent out/tamuerro.txt
  assert_eq "Modificable Aceptada" "$(cut -d, -f1 out/tamugfc_historialctacte.csv | tr -d '\r' | xargs)" \
    "$contract HC states"
  grep -qE $'^Aceptada,20[0-9]{2}-[0-9]{2}-[0-9]{2}T[^,]+\r$' out/tamugfc_historialctacte.csv ||
    fail "$contract HC line: $(od -c out/tamugfc_historialctacte.csv | head -3)"
  cp out/tamugfc_historialctacte.csv "$WORK/by_code.csv"
  q_run S HC "$c12" "$t12" "$p12" "$n12"
  cmp -s out/tamugfc_historialctacte.csv "$WORK/by_code.csv" || fail "$contract HC by invoice differs"

  # HF of the invoice: the voucher's states.
  q_run S HF "$c12" "$t12" "$p12" "$n12"
  assert_eq "${NS}consultarHistorialEstadosComprobante" "$(last_action)" "$contract HF action"
  assert_eq "PendienteRecepcion Recepcionado Aceptado" \
    "$(cut -d, -f1 out/tamugfc_historialcomprobante.csv | tr -d '\r' | xargs)" "$contract HF states"
  assert_absent out/tamuerro.txt

  # RM: the two delivery notes of the block's first invoice; none for 1500012.
  q_run S RM "$c10" "$t10" "$p10" "$n10"
  assert_eq "${NS}obtenerRemitos" "$(last_action)" "$contract RM action"
  assert_file_bytes out/tamugfc_remitos.csv "$c10,91,$p10,21\r\n$c10,91,$p10,22\r\n"
  q_run S RM "$c12" "$t12" "$p12" "$n12"
  assert_absent out/tamugfc_remitos.csv
  assert_absent out/tamuerro.txt

  echo "--- $contract: HC, HF and RM of accounts 1500012 and 1500010"
  tr -d '\r' <out/tamugfc_historialctacte.csv
  tr -d '\r' <out/tamugfc_historialcomprobante.csv
  q_run S RM "$c10" "$t10" "$p10" "$n10"
  tr -d '\r' <out/tamugfc_remitos.csv

  # A wrong identification: nothing sent, the positions named.
  q_run S HF "" "" "" "" 1500012
  assert_eq 0 "$(q_posted)" "$contract HF with position 13 posts"
  assert_file_bytes out/tamuerro.txt \
    'POSICION 13: NO CORRESPONDE A ESTA TRANSACCION, EL COMPROBANTE SE IDENTIFICA CON LAS POSICIONES 9 A 12\r\n'
  assert_absent out/tamugfc_historialcomprobante.csv

  # OR, interactive: the line and the box.
  q_run N OR 30222222223
  assert_eq "${NS}consultarObligadoRecepcion" "$(last_action)" "$contract OR action"
  assert_file_bytes out/tamucae.csv '20000000001,30222222223,S,2019-01-01\r\n'
  q_check_boxes 'plain|VEZORAD 1.2|CONSULTA OBLIGADO A RECIBIR FACTURAS DE CREDITO\r\n\r\nCUIT: 30222222223\r\nOBLIGADO: SI\r\nDESDE: 2019-01-01'

  # CC: the first file as before, and the detail file with every list.
  q_run S CC "$c12" "$t12" "$p12" "$n12"
  assert_absent out/tamuerro.txt
  [[ $(grep -c '' out/tamugfc_listadocuenta.csv) -eq 3 ]] || fail "$contract CC first file"
  assert_eq "IVA IVA TRIBUTO TRIBUTO NOTA FORMACANCELACION RETENCION TOTALES" \
    "$(cut -d, -f1 out/tamugfc_cuentadetalle.csv | xargs)" "$contract CC detail line types"
  grep -q $'^TOTALES,[-0-9.]*,[-0-9.]*,[-0-9.]*,[-0-9.]*,[-0-9.]*\r$' out/tamugfc_cuentadetalle.csv ||
    fail "$contract CC totals: $(tail -1 out/tamugfc_cuentadetalle.csv)"
  echo "--- $contract: tamugfc_cuentadetalle.csv of account 1500012"
  tr -d '\r' <out/tamugfc_cuentadetalle.csv

  # ST without a certificate file: both services OK.
  rm -f "$VEZORAD_BOX_LOG"
  run_vezorad "0,,nocert.pfx,N,in,out,,ST"
  assert_eq 0 "$RC" "$contract ST exit status"
  assert_eq "${NS}dummy" "$(jq -r 'select(.path | contains("FECredService")) | .headers.SOAPAction // .headers.Soapaction' "$WORK/sim.jsonl" | tail -1)" \
    "$contract ST action"
  assert_file_bytes out/tamugfc_estado.csv 'WSFECRED,OK,OK,OK\r\nWSAA,OK,OK,OK\r\n'
  assert_absent out/tamuerro.txt
  q_check_boxes 'plain|VEZORAD 1.2|ESTADO DE LOS SERVICIOS\r\n\r\nWSFECRED: appserver OK, authserver OK, dbserver OK\r\nWSAA: appserver OK, authserver OK, dbserver OK'
  sim_stop
done

# ST with WSFECRED unreachable: its line empty, WSAA still asked... and
# unreachable too once the simulator is gone; the run ends normally.
run_vezorad "0,,nocert.pfx,S,in,out,,ST"
assert_eq 0 "$RC" "ST exit status without a simulator"
assert_file_bytes out/tamugfc_estado.csv 'WSFECRED,,,\r\nWSAA,,,\r\n'
[[ $(grep -c '' out/tamuerro.txt) -eq 2 ]] || fail "ST error lines: $(cat out/tamuerro.txt)"
grep -q '^SERVICIO WSFECRED NO DISPONIBLE - ' out/tamuerro.txt || fail "ST WSFECRED line"
grep -q '^SERVICIO WSAA NO DISPONIBLE - ' out/tamuerro.txt || fail "ST WSAA line"
cat out/tamuerro.txt
