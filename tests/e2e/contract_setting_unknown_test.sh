#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A WSFECRED_CONTRACT that names no contract stops the run before any request:
# a warning box and an error-file line that name the setting and its value,
# never a silent fall-back to either contract; v1 and v2 in any letter case go on.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out
M=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,30222222223,20240521"

for value in v3 V1.0 2; do
  rm -f "$VEZORAD_BOX_LOG" out/tamucae.csv
  before=$(wc -l <"$WORK/sim.jsonl" 2>/dev/null || echo 0)
  VEZORAD_WSFECRED_CONTRACT=$value run_vezorad "$M"
  assert_eq 0 "$RC" "exit status with $value"
  assert_file_bytes out/tamuerro.txt 'CONTRATO WSFECRED DESCONOCIDO: WSFECRED_CONTRACT=%s\r\n' "$value"
  assert_eq 1 "$(box_count)" "boxes with $value"
  assert_eq warning "$(box_field 1 kind)" "box kind with $value"
  box_field 1 text | grep -qF "WSFECRED_CONTRACT=$value" || fail "the box does not name $value"
  assert_eq "$before" "$(wc -l <"$WORK/sim.jsonl" 2>/dev/null || echo 0)" "requests with $value"
  assert_absent out/tamucae.csv
done

for value in v1 V2; do
  rm -f "$VEZORAD_BOX_LOG"
  VEZORAD_WSFECRED_CONTRACT=$value run_vezorad "$M"
  [[ -s out/tamucae.csv ]] || fail "no result with $value"
  assert_absent out/tamuerro.txt
done
