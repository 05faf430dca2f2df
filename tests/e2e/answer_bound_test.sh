#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# An answer has a size limit. A service whose chunked answer never ends is
# abandoned once the body passes MAX_ANSWER_MB, with the unexpected-failure
# report ("Program Error" box, ErrorLog.htm) and the error-file line naming
# the limit and the host; the memory the run took stays under twice the
# limit. WSAA's answer has its own, far lower limit.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out
params=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,30222222223,20240521"
host=$VEZORAD_WSFECRED_HOST_TEST

# check_bounded WHAT DESCRIPTION OPERATION: the last run ended in the report
# of an answer past its limit.
check_bounded() {
  local what=$1 description=$2 operation=$3
  assert_file_bytes out/tamuerro.txt 'ERROR INESPERADO - %s - %s\r\n' "$description" "$host"
  assert_absent out/tamucae.csv
  local n
  n=$(box_count)
  assert_eq stop "$(box_field "$n" kind)" "last box kind ($what)"
  assert_eq "Program Error" "$(box_field "$n" title)" "last box title ($what)"
  assert_eq "$(printf 'Subsystem: HTTP client\r\nCode: 23\r\nDescription: %s\r\nOperation: %s' "$description" "$operation")" \
    "$(box_field "$n" text)" "last box text ($what)"
  assert_contains ErrorLog.htm "$description"
  rm -f ErrorLog.htm "$VEZORAD_BOX_LOG"
}

# 1. The endless WSFECRED answer, limit 64 MB, measured by /usr/bin/time.
# The bound is large beside the program's own footprint (some 14 MB), so that
# "under twice the limit" says the body was bounded, not how big the program is.
run_vezorad "$params"  # a ticket first: only the service answer is endless below
[[ -f out/tamucae.csv ]] || fail "the reference run wrote no result"
sim_control "fault=endless"
if [[ -x /usr/bin/time ]]; then
  (cd "$WORK" && VEZORAD_MAX_ANSWER_MB=64 VEZORAD_TIMEOUT=30 /usr/bin/time -f '%M' -o "$WORK/peak.txt" \
    timeout 120 "$VEZORAD_BIN" "$params" </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
  peak_kb=$(tail -1 "$WORK/peak.txt")
  echo "peak memory with MAX_ANSWER_MB=64: $peak_kb kB"
  ((peak_kb < 2 * 64 * 1024)) || fail "peak memory $peak_kb kB is not under twice the limit (131072 kB)"
else
  echo "SKIPPED: the peak memory (no /usr/bin/time)"
  VEZORAD_MAX_ANSWER_MB=64 VEZORAD_TIMEOUT=30 run_vezorad "$params"
fi
check_bounded "endless answer" "RESPUESTA MAYOR QUE MAX_ANSWER_MB (64 MB)" LLAMARALWSNEG

# 2. Another limit: the line names it.
sim_control "fault=endless"
VEZORAD_MAX_ANSWER_MB=3 VEZORAD_TIMEOUT=60 run_vezorad "$params"
check_bounded "limit of 3" "RESPUESTA MAYOR QUE MAX_ANSWER_MB (3 MB)" LLAMARALWSNEG

# 3. WSAA: an endless login answer is cut at 1 MB, whatever MAX_ANSWER_MB;
# nothing of it becomes the ticket file.
rm -f out/tamugfc_*.tkt
sim_control "target=wsaa fault=endless"
host=$VEZORAD_WSAA_HOST_TEST
VEZORAD_MAX_ANSWER_MB=1024 VEZORAD_TIMEOUT=30 run_vezorad "$params"
check_bounded "endless login answer" "RESPUESTA DE WSAA MAYOR QUE 1 MB" LLAMARALWSAA
ls out/tamugfc_*.tkt >/dev/null 2>&1 && fail "a ticket file was stored from the endless login answer"

# 4. The next clean run succeeds.
host=$VEZORAD_WSFECRED_HOST_TEST
run_vezorad "$params"
[[ -f out/tamucae.csv ]] || fail "the clean run after the limits wrote no result"
assert_absent out/tamuerro.txt
