#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Soak: SOAK_RUNS (default 100) M runs in a row with the cached ticket.
#
#   - one WSAA request in all (the first run's), one WSFECRED request per run;
#   - every run silent and clean: exit status 0, no box, nothing on standard
#     error, no error file, and the result whole and equal to the first run's;
#   - the ticket never rewritten (same bytes, same inode);
#   - no file left behind: after every run the working, input, output, lock
#     and temporary folders hold exactly what they held after the first run;
#   - no descriptor leaked: every run has 16 descriptors at most (a normal
#     run needs 8: a leak of a few per run fails it), and the simulator holds
#     as many descriptors after the runs as before them (no connection left
#     open).
#
# With SOAK_TIMES set to a file name, each run's start and end (seconds, as
# bash's EPOCHREALTIME gives them) are written to it, one line per run: bench/soak_bench.sh runs this test with
# 1,000 runs and judges the times. This test asserts nothing about them.
set -u
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
e2e_setup
RUNS=${SOAK_RUNS:-100}
FD_LIMIT=16
mkdir -p in out tmp
sim_start
# Whatever the program might put in the temporary folder stays in sight.
export TMPDIR=$WORK/tmp
M=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,30222222223,20240521"
TICKET=out/tamugfc_${E2E_CUIT}_test.tkt

# The folders' files (the PKI and the simulator's own files aside) and the
# ticket's inode: what a run may not change.
folder_state() {
  find . in out run tmp -maxdepth 1 ! -name 'sim.*' ! -name . ! -name pki -printf '%p\n' | LC_ALL=C sort
  stat -c 'ticket inode %i' "$TICKET" 2>/dev/null
}

sim_descriptors() { find "/proc/$SIM_PID/fd" -mindepth 1 -maxdepth 1 | wc -l; }

# The simulator's descriptors once the connections of the runs before are
# closed: it closes a connection when it sees the client's end, a moment
# after the client ends.
settled_sim_descriptors() {  # BASELINE
  local n i
  for ((i = 0; i < 50; i++)); do
    n=$(sim_descriptors)
    [[ -n ${1:-} && $n -le $1 ]] && break
    sleep 0.1
  done
  echo "$n"
}

soak_run() {
  local saved start end
  saved=$(ulimit -Sn)
  ulimit -Sn "$FD_LIMIT"
  start=$EPOCHREALTIME
  run_vezorad "$M"
  end=$EPOCHREALTIME
  ulimit -Sn "$saved"
  [[ -n ${SOAK_TIMES:-} ]] && echo "$start $end" >>"$SOAK_TIMES"
  return 0
}

# ---- The first run gets the ticket; its result and folders are the reference.
run_vezorad "$M"
assert_eq 0 "$RC" "exit status of the first run"
[[ -s out/tamucae.csv ]] || fail "the first run left no result"
assert_absent out/tamuerro.txt
cp out/tamucae.csv reference.csv
cp "$TICKET" ticket.reference
STATE=$(folder_state)
SIM_FDS=$(settled_sim_descriptors "")
[[ -n ${SOAK_TIMES:-} ]] && : >"$SOAK_TIMES"

# ---- The soak.
failures_before=$E2E_FAILURES
for ((i = 1; i <= RUNS; i++)); do
  soak_run
  what="run $i of $RUNS"
  assert_eq 0 "$RC" "exit status ($what)"
  [[ -s $WORK/stderr ]] && fail "standard error ($what): $(head -c 300 "$WORK/stderr")"
  [[ -e $VEZORAD_BOX_LOG ]] && fail "boxes ($what): $(head -c 300 "$VEZORAD_BOX_LOG")"
  [[ -e out/tamuerro.txt ]] && fail "error file ($what): $(head -c 300 out/tamuerro.txt)"
  cmp -s reference.csv out/tamucae.csv || fail "the result differs from the first run's ($what)"
  cmp -s ticket.reference "$TICKET" || fail "the ticket changed ($what)"
  assert_eq "$STATE" "$(folder_state)" "files in the folders ($what)"
  # One broken run tells what is wrong; a thousand repeat it.
  ((E2E_FAILURES - failures_before > 10)) && { fail "stopped after $i runs"; break; }
done

assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests in all"
assert_eq $((RUNS + 1)) "$(sim_requests FECredService)" "WSFECRED requests in all"
assert_eq "$SIM_FDS" "$(settled_sim_descriptors "$SIM_FDS")" "the simulator's descriptors after $RUNS runs"
echo "soak: $RUNS runs with the cached ticket, $(sim_requests LoginCms) WSAA request(s)," \
  "$(sim_requests FECredService) WSFECRED requests, simulator descriptors $SIM_FDS before and" \
  "$(sim_descriptors) after"
