# SPDX-License-Identifier: Apache-2.0
# WSAA refuses a renewal while it still holds a valid ticket for the
# certificate (coe.alreadyAuthenticated): the run goes on with the cached
# ticket as long as it has not really expired, whatever the machine's zone,
# and reports the refusal only once the cached ticket is past its time.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
command -v faketime >/dev/null || { fail "faketime is required (Debian package faketime)"; exit 1; }
# The replay check is on: a second login within ten minutes is refused.
auth_setup
ZONE=America/Argentina/Buenos_Aires
NOW=$(auth_fake_hour "$ZONE")   # hh:30:00, the clock of every run below
DAY=${NOW% *}
HOUR=${NOW:11:2}
START=$(TZ=$ZONE date -d "$NOW" +%s)

auth_use_clock "$ZONE" "$NOW"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the first run"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the first run"
TOKEN=$(auth_ticket_value "$TICKET" token)
[[ -n $TOKEN ]] || fail "no ticket after the first run"

# ---- five minutes left: the renewal is refused and the cached ticket serves.
auth_set_expiration "$TICKET" "${DAY}T$HOUR:35:00.000-03:00"
cp "$TICKET" ticket.before
run_vezorad "$M"
assert_eq 0 "$RC" "exit status with the cached ticket"
assert_eq 0 "$(box_count)" "boxes with the cached ticket"
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests with the cached ticket"
assert_eq 2 "$(sim_requests FECredService)" "queries with the cached ticket"
assert_eq /ws/services/LoginCms "$(sed -n 3p sim.jsonl | jq -r .path)" "the request before the query"
sim_request_body 4 | grep -qF "<token>$TOKEN</token>" || fail "the query did not use the cached token"
cmp -s ticket.before "$TICKET" || fail "the refused renewal changed the ticket file"
assert_absent tamuerro.txt
[[ -s tamucae.csv ]] || fail "no result with the cached ticket"

# ---- the same instant on a machine in Tokyo.
auth_use_clock Asia/Tokyo "$(TZ=Asia/Tokyo date -d "@$START" '+%Y-%m-%d %H:%M:%S')"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes with the cached ticket in Tokyo"
assert_eq 3 "$(sim_requests LoginCms)" "WSAA requests with the cached ticket in Tokyo"
assert_eq 3 "$(sim_requests FECredService)" "queries with the cached ticket in Tokyo"
sim_request_body 6 | grep -qF "<token>$TOKEN</token>" || fail "Tokyo did not use the cached token"
assert_absent tamuerro.txt

# ---- expired a minute ago: the refusal is the run's failure.
auth_use_clock "$ZONE" "$NOW"
auth_set_expiration "$TICKET" "${DAY}T$HOUR:29:00.000-03:00"
run_vezorad "$M"
assert_eq 4 "$(sim_requests LoginCms)" "WSAA requests with an expired ticket"
assert_eq 3 "$(sim_requests FECredService)" "queries with an expired ticket"
assert_eq question "$(box_field 1 kind)" "first box with an expired ticket"
assert_eq warning "$(box_field 2 kind)" "second box with an expired ticket"
assert_eq 2 "$(box_count)" "boxes with an expired ticket"
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - ns1:coe.alreadyAuthenticated - El CEE ya posee un TA valido para el acceso al WSN solicitado\r\n'
assert_eq "${DAY}T$HOUR:29:00.000-03:00" "$(auth_ticket_value "$TICKET" expirationTime)" "the expired ticket stays"
