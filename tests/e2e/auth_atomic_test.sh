# SPDX-License-Identifier: Apache-2.0
# A run killed while it writes the ticket never leaves a partial ticket file:
# the old ticket stays whole, or there is none. The kill is placed exactly
# with strace's fault injection: at the write of the ticket's bytes, and at
# the moment the new ticket takes the old one's name.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
command -v strace >/dev/null || { fail "strace is required (Debian package strace)"; exit 1; }
command -v faketime >/dev/null || { fail "faketime is required (Debian package faketime)"; exit 1; }
auth_setup --no-replay-check
ZONE=America/Argentina/Buenos_Aires
NOW=$(auth_fake_hour "$ZONE")
DAY=${NOW% *}
HOUR=${NOW:11:2}

# Runs vezorad on the fixed clock under strace; extra strace options first.
traced_run() {
  (cd "$WORK" && TZ=$ZONE timeout 120 faketime "$NOW" strace -o "$WORK/trace" -y \
    -e trace=write,rename,renameat,renameat2 "$@" "$AUTH_REAL_BIN" "$M" \
    </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
}

# Number of the write call (among the program's own) that writes the ticket.
ticket_write_number() {
  grep -E '^(write|rename|renameat|renameat2)\(' trace | grep '^write(' |
    grep -n "tamugfc_${E2E_CUIT}_test" | head -n 1 | cut -d: -f1
}

# A valid ticket, then made to need renewal (five minutes left on the clock).
auth_use_clock "$ZONE" "$NOW"
run_vezorad "$M"
auth_real_clock
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the first run"
auth_set_expiration "$TICKET" "${DAY}T$HOUR:35:00.000-03:00"
cp "$TICKET" ticket.old

# Find the write of the renewed ticket in an untouched run, then put the
# ticket back and repeat the run with a kill at that very call.
traced_run
N=$(ticket_write_number)
[[ -n $N ]] || { fail "no write of the ticket seen in the trace"; exit 1; }
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests of the traced renewal"

for point in write rename; do
  cp ticket.old "$TICKET"
  chmod 600 "$TICKET"
  if [[ $point == write ]]; then
    traced_run -e "inject=write:signal=SIGKILL:when=$N"
  else
    traced_run -e "inject=rename,renameat,renameat2:signal=SIGKILL"
  fi
  assert_eq "+++ killed by SIGKILL +++" "$(tail -n 1 trace)" "end of the run killed at the $point"
  grep -q "tamugfc_${E2E_CUIT}_test" <(tail -n 2 trace) || fail "the run was not killed at the ticket's $point"
  cmp -s ticket.old "$TICKET" || fail "the run killed at the $point changed the ticket file"
done
assert_eq 4 "$(sim_requests LoginCms)" "WSAA requests of the killed runs"

# A run killed while writing the first ticket leaves no ticket at all.
rm -f "$TICKET"
traced_run -e "inject=write:signal=SIGKILL:when=$N"
assert_eq "+++ killed by SIGKILL +++" "$(tail -n 1 trace)" "end of the fresh run killed at the write"
grep -q "tamugfc_${E2E_CUIT}_test" <(tail -n 2 trace) || fail "the fresh run was not killed at the ticket's write"
assert_absent "$TICKET"

# The next run is not misled by anything the killed ones left behind.
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes after the killed runs"
[[ -s tamucae.csv ]] || fail "no result after the killed runs"
(($(stat -c %s "$TICKET") >= 1200)) || fail "the ticket after the killed runs is short"
