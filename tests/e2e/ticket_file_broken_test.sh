# SPDX-License-Identifier: Apache-2.0
# A ticket file that is empty, not a ticket, cut short, or holds a ticket
# with an empty token or sign is moved aside (to ".rejected") and a new
# ticket is asked for in the same run: the run gets its result without a
# question, and the file then holds a whole ticket.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check

run_vezorad "$M"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the first run"
[[ -s $TICKET ]] || { fail "no ticket from the first run"; exit 1; }
cp "$TICKET" ticket.good

# name | how the file is made from a whole ticket
CASES=(
  "empty file|: >\"\$TICKET\""
  "not a ticket|printf '<html><body>503 Service Unavailable</body></html>' >\"\$TICKET\""
  "long page, not a ticket|printf '<html>%03000d</html>' 0 >\"\$TICKET\""
  "cut short|head -c 900 ticket.good >\"\$TICKET\""
  "cut after the token|head -c \$((\$(grep -bo '</token>' ticket.good | cut -d: -f1) + 8)) ticket.good >\"\$TICKET\""
  "empty token|sed 's#<token>[^<]*</token>#<token></token>#' ticket.good >\"\$TICKET\""
  "empty sign|sed 's#<sign>[^<]*</sign>#<sign>  </sign>#' ticket.good >\"\$TICKET\""
)
REQUESTS=1
for c in "${CASES[@]}"; do
  IFS='|' read -r name how <<<"$c"
  rm -f "$TICKET.rejected" "$VEZORAD_BOX_LOG" tamuerro.txt tamucae.csv
  eval "$how"
  cp "$TICKET" broken
  run_vezorad "$M"
  REQUESTS=$((REQUESTS + 1))
  assert_eq 0 "$RC" "exit status ($name)"
  assert_eq 0 "$(box_count)" "boxes ($name)"
  assert_absent tamuerro.txt
  [[ -s tamucae.csv ]] || fail "no result ($name)"
  assert_eq "$REQUESTS" "$(sim_requests LoginCms)" "WSAA requests ($name)"
  cmp -s broken "$TICKET.rejected" || fail "the broken file was not moved aside whole ($name)"
  [[ -n $(auth_ticket_value "$TICKET" token) && -n $(auth_ticket_value "$TICKET" sign) ]] ||
    fail "no whole ticket after the run ($name)"
  assert_eq 600 "$(auth_mode "$TICKET")" "mode of the new ticket ($name)"
done
