#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# One output folder, one run. Two copies of the program under two paths (a
# hard link or a second installation) on the same folders: the second is
# refused exactly like a second copy ("Program Already Running", nothing
# touched) or, with LOCK_WAIT, waits for the first to end; the list is
# exact either way. Without XDG_RUNTIME_DIR the instance lock lives in the
# user's own folder in /tmp, so another local user holding the lock file of
# the shared /tmp changes nothing.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${E2E_LIB:-$0}")/queries_common.sh"
source "$(dirname "${E2E_LIB:-$0}")/paging_common.sh"
q_start
v2_sim --data-size 5000 --page-size 100

params="$Q_PARAMS_HEAD,S,in,out,$E2E_PASSWORD,L2,E"
list=out/tamugfc_listadocbtes.csv
run_vezorad "$params"
assert_eq 2500 "$(lines_starting "$list" 1,)" "entries of the reference run"
cp "$list" "$WORK/whole.csv"
assert_absent out/tamuerro.txt

# The same program under a second path.
mkdir -p "$WORK/second"
ln "$VEZORAD_BIN" "$WORK/second/vezorad" 2>/dev/null || cp "$VEZORAD_BIN" "$WORK/second/vezorad"
SECOND_BIN=$WORK/second/vezorad

# wsfecred_requests: how many WSFECRED requests the simulator has logged.
wsfecred_requests() { jq -c 'select(.service == "wsfecred")' "$WORK/sim.jsonl" | wc -l | tr -d ' '; }

# overlapping_runs WAIT: the first copy starts, its first page answered
# after 8 s; once that request has reached the simulator, the second copy
# starts with LOCK_WAIT=WAIT. Leaves a.err, b.err.
overlapping_runs() {
  local before a
  before=$(wsfecred_requests)
  sim_control "fault=slow:8"
  (cd "$WORK" && timeout 120 "$VEZORAD_BIN" "$params" </dev/null >a.out 2>a.err) &
  a=$!
  local i
  for ((i = 0; i < 200; i++)); do
    (($(wsfecred_requests) > before)) && break
    sleep 0.05
  done
  (($(wsfecred_requests) > before)) || fail "the first copy never reached the service"
  (cd "$WORK" && VEZORAD_LOCK_WAIT=$1 timeout 120 "$SECOND_BIN" "$params" </dev/null >b.out 2>b.err)
  B_RC=$?
  wait "$a"
  A_RC=$?
}

# 1. No wait: the second copy is refused and touches nothing.
overlapping_runs 0
assert_eq 0 "$A_RC" "exit status of the first copy"
assert_eq 0 "$B_RC" "exit status of the refused copy"
grep -q 'Program Already Running' "$WORK/b.err" || fail "the second copy under another path was not refused"
cmp -s "$WORK/whole.csv" "$list" || fail "the list of the first copy is not exact"
assert_eq 2500 "$(lines_starting "$list" 1,)" "entries after the refused copy"
assert_absent out/tamuerro.txt

# 2. With LOCK_WAIT: the second copy waits for the first, then runs; its
# pages all come after the first copy's.
log_before=$(wsfecred_requests)
overlapping_runs 60
assert_eq 0 "$A_RC" "exit status of the first copy (waited for)"
assert_eq 0 "$B_RC" "exit status of the waiting copy"
grep -q 'Program Already Running' "$WORK/b.err" && fail "the waiting copy was refused"
cmp -s "$WORK/whole.csv" "$list" || fail "the list after the waiting copy is not exact"
assert_absent out/tamuerro.txt
order=$(jq -r 'select(.service == "wsfecred") | .connection' "$WORK/sim.jsonl" | tail -n +"$((log_before + 1))" |
  uniq | wc -l | tr -d ' ')
assert_eq 2 "$order" "connections in turn (the first copy's 25 pages, then the second's)"

# 3. Without XDG_RUNTIME_DIR, another local user holding the old lock file
# in the shared /tmp (what stopped every run before) has no effect.
if [[ $(id -u) -ne 0 ]] || ! command -v setpriv >/dev/null; then
  echo "SKIPPED: another user's lock needs root and setpriv to act as another user"
else
  real_bin=$(readlink -f "$VEZORAD_BIN")
  shared=/tmp/vezorad-${real_bin//\//_}
  timeout 60 setpriv --reuid=54321 --regid=54321 --clear-groups flock -s "$shared" sleep 60 &
  holder=$!
  for ((i = 0; i < 100; i++)); do
    [[ -e $shared ]] && ! flock -n -x "$shared" true && break
    sleep 0.05
  done
  flock -n -x "$shared" true && fail "the other user holds no lock on $shared"
  rm -f "$list"
  runtime=$XDG_RUNTIME_DIR
  unset XDG_RUNTIME_DIR
  run_vezorad "$params"
  export XDG_RUNTIME_DIR=$runtime
  grep -q 'Program Already Running' "$WORK/stderr" && fail "another user's lock in /tmp stopped the run"
  cmp -s "$WORK/whole.csv" "$list" || fail "the list of the run beside another user's lock is not exact"
  own=/tmp/vezorad-$(id -u)
  assert_eq "700 $(id -u) directory" "$(stat -c '%a %u %F' "$own")" "the user's own lock folder"
  [[ -f $own/vezorad-${real_bin//\//_} ]] || fail "no instance lock file in $own"
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null || true
fi
