#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# M and MG ask for "today" in Argentina (UTC-3), whatever zone the machine is
# in: on a machine whose own date differs from Argentina's, the date of issue
# sent, written in tamucae.csv and offered by the MG form is Argentina's.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
q_start

argentina_date() { TZ=ART3 date +%Y%m%d; }

# A machine zone whose date differs from Argentina's right now: fourteen hours
# east of UTC from 09:00 in Argentina on (already tomorrow there), twelve
# hours west before it (still yesterday there).
if ((10#$(TZ=ART3 date +%H) >= 9)); then zone=LOC-14; else zone=LOC+12; fi
auth_use_clock "$zone"

# posted_date: the fechaEmision of the last run's one request, as yyyymmdd.
posted_date() {
  [[ $(q_posted) == 1 ]] || fail "not one request posted"
  sed -n 's:.*<fechaEmision>\(.*\)</fechaEmision>.*:\1:p' "$WORK/posted.1" | tr -d -- '-\r'
}

check_run() {
  local what=$1 before=$2 after
  after=$(argentina_date)
  local sent
  sent=$(posted_date)
  [[ $sent == "$before" || $sent == "$after" ]] ||
    fail "$what: date sent $sent, Argentina's $before (machine's $(TZ=$zone date +%Y%m%d))"
  [[ $sent != "$(TZ=$zone date +%Y%m%d)" ]] || fail "$what: the machine's date was sent"
  grep -qE "^20000000001,30222222223,[SN],[0-9.]*,$sent"$'\r$' out/tamucae.csv ||
    fail "$what: result line $(od -c out/tamucae.csv | head -3)"
}

# M with the date left empty.
before=$(argentina_date)
q_run S M 30222222223
check_run "M without a date" "$before"
assert_absent out/tamuerro.txt

# MG with the form's date left empty: the form starts at Argentina's today.
printf '30222222223\n\n' >"$WORK/form.in"
before=$(argentina_date)
Q_STDIN=$WORK/form.in q_run S MG
check_run "MG without a date" "$before"
form_date=$(box_field 1 date)
[[ $form_date == "$before" || $form_date == "$(argentina_date)" ]] ||
  fail "MG form date $form_date is not Argentina's"
