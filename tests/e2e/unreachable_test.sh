#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A WSFECRED host that cannot be reached: a refused connection, a server whose
# certificate is not trusted, and a server that never answers (ended by
# TIMEOUT). Each run ends in the unexpected-failure report: an entry in
# ErrorLog.htm, the "Program Error" stop box also in silent mode, exit status
# 0, and no result line.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check

params=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,30222222223,20240521"
mkdir -p in out
# The ticket comes from the simulator; only the service host is broken below.
run_vezorad "$params"
assert_eq 0 "$RC" "exit status of the reference run"
[[ -f out/tamucae.csv ]] || fail "the reference run wrote no result line"
good_host=$VEZORAD_WSFECRED_HOST_TEST

check_report() {  # WHAT TEXT-FRAGMENT
  local what=$1 fragment=$2
  assert_eq 0 "$RC" "exit status ($what)"
  assert_absent out/tamucae.csv
  [[ -f ErrorLog.htm ]] || { fail "no ErrorLog.htm ($what)"; return; }
  assert_contains ErrorLog.htm "$fragment"
  assert_contains ErrorLog.htm "LLAMARALWSNEG"
  local n
  n=$(box_count)
  assert_eq stop "$(box_field "$n" kind)" "last box kind ($what)"
  assert_eq "Program Error" "$(box_field "$n" title)" "last box title ($what)"
  rm -f ErrorLog.htm
}

# 1. Nothing listens on the port.
# Port 1 on the loopback address: nothing listens there.
VEZORAD_WSFECRED_HOST_TEST=127.0.0.1:1 run_vezorad "$params"
check_report "refused" "onnect"

# 2. The simulator's certificate, checked against a CA that did not issue it.
VEZORAD_CA_FILE=$WORK/pki/unknown-ca.pem VEZORAD_WSFECRED_HOST_TEST=$good_host run_vezorad "$params"
check_report "untrusted" "certificate"

# 3. A service that takes longer than TIMEOUT to answer.
sim_control "fault=slow:20"
VEZORAD_TIMEOUT=2 VEZORAD_WSFECRED_HOST_TEST=$good_host run_vezorad "$params"
check_report "time-out" "imeout"
