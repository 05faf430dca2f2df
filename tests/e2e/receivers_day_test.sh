#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A receiver's day against the simulator, in both contract settings: L2 as
# receiver finds the invoices and notes waiting in state Recepcionado; AF
# accepts one account (a retention, its note confirmed), RN rejects another
# note, RF rejects another invoice, CT reports the accepted account paid;
# every write leaves its nine-column line in tamucae.csv; HC shows the
# account's history and L1 the new states; a second AF is answered R with 1108; and a write whose answer is
# dropped after the service applied it gives X and is never repeated; OT
# changes the transfer option of an account of the company's own with the
# current contract and stops before any request with the first.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"

E1108=$'El estado actual no le permite realizar esta operaci\xF3n.'
UNKNOWN='RESULTADO DESCONOCIDO - CONSULTE LA CUENTA (CC) ANTES DE REPETIR'

# last_result: the result line of the last run (CR removed).
last_result() { tr -d '\r' <out/tamucae.csv; }

# expect_result WHAT LINE: the last run wrote exactly this result line.
expect_result() {
  local got
  got=$(last_result 2>/dev/null)
  assert_eq "$2" "$got" "$1: result line"
  echo "  $1: $got"
}

# account_state CODE: the state column of that account in $WORK/accounts
# (L1's file: type, account code, state, ...).
account_state() { awk -F, -v a="$1" '$2 == a { print $3 }' "$WORK/accounts"; }

# writes_sent OPERATION: how many requests the service received with that
# operation's SOAPAction.
writes_sent() {
  jq -r '.headers | to_entries[] | select(.key | ascii_downcase == "soapaction") | .value' \
    "$WORK/sim.jsonl" | tr -d '"' | grep -c "/$1\$"
}

