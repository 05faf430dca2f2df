#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# L1 and L2 against a service that hands out its lists in pages (the
# simulator speaking the current contract): 2,500 entries in pages of 100
# are all written, in order, and the file is byte for byte the one written
# from a single answer holding the whole list. Every page is asked for in
# turn (nroPagina 2, 3, ... as the request's last element), over one
# connection, with the contract's SOAPAction; the copies hold the last page.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/paging_common.sh"
q_start --contract v2

ROLE_BODY='         <rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n'
# code | data set size giving the issuer 2,500 entries | result file |
# request | operation | first field of an entry's line
LISTS=(
  "L2|5000|tamugfc_listadocbtes.csv|consultarComprobantesRequest|consultarComprobantes|1,"
  "L1|6250|tamugfc_listadoctasctes.csv|consultarCtasCtesRequest|consultarCtasCtes|1,"
)
for list in "${LISTS[@]}"; do
  IFS='|' read -r code size file request operation entry <<<"$list"

  # The whole list in one answer (a page larger than the list).
  v2_sim --data-size "$size" --page-size 1000000
  q_run S "$code" E
  assert_eq 1 "$(q_posted)" "$code: requests of the single answer"
  q_check_request 1 "$request" "$ROLE_BODY"
  assert_eq 2500 "$(lines_starting "out/$file" "$entry")" "$code: entries of the single answer"
  answer_copy_holds '<nroPagina>1</nroPagina><hayMas>N</hayMas>' || fail "$code: the single answer's copy"
  cp "out/$file" "$WORK/whole.csv"
  assert_absent out/tamuerro.txt

  # The same list in 25 pages of 100.
  v2_sim --data-size "$size" --page-size 100
  q_run S "$code" E
  p_check_pages 25 "$request" "$ROLE_BODY"
  v2_check_actions "$operation"
  assert_eq 2500 "$(lines_starting "out/$file" "$entry")" "$code: entries of 25 pages"
  cmp -s "$WORK/whole.csv" "out/$file" || fail "$code: the paged list differs from the single answer's"
  answer_copy_holds '<nroPagina>25</nroPagina><hayMas>N</hayMas>' || fail "$code: the answer copy is not the last page's"
  assert_absent out/tamuerro.txt
  q_check_boxes

  # Interactive: still no box for a list.
  q_run N "$code" E
  assert_eq 25 "$(q_posted)" "$code: requests of the interactive run"
  cmp -s "$WORK/whole.csv" "out/$file" || fail "$code: the interactive paged list differs"
  q_check_boxes
done
