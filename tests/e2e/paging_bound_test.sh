#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A service that never stops saying another page follows (hayMas S on every
# page; the simulator's endless pages, one voucher a page): L2 follows it to
# the bound of 10,000 pages and no further, keeps every voucher read (one a
# page) and says in the error file (and a box when interactive) that the
# list stopped at the bound.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/paging_common.sh"
q_start
v2_sim --data-size 1 --page-size 1 --endless-pages

BOUND_LINE='LISTADO INCOMPLETO: SE ALCANZO EL LIMITE DE 10000 PAGINAS; SE CONSERVAN LAS PAGINAS RECIBIDAS'

q_run N L2 E
v2_logged >"$WORK/pages.jsonl"
assert_eq 10000 "$(wc -l <"$WORK/pages.jsonl" | tr -d ' ')" "requests up to the bound"
# The first request carries no page number, the last asks for page 10,000;
# the copies are that page's.
head -n 1 "$WORK/pages.jsonl" | jq -j .body | grep -q '<nroPagina>' && fail "the first request carries a page number"
tail -n 1 "$WORK/pages.jsonl" | jq -j .body | grep -q '<nroPagina>10000</nroPagina>' ||
  fail "the last request is not page 10000"
answer_copy_holds '<nroPagina>10000</nroPagina><hayMas>S</hayMas>' || fail "the answer copy is not page 10000"
# Every page's voucher is kept: the same voucher 10,000 times, each with its
# IVA line.
assert_eq 10000 "$(lines_starting out/tamugfc_listadocbtes.csv 1,)" "vouchers kept"
assert_eq 10000 "$(lines_starting out/tamugfc_listadocbtes.csv 2,)" "IVA lines kept"
assert_eq 2 "$(sort -u out/tamugfc_listadocbtes.csv | wc -l | tr -d ' ')" "distinct lines"
assert_file_bytes out/tamuerro.txt '%s\r\n' "$BOUND_LINE"
q_check_boxes "plain|VEZORAD 1.2|$BOUND_LINE"

# The logged requests carry the ticket's token and sign: none is left behind.
rm -f "$WORK/pages.jsonl"
