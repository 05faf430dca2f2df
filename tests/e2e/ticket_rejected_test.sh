# SPDX-License-Identifier: Apache-2.0
# A ticket that WSFECRED rejects (expired token, sign not matching the
# token) is reported as every fault is and moved aside, so the next run asks
# WSAA for a new one instead of sending the same ticket again; a fault that
# says nothing of the ticket leaves it in place.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check

run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the first run"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the first run"
TOKEN=$(auth_ticket_value "$TICKET" token)

# ---- the service says the token has expired.
cp "$TICKET" ticket.before
sim_control "file=$SAMPLES_DIR/fault.tokenVencido.xml status=500"
run_vezorad "$M"
assert_file_bytes tamuerro.txt 'ns3: Receiver - [wscommon_002] Token vencido Fecha y Hora de Vencimiento del Token Enviado: 20-05-2024 21:14:03 - Fecha y Hora Actual del Servidor: 21-05-2024 08:02:11\r\n'
assert_absent "$TICKET"
cmp -s ticket.before "$TICKET.rejected" || fail "the rejected ticket was not kept aside"
assert_eq 600 "$(auth_mode "$TICKET.rejected")" "mode of the rejected ticket"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the rejected run"

# ---- the next run asks for a new ticket and uses it.
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes after the expired token"
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests after the expired token"
assert_absent tamuerro.txt
[[ -s tamucae.csv ]] || fail "no result after the expired token"
NEW_TOKEN=$(auth_ticket_value "$TICKET" token)
[[ -n $NEW_TOKEN && $NEW_TOKEN != "$TOKEN" ]] || fail "no new ticket after the expired token"

# ---- a sign that does not match the token: the simulator's own refusal.
sed -i "s#<sign>[^<]*</sign>#<sign>$(printf 'A%.0s' {1..172})</sign>#" "$TICKET"
cp "$TICKET" ticket.before
run_vezorad "$M"
assert_file_bytes tamuerro.txt 'ns3: Receiver - [wscommon_007] La firma no corresponde al token enviado.\r\n'
assert_absent "$TICKET"
cmp -s ticket.before "$TICKET.rejected" || fail "the ticket with the wrong sign was not kept aside"
run_vezorad "$M"
assert_eq 3 "$(sim_requests LoginCms)" "WSAA requests after the wrong sign"
assert_absent tamuerro.txt
[[ -s tamucae.csv ]] || fail "no result after the wrong sign"

# ---- an internal error of the service says nothing of the ticket: it stays.
cp "$TICKET" ticket.before
sim_control "fault=500"
run_vezorad "$M"
assert_file_bytes tamuerro.txt 'ns3: Receiver - [wscommon_999] Error interno del servicio. Reintente m\341s tarde.\r\n'
cmp -s ticket.before "$TICKET" || fail "an internal error moved the ticket"
run_vezorad "$M"
assert_eq 3 "$(sim_requests LoginCms)" "WSAA requests after the internal error"
assert_absent tamuerro.txt
assert_eq 0 "$(box_count)" "boxes of the whole test"
