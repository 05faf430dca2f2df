# SPDX-License-Identifier: Apache-2.0
# Renewal on a fixed clock, and machines in other zones (UTC, UTC+9) that
# obtain and reuse tickets without a fault and without endless renewals.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
command -v faketime >/dev/null || { fail "faketime is required (Debian package faketime)"; exit 1; }
# A renewal asks while the old ticket is still valid.
auth_setup --no-replay-check
ZONE=America/Argentina/Buenos_Aires
NOW=$(auth_fake_hour "$ZONE")   # hh:30:00, the clock of every run below
DAY=${NOW% *}
HOUR=${NOW:11:2}

auth_use_clock "$ZONE" "$NOW"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the first run"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the first run"
REQUEST=$(auth_signed_request 1 | tr -d '\r')
GEN=$(sed -n 's:.*<generationTime>\(.*\)</generationTime>.*:\1:p' <<<"$REQUEST")
EXP=$(sed -n 's:.*<expirationTime>\(.*\)</expirationTime>.*:\1:p' <<<"$REQUEST")
# Both times carry the offset, one hour either side of the clock (which has
# run on by the moment the program reads it, so its seconds may differ).
[[ $GEN =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}-03:00$ ]] || fail "generation time '$GEN'"
[[ $EXP =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}-03:00$ ]] || fail "expiration time '$EXP'"
START=$(TZ=$ZONE date -d "$NOW" +%s)
GEN_S=$(date -d "$GEN" +%s)
assert_eq 7200 $(($(date -d "$EXP" +%s) - GEN_S)) "seconds from generation to expiration"
((GEN_S >= START - 3600 && GEN_S < START - 3600 + 60)) || fail "generation time '$GEN' is not an hour before $NOW"

# Eleven minutes left: the ticket is used (difference 1100000 > 1000000).
auth_set_expiration "$TICKET" "${DAY}T$HOUR:41:00.000-03:00"
TOKEN=$(auth_ticket_value "$TICKET" token)
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes with eleven minutes left"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests with eleven minutes left"
assert_eq "${DAY}T$HOUR:41:00.000-03:00" "$(auth_ticket_value "$TICKET" expirationTime)" "kept expiration"
sim_request_body 3 | grep -qF "<token>$TOKEN</token>" || fail "the cached token was not used"

# Five minutes left: renewed once, and the new ticket is used.
auth_set_expiration "$TICKET" "${DAY}T$HOUR:35:00.000-03:00"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes with five minutes left"
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests with five minutes left"
[[ $(auth_ticket_value "$TICKET" expirationTime) != "${DAY}T$HOUR:35:00.000-03:00" ]] ||
  fail "the ticket near expiry was not replaced"
NEW_TOKEN=$(auth_ticket_value "$TICKET" token)
[[ $NEW_TOKEN != "$TOKEN" ]] || fail "the renewal kept the old token"
sim_request_body 5 | grep -qF "<token>$NEW_TOKEN</token>" || fail "the query did not use the new token"
assert_eq 600 "$(auth_mode "$TICKET")" "renewed ticket file mode"

# ---- other zones: each gets one ticket and reuses it.
auth_real_clock
REQUESTS=$(sim_requests LoginCms)
for zone in UTC Asia/Tokyo; do
  out=out-${zone//\//-}/
  mkdir -p "$out"
  case $zone in UTC) offset=+00:00 ;; *) offset=+09:00 ;; esac
  auth_use_clock "$zone"
  for run in 1 2 3; do
    run_vezorad ",,certif.pfx,S,,$out,$E2E_PASSWORD,M,20111111112,20261213"
    assert_eq 0 "$RC" "$zone run $run exit status"
  done
  REQUESTS=$((REQUESTS + 1))
  assert_eq "$REQUESTS" "$(sim_requests LoginCms)" "WSAA requests after three runs in $zone"
  assert_eq 0 "$(box_count)" "boxes in $zone"
  assert_absent "${out}tamuerro.txt"
  [[ -s ${out}tamucae.csv ]] || fail "no result in $zone"
  N=$(wc -l <"$WORK/sim.jsonl")
  N=$((N - 3))  # the WSAA request precedes this zone's three queries
  auth_signed_request "$N" | grep -Eq "<generationTime>[0-9T:-]+\\$offset</generationTime>" ||
    fail "generation time in $zone without $offset"
done
