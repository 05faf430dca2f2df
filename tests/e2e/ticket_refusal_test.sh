# SPDX-License-Identifier: Apache-2.0
# A refusal of WSAA never takes the place of a ticket: it is shown and
# reported in the run that got it, and the next run simply asks again,
# without a question that an unattended installation cannot answer.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check
TITLE="VEZORAD 1.2"
RETRY=$'\r\n\r\n'"$(auth_utf8 $'\xbf')Desea Reintentar?"
FAULT_LINE='PROBLEMAS CON EL TICKET DE ACCESO - ns1:xml.generationTime.invalid - generationTime posee formato o dato inv\341lido (ej: en el futuro o m\341s de 24 horas de antig\374edad)\r\n'
# The question shows the refusal as the exchange leaves it.
ANSWER=$(sed 's/></>\r\n</g' "$SAMPLES_DIR/loginCms.fault.generationTime.xml")

# ---- first run of a fresh folder: WSAA refuses; nobody answers the question.
sim_control "target=wsaa file=$SAMPLES_DIR/loginCms.fault.generationTime.xml status=500"
run_vezorad "$M"
assert_eq 1 "$(sim_requests LoginCms)" "WSAA requests of the refused run"
assert_eq 0 "$(sim_requests FECredService)" "queries of the refused run"
assert_eq question "$(box_field 1 kind)" "kind of the first box"
text=$(box_field 1 text; echo x)
assert_eq "TICKET DE ACCESO INCORRECTO"$'\r\n'"$ANSWER$RETRY" "${text%x}" "the question"
assert_eq false "$(box_field 1 answer)" "answer to the question"
assert_file_bytes tamuerro.txt "$FAULT_LINE"
assert_absent "$TICKET"

# ---- the next run asks WSAA again: a ticket, the query, no box.
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the run after the refusal"
assert_eq 2 "$(sim_requests LoginCms)" "WSAA requests after the refusal"
assert_eq 1 "$(sim_requests FECredService)" "queries after the refusal"
assert_absent tamuerro.txt
[[ -s tamucae.csv ]] || fail "no result after the refusal"
[[ -n $(auth_ticket_value "$TICKET" token) ]] || fail "no ticket after the refusal"

# ---- a renewal that WSAA refuses leaves the cached ticket as it was.
auth_set_expiration "$TICKET" "2000-01-01T00:00:00.000-03:00"
cp "$TICKET" ticket.before
sim_control "target=wsaa file=$SAMPLES_DIR/loginCms.fault.generationTime.xml status=500"
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M"
assert_eq 3 "$(sim_requests LoginCms)" "WSAA requests of the refused renewal"
assert_eq 1 "$(sim_requests FECredService)" "queries of the refused renewal"
assert_eq question "$(box_field 1 kind)" "kind of the first box of the refused renewal"
assert_file_bytes tamuerro.txt "$FAULT_LINE"
cmp -s ticket.before "$TICKET" || fail "the refused renewal changed the ticket file"

# ---- and the run after it renews without a word.
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the renewal after the refusal"
assert_eq 4 "$(sim_requests LoginCms)" "WSAA requests of the renewal after the refusal"
assert_eq 2 "$(sim_requests FECredService)" "queries of the renewal after the refusal"
assert_absent tamuerro.txt
[[ $(auth_ticket_value "$TICKET" expirationTime) != 2000-* ]] || fail "the expired ticket was kept"
