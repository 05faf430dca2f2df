# SPDX-License-Identifier: Apache-2.0
# A cached ticket is renewed by the time really left on it, zones included:
# less than ten minutes left is renewed also across an hour boundary, where
# the digits of the two times differ by far more (40 seconds before 21:00:20
# reads as 4080000), and an expiration written in another zone is the same
# instant. Eleven minutes left across the hour is used.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
command -v faketime >/dev/null || { fail "faketime is required (Debian package faketime)"; exit 1; }
auth_setup --no-replay-check
ZONE=America/Argentina/Buenos_Aires
# The first hh:59:40 from now on: less than an hour ahead of the simulator.
NOW_S=$(date +%s)
T=$((NOW_S - NOW_S % 3600 + 3580))
((T >= NOW_S)) || T=$((T + 3600))
NOW=$(TZ=$ZONE date -d "@$T" "+%Y-%m-%d %H:%M:%S")
at() {  # SECONDS-FROM-NOW ZONE: an expiration time written in that zone
  local s=$((T + $1))
  if [[ $2 == Z ]]; then
    TZ=UTC date -d "@$s" "+%Y-%m-%dT%H:%M:%S.000Z"
  else
    TZ=$2 date -d "@$s" "+%Y-%m-%dT%H:%M:%S.000%:z"
  fi
}

auth_use_clock "$ZONE" "$NOW"
run_vezorad "$M"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the first run"
[[ -s $TICKET ]] || { fail "no ticket from the first run"; exit 1; }

REQUESTS=1
# name | expiration | renewed (1) or used (0)
CASES=(
  "40 s left across the hour|$(at 40 "$ZONE")|1"
  "40 s left written in UTC|$(at 40 Z)|1"
  "9 min 50 s left written at UTC+9|$(at 590 Asia/Tokyo)|1"
  "11 min left across the hour|$(at 660 "$ZONE")|0"
  "11 min left written in UTC|$(at 660 Z)|0"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r name expiration renewed <<<"$c"
  auth_set_expiration "$TICKET" "$expiration"
  rm -f "$VEZORAD_BOX_LOG" tamuerro.txt
  run_vezorad "$M"
  REQUESTS=$((REQUESTS + renewed))
  assert_eq "$REQUESTS" "$(sim_requests LoginCms)" "WSAA requests ($name)"
  assert_eq 0 "$RC" "exit status ($name)"
  assert_absent tamuerro.txt
  if [[ $renewed == 1 ]]; then
    [[ $(auth_ticket_value "$TICKET" expirationTime) != "$expiration" ]] ||
      fail "the ticket was not replaced ($name)"
  else
    assert_eq "$expiration" "$(auth_ticket_value "$TICKET" expirationTime)" "kept ticket ($name)"
  fi
done
