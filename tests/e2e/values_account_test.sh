#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# CC's header and summary are the account's own values: code, state and state
# date of the account, its initial amount, balance, currency and last
# exchange rate, although the invoice before the summary holds an IVA amount
# ("importe"), a currency and an exchange rate ("cotizacionMoneda") of
# similar or leading-part names. Checked against the accounts L1 lists for
# the same data: a peso account with a credit note, and a dollar account
# whose last exchange rate is not its invoice's.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start --data-size 20

FILE=out/tamugfc_listadocuenta.csv

# The simulator's accounts as L1 lists them, issued and received:
# code, state, state date, issuer, type, point of sale, number, total,
# balance, accepted balance, currency.
q_run S L1 E
tr -d '\r' <out/tamugfc_listadoctasctes.csv | cut -d, -f2- >"$WORK/accounts"
q_run S L1 R
tr -d '\r' <out/tamugfc_listadoctasctes.csv | cut -d, -f2- >>"$WORK/accounts"

# check_account CODE LAST-RATE: CC of that account's invoice writes the
# account's header and summary, and one invoice line carrying the invoice's
# own total, IVA amount and exchange rate.
check_account() {
  local code=$1 rate=$2 state date issuer type pos number total balance currency
  IFS=, read -r _ state date issuer type pos number total balance _ currency \
    < <(grep "^$code," "$WORK/accounts")
  [[ -n ${number:-} ]] || { fail "account $code not listed by L1"; return; }
  q_run S CC "$issuer" "$type" "$pos" "$number"
  [[ -f $FILE ]] || { fail "CC of account $code: no file"; return; }
  assert_eq "1,$code,$state,$date" "$(head -1 "$FILE" | tr -d '\r')" "header of account $code"
  assert_eq "3,$total,$balance,$currency,$rate" "$(tail -1 "$FILE" | tr -d '\r')" "summary of account $code"
  local invoice
  invoice=$(grep '^2,' "$FILE" | tr -d '\r')
  assert_eq 1 "$(grep -c '^2,' "$FILE")" "invoice lines of account $code"
  assert_eq "$issuer,$type,$pos,$number" "$(cut -d, -f2,4-6 <<<"$invoice")" "invoice of account $code"
  assert_eq "$total" "$(cut -d, -f15 <<<"$invoice")" "invoice total of account $code"
  assert_absent out/tamuerro.txt
  q_check_boxes
}

# The represented company's accepted invoice, with its accepted credit note.
check_account 1500002 1
# A received invoice in dollars, of the second block: the account's last
# exchange rate is 912.250000, its invoice's rate 875.500000.
check_account 1500019 912.250000
assert_eq 875.500000 "$(grep '^2,' "$FILE" | cut -d, -f17)" "exchange rate of the invoice of account 1500019"
# The IVA amount the invoice carries is not the account's initial amount.
iva=$(grep '^2,' "$FILE" | cut -d, -f22)
[[ -n $iva && $iva != "$(tail -1 "$FILE" | cut -d, -f2)" ]] ||
  fail "the invoice's IVA amount '$iva' stands as the initial amount"

# ---- The sample answer: the account's own initial amount, not the IVA.
sim_script "$SAMPLES_DIR/consultarCtaCte.ok.xml"
q_run N CC 30222222223 201 5 1198
assert_eq '1,1500047,Aceptada,2024-04-29T16:02:10.000-03:00' "$(head -1 "$FILE" | tr -d '\r')" "sample header"
assert_eq '3,4812345.67,4712345.67,PES,1' "$(tail -1 "$FILE" | tr -d '\r')" "sample summary"
q_check_boxes
