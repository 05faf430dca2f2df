# SPDX-License-Identifier: Apache-2.0
# A cached ticket whose expiration time is a run of digits longer than any
# time (more than a 64-bit whole number holds) names no time the run can
# compare: it counts as long past, so the run asks WSAA for a new ticket and
# uses that one, instead of keeping the cached ticket forever. (The fuzz
# targets found the number read from such digits out of range.)
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check

run_vezorad "$M"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the first run"
TOKEN=$(auth_ticket_value "$TICKET" token)
[[ -n $TOKEN ]] || fail "no ticket after the first run"

for digits in 99999999999999999999 2024052107584011855512345; do
  before=$(sim_requests LoginCms)
  auth_set_expiration "$TICKET" "$digits"
  rm -f tamucae.csv "$VEZORAD_BOX_LOG"
  run_vezorad "$M"
  assert_eq $((before + 1)) "$(sim_requests LoginCms)" "$digits: WSAA requests"
  assert_eq 0 "$(box_count)" "$digits: boxes"
  assert_absent tamuerro.txt
  [[ -s tamucae.csv ]] || fail "$digits: no result"
  EXPIRATION=$(auth_ticket_value "$TICKET" expirationTime)
  [[ $EXPIRATION == 20[0-9][0-9]-[01][0-9]-[0-3][0-9]T* ]] ||
    fail "$digits: the ticket file was not replaced by a new ticket ($EXPIRATION)"
done
