# SPDX-License-Identifier: Apache-2.0
# The error file's ticket line keeps one whole cause, and never a
# credential, whatever WSAA answers or the ticket file holds:
# - a refusal with an empty fault text gives only its fault code (no
#   dangling " - "), one naming neither gives "TICKET DE ACCESO INCORRECTO",
#   whether the answer is short or long;
# - a fault code whose start tag never closes before the next tag is no
#   fault code, so the token standing after it never becomes the cause;
# - a fault text that never ends shows the credentials after it masked;
# - a ticket file holding such texts is moved aside, shown nowhere, and a
#   new ticket asked for.
# Inputs of these kinds came from the fuzz targets (tests/fuzz).
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check

# A WSAA fault as the service writes it, with the code and text given and
# PAD blanks before its end (an answer of 1,200 bytes or more is judged as
# a ticket that carries a fault).
fault() {
  local code=$1 text=$2 pad=${3:-0}
  printf '%s' '<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body><soapenv:Fault>'
  printf '<faultcode xmlns:ns1="http://xml.apache.org/axis/">%s</faultcode><faultstring>%s</faultstring>' "$code" "$text"
  printf '%*s' "$pad" ''
  printf '%s' '<detail/></soapenv:Fault></soapenv:Body></soapenv:Envelope>'
}

cases=(
  # name | fault code | fault text | padding | cause after the line's first words
  "short, code only|ns1:cms.bad||0|ns1:cms.bad"
  "short, blank text|ns1:cms.bad|   |0|ns1:cms.bad"
  "short, nothing|||0|TICKET DE ACCESO INCORRECTO"
  "long, code only|ns1:cms.bad||1300|ns1:cms.bad"
  "long, nothing|||1300|TICKET DE ACCESO INCORRECTO"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name code text pad cause <<<"$c"
  fault "$code" "$text" "$pad" >answer.xml
  rm -f tamuerro.txt "$VEZORAD_BOX_LOG"
  sim_control "target=wsaa file=$WORK/answer.xml status=500"
  run_vezorad "$M"
  assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - %s\r\n' "$cause"
  assert_eq warning "$(jq -rs '.[-1].kind' "$VEZORAD_BOX_LOG")" "$name: last box"
  assert_absent "$TICKET"
  assert_absent tamucae.csv
done

# A fault whose code's start tag runs into the token: the cause is the
# fault text alone, and the token is nowhere but in the answer.
SECRET=PD94bWwgdmVyc2lvbj0iMS4wIiBzZWNyZXQgdG9rZW4gZm9yIGEgdGVzdA==
printf '<faultcode a="x <token>%s</token></faultcode><faultstring>texto</faultstring>' \
  "$SECRET" >answer.xml
rm -f tamuerro.txt "$VEZORAD_BOX_LOG"
LOGINS=$(sim_requests LoginCms)
sim_control "target=wsaa file=$WORK/answer.xml status=500"
run_vezorad "$M"
assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - texto\r\n'
for f in tamuerro.txt "$VEZORAD_BOX_LOG" stdout stderr; do
  if grep -qF "$SECRET" "$f"; then fail "$f shows the token"; fi
done
assert_eq "$((LOGINS + 1))" "$(sim_requests LoginCms)" "requests to WSAA (the question is answered No)"
assert_absent "$TICKET"

# A fault text that never ends (a processing instruction without its "?>")
# reads on over the credentials after it: the cause shows them masked.
SIGN=jYoWAzni9ZHvA7ZYvB7QxNQmTe3Hc5TbDVXmT7p1JmQe1sYDjRWtY8PVQFaUmvJX0rcBz4q
hostile_fault() {
  printf '<?faultstring rechazado <token>%s</token><sign>%s</sign>' "$SECRET" "$SIGN"
  printf '%*s' 1200 ''
}
hostile_fault >answer.xml
rm -f tamuerro.txt "$VEZORAD_BOX_LOG"
sim_control "target=wsaa file=$WORK/answer.xml status=500"
run_vezorad "$M"
assert_contains tamuerro.txt '<token>********</token>'
assert_contains tamuerro.txt '<sign>********</sign>'
for f in tamuerro.txt "$VEZORAD_BOX_LOG" stdout stderr; do
  if grep -qF -e "$SECRET" -e "$SIGN" "$f"; then fail "$f shows a credential of the fault text"; fi
done
assert_absent "$TICKET"

# The same texts left in the ticket file (by a hand, an earlier version):
# no ticket, so the file is moved aside unread by any box or line, and the
# run asks WSAA for a new ticket at once.
for content in "$(printf '<faultcode a="x <token>%s</token></faultcode><faultstring>texto</faultstring>' "$SECRET")" \
               "$(hostile_fault)"; do
  printf '%s\x1A' "$content" >"$TICKET"
  rm -f tamuerro.txt "$VEZORAD_BOX_LOG" "$TICKET.rejected" tamucae.csv
  run_vezorad "$M"
  assert_absent tamuerro.txt
  [[ -s tamucae.csv ]] || fail "a ticket file holding a fault: no result with the new ticket"
  [[ -s $TICKET.rejected ]] || fail "a ticket file holding a fault was not moved aside"
  for f in "$VEZORAD_BOX_LOG" stdout stderr; do
    [[ -e $f ]] || continue
    if grep -qF -e "$SECRET" -e "$SIGN" "$f"; then fail "$f shows a credential of the ticket file"; fi
  done
  rm -f "$TICKET" "$TICKET.rejected"
done

# The next run, with WSAA answering again, gets its ticket and its result.
run_vezorad "$M"
[[ -s tamucae.csv ]] || fail "no result once WSAA answers"
[[ -s $TICKET ]] || fail "no ticket once WSAA answers"