day() {
  local contract=$1
  echo "== contract $contract"
  cd "$WORK" || exit 1
  rm -rf in out sim.jsonl
  mkdir -p in out
  export VEZORAD_WSFECRED_CONTRACT=$contract
  if [[ $contract == v2 ]]; then
    sim_start --pending-notes --data-size 20 --contract v2
  else
    sim_start --pending-notes --data-size 20
  fi

  # 1. What waits: L2 as receiver, state Recepcionado.
  q_run S L2 R "" "" Recepcionado
  [[ -s out/tamugfc_listadocbtes.csv ]] || fail "L2: nothing waits for the receiver"
  tr -d '\r' <out/tamugfc_listadocbtes.csv | awk -F, '$1 == 1' >"$WORK/waiting"
  awk -F, '$22 != "Recepcionado" { exit 1 }' "$WORK/waiting" || fail "L2 listed a voucher not Recepcionado"
  # Invoices (201, 206, 211) and notes, as issuer,type,pos,number,account.
  awk -F, '$4 ~ /^(201|206|211)$/ { print $2, $4, $5, $6, $21 }' "$WORK/waiting" >"$WORK/invoices"
  awk -F, '$4 !~ /^(201|206|211)$/ { print $2, $4, $5, $6, $21 }' "$WORK/waiting" >"$WORK/notes"
  echo "  L2 as receiver, Recepcionado: $(wc -l <"$WORK/invoices") invoices, $(wc -l <"$WORK/notes") notes"
  [[ $(wc -l <"$WORK/notes") -ge 2 ]] || fail "L2: fewer than two notes wait"

  local n1_iss n1_typ n1_pos n1_num acc1 n2_iss n2_typ n2_pos n2_num acc2
  read -r n1_iss n1_typ n1_pos n1_num acc1 < <(sed -n 1p "$WORK/notes")
  read -r n2_iss n2_typ n2_pos n2_num acc2 < <(sed -n 2p "$WORK/notes")
  # The invoices of those accounts, and one more.
  local a_iss a_typ a_pos a_num b_iss b_typ b_pos b_num c_iss c_typ c_pos c_num
  read -r a_iss a_typ a_pos a_num _ < <(awk -v a="$acc1" '$5 == a' "$WORK/invoices" | head -1)
  read -r b_iss b_typ b_pos b_num _ < <(awk -v a="$acc2" '$5 == a' "$WORK/invoices" | head -1)
  read -r c_iss c_typ c_pos c_num _ < <(awk -v a="$acc1" -v b="$acc2" '$5 != a && $5 != b' "$WORK/invoices" | head -1)
  [[ -n ${a_num:-} && -n ${b_num:-} && -n ${c_num:-} ]] || fail "L2: the invoices of the notes' accounts are missing"

  # 2. AF on the first note's invoice: the note confirmed, one retention.
  printf 'H,%s,%s,%s,%s,\r\nN,S,%s,%s,%s,%s\r\nR,6,1500.00,3,"Ganancias, RG 830"\r\n' \
    "$a_iss" "$a_typ" "$a_pos" "$a_num" "$n1_iss" "$n1_typ" "$n1_pos" "$n1_num" >in/fecred_af.csv
  q_run S AF "$a_iss" "$a_typ" "$a_pos" "$a_num" "" 98484.50 PES 1 "" "" 1500
  expect_result AF "AF,$a_iss,$a_typ,$a_pos,$a_num,,A,0,SIN OBSERVACIONES"
  assert_absent out/tamuerro.txt

  # 3. RN on the second note.
  printf 'H,%s,%s,%s,%s,\r\nM,2,Precio no pactado,"No corresponde, precio acordado"\r\n' \
    "$n2_iss" "$n2_typ" "$n2_pos" "$n2_num" >in/fecred_rn.csv
  q_run S RN "$n2_iss" "$n2_typ" "$n2_pos" "$n2_num"
  expect_result RN "RN,$n2_iss,$n2_typ,$n2_pos,$n2_num,,A,0,SIN OBSERVACIONES"

  # 4. RF on the second note's invoice.
  printf 'H,%s,%s,%s,%s,\r\nM,1,Mercaderia no entregada,Remito sin recibir\r\n' \
    "$b_iss" "$b_typ" "$b_pos" "$b_num" >in/fecred_rf.csv
  q_run S RF "$b_iss" "$b_typ" "$b_pos" "$b_num"
  expect_result RF "RF,$b_iss,$b_typ,$b_pos,$b_num,,A,0,SIN OBSERVACIONES"

  # 5. CT after payment, the account named by its code.
  printf 'H,,,,,%s\r\nF,1,Transferencia bancaria\r\n' "$acc1" >in/fecred_ct.csv
  q_run S CT "" "" "" "" "$acc1" 98484.50
  expect_result CT "CT,,,,,$acc1,A,0,SIN OBSERVACIONES"

  # 6. The history of the writes, as the service received them.
  local actions
  actions=$(jq -r 'select(.path | contains("FECredService")) | .headers | to_entries[] |
      select(.key | ascii_downcase == "soapaction") | .value' "$WORK/sim.jsonl" |
    sed -n 's:.*FECredService/\(aceptar\|rechazar\|informarCancelacion\)\(.*\):\1\2:p' | tr -d '"' | paste -sd' ')
  assert_eq "aceptarFECred rechazarNotaDC rechazarFECred informarCancelacionTotalFECred" "$actions" \
    "the writes the service received, with the WSDL's SOAPAction"
  echo "  writes received: $actions"
  # HC by the account code: the states the writes gave it, in order.
  q_run S HC "" "" "" "" "$acc1"
  assert_absent out/tamuerro.txt
  local states
  states=$(tr -d '\r' <out/tamugfc_historialctacte.csv | cut -d, -f1 | tail -n 2 | paste -sd' ')
  assert_eq "Aceptada CanceladaTotal" "$states" "HC: the last states of account $acc1"
  echo "  HC $acc1: $(tr -d '\r' <out/tamugfc_historialctacte.csv | paste -sd' ')"

  # 7. L1 as receiver shows the new states.
  q_run S L1 R
  tr -d '\r' <out/tamugfc_listadoctasctes.csv >"$WORK/accounts"
  assert_eq CanceladaTotal "$(account_state "$acc1")" "L1: state of account $acc1"
  assert_eq Rechazada "$(account_state "$acc2")" "L1: state of account $acc2"
  echo "  L1: $acc1 $(account_state "$acc1"), $acc2 $(account_state "$acc2")"

  # 8. A second AF on the accepted account: R, 1108, the error line.
  rm -f in/fecred_af.csv
  q_run S AF "$a_iss" "$a_typ" "$a_pos" "$a_num" "" 98484.50 PES 1
  expect_result "AF again" "AF,$a_iss,$a_typ,$a_pos,$a_num,,R,1108,$E1108"
  assert_file_bytes out/tamuerro.txt '1108 - %s\r\n' "$E1108"

  # 9. The answer dropped after the service applied the write: X, once.
  local before
  before=$(writes_sent aceptarFECred)
  sim_control "fault=apply-then-drop"
  # With the opt-in exit status and status file: class 7, write_unknown.
  VEZORAD_EXIT_STATUS=SI VEZORAD_STATUS_FILE=estado.json \
    run_vezorad "$Q_PARAMS_HEAD,S,in,out,$E2E_PASSWORD,AF,$c_iss,$c_typ,$c_pos,$c_num,,1000,PES,1"
  assert_eq 7 "$RC" "exit status of the unknown outcome"
  assert_eq "write_unknown 7" "$(jq -r '"\(.class) \(.exit_status)"' out/estado.json)" \
    "status file of the unknown outcome"
  echo "  AF dropped: exit status $RC, status file class $(jq -r .class out/estado.json)"
  rm -f out/estado.json
  expect_result "AF dropped" "AF,$c_iss,$c_typ,$c_pos,$c_num,,X,0,$UNKNOWN"
  assert_eq "$((before + 1))" "$(writes_sent aceptarFECred)" "the dropped write was sent once"
  grep -q '^ERROR INESPERADO - ' out/tamuerro.txt || fail "the dropped answer left no error line of its own"
  echo "  error line: $(tr -d '\r' <out/tamuerro.txt)"
  # The service did apply it: the account shows it.
  q_run S L1 R
  local acc3
  acc3=$(awk -v i="$c_iss" -v t="$c_typ" -v p="$c_pos" -v n="$c_num" '$1 == i && $2 == t && $3 == p && $4 == n { print $5 }' "$WORK/invoices")
  tr -d '\r' <out/tamugfc_listadoctasctes.csv >"$WORK/accounts"
  assert_eq Aceptada "$(account_state "$acc3")" "L1: the dropped write was applied to $acc3"

  # 10. The transfer option of one of the company's own accounts as issuer:
  # the current contract takes it; the first one stops before any request.
  q_run S L1 E
  local own
  own=$(tr -d '\r' <out/tamugfc_listadoctasctes.csv | awk -F, '$1 == 1 && $3 == "Modificable" { print $2; exit }')
  [[ -n $own ]] || fail "L1 as issuer: no account Modificable"
  local sent_before
  sent_before=$(writes_sent modificarOpcionTransferencia)
  q_run S OT "" "" "" "" "$own" ADC
  if [[ $contract == v2 ]]; then
    expect_result OT "OT,,,,,$own,A,0,SIN OBSERVACIONES"
    assert_absent out/tamuerro.txt
  else
    assert_absent out/tamucae.csv
    assert_file_bytes out/tamuerro.txt 'TRANSACCION NO DISPONIBLE EN EL CONTRATO v1: OT\r\n'
    assert_eq "$sent_before" "$(writes_sent modificarOpcionTransferencia)" "OT with v1 sends nothing"
    echo "  OT: $(tr -d '\r' <out/tamuerro.txt)"
  fi

  sim_stop
}

e2e_setup
day v1
day v2
