# SPDX-License-Identifier: Apache-2.0
# Helpers of the tests of paged lists and of the current contract
# (paging_*_test.sh, contract_v2_*_test.sh); sourced after lib.sh and
# queries_common.sh.

V2_NAMESPACE=http://ar.gob.afip.wsfecred/FECredService/

# v2_sim [afip-sim options]: (re)starts the simulator speaking the current
# contract and sets the program to it. The cached ticket stays valid across
# restarts (the simulator signs tickets with a key of its PKI folder).
v2_sim() {
  sim_stop
  sim_start --contract v2 "$@"
  export VEZORAD_WSFECRED_CONTRACT=v2
}

# Lines of FILE that start with PREFIX.
lines_starting() {
  if [[ -f $1 ]]; then grep -c "^$2" "$1" || true; else echo 0; fi
}

# The WSFECRED entries of the simulator's log for the last q_run, one JSON
# object a line.
v2_logged() {
  tail -n +"$((Q_LOG_BEFORE + 1))" "$WORK/sim.jsonl" | jq -c 'select(.service == "wsfecred")'
}

# v2_check_actions OPERATION...: the WSFECRED requests of the last q_run
# carried the current contract's SOAPAction of these operations (each at
# least once, no other).
v2_check_actions() {
  local wanted actions
  wanted=$(printf "$V2_NAMESPACE%s\n" "$@" | sort -u)
  actions=$(v2_logged | jq -r '.headers | to_entries | map(select(.key | ascii_downcase == "soapaction"))
    | .[0].value // ""' | sort -u | tr -d '"')
  assert_eq "$wanted" "$actions" "SOAPAction of $*"
}

# answer_copy_holds TEXT: the answer copy of the last run, its line breaks
# (the copy's layout) left out, holds TEXT.
answer_copy_holds() {
  tr -d '\r\n' <"$WORK/in/respuestagfc_${E2E_CUIT}.xml" | grep -qF -- "$1"
}

# p_check_pages N REQUEST FIRST-BODY: the last q_run posted exactly N
# requests, the pages 1 to N of one list, in order: the first request as
# the query's own, each later one the same with nroPagina as its last
# element; all of them over one connection. The request copy is the last
# page's.
p_check_pages() {
  local n=$1 request=$2 body=$3 k page_body
  assert_eq "$n" "$(q_posted)" "requests of the paged run"
  for ((k = 1; k <= n; k++)); do
    page_body=$body
    ((k > 1)) && page_body+="         <nroPagina>$k</nroPagina>\r\n"
    q_check_request "$k" "$request" "$page_body"
  done
  q_check_request_copy "$request" "$page_body"
  assert_eq 1 "$(v2_logged | jq -r .connection | sort -u | wc -l | tr -d ' ')" "connections of the paged run"
}
