#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# No failing run without a line in the error file: a code that selects no
# query, an input or output folder that does not exist (stopped before any
# request), and an unexpected failure of a send (untrusted certificate,
# refused connection, at WSFECRED and at WSAA), whose line names the failure
# and the host.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out

M_VALUES="M,30222222223,20240521"
# The ticket comes from the simulator once; every later run reuses it.
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
assert_eq 0 "$RC" "exit status of the reference run"
[[ -f out/tamucae.csv ]] || fail "the reference run wrote no result line"
requests=$(wc -l <"$WORK/sim.jsonl")

# A previous run's files, to see that each run below cleaned up first.
previous_run() {
  printf 'old\r\n' >out/tamucae.csv
  printf 'old error\r\n' >out/tamuerro.txt
  rm -f "$VEZORAD_BOX_LOG"
}

# ---- Codes that select no query: the line, no box, no request.
check_code() {  # POSITION-8 LINE
  previous_run
  run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$1"
  assert_eq 0 "$RC" "exit status of code [$1]"
  assert_file_bytes out/tamuerro.txt '%s\r\n' "$2"
  assert_absent out/tamucae.csv
  assert_eq 0 "$(box_count)" "boxes of code [$1]"
  assert_eq "" "$(cat "$WORK/stderr")" "console of code [$1]"
}
check_code "" "TRANSACCION DESCONOCIDA: "
check_code "A" "TRANSACCION DESCONOCIDA: A"
check_code "zz,1,2" "TRANSACCION DESCONOCIDA: zz"
check_code "L 3" "TRANSACCION DESCONOCIDA: L3"
# Four empty positions: the working folder and the default code.
run_vezorad ",,,"
assert_file_bytes tamuerro.txt '%s\r\n' "TRANSACCION DESCONOCIDA: "
rm -f tamuerro.txt

# ---- A folder that does not exist: the stop box, no request, and the line
# wherever the error file can be written.
previous_run
run_vezorad ",,certif.pfx,S,nothere,out,$E2E_PASSWORD,$M_VALUES"
assert_eq 0 "$RC" "exit status without the input folder"
assert_file_bytes "$VEZORAD_BOX_LOG" '%s\n' \
  '{"kind":"stop","title":"VEZORAD 1.2","text":"NO EXISTE LA CARPETA nothere/","answer":null}'
assert_file_bytes "$WORK/stderr" '[stop] VEZORAD 1.2\nNO EXISTE LA CARPETA nothere/\n\n'
assert_file_bytes out/tamuerro.txt 'NO EXISTE LA CARPETA nothere/\r\n'
assert_absent out/tamucae.csv
assert_absent nothere

previous_run
run_vezorad ",,certif.pfx,S,in,$WORK/gone/out,$E2E_PASSWORD,$M_VALUES"
assert_eq 0 "$RC" "exit status without the output folder"
assert_file_bytes "$VEZORAD_BOX_LOG" '%s\n' \
  "{\"kind\":\"stop\",\"title\":\"VEZORAD 1.2\",\"text\":\"NO EXISTE LA CARPETA $WORK/gone/out/\",\"answer\":null}"
assert_absent "$WORK/gone"
assert_absent tamuerro.txt
assert_file_bytes out/tamuerro.txt 'old error\r\n'   # another folder's file is not touched
assert_eq "$requests" "$(wc -l <"$WORK/sim.jsonl")" "requests of the runs above"

# ---- Unexpected failures: the line before the report. The description is
# the one of the "Program Error" box; the host is the one posted to.
check_unexpected() {  # WHAT HOST FRAGMENT
  local what=$1 host=$2 fragment=$3 n text description
  assert_eq 0 "$RC" "exit status ($what)"
  n=$(box_count)
  assert_eq "Program Error" "$(box_field "$n" title)" "last box title ($what)"
  text=$(box_field "$n" text)
  description=$(sed -n 's/^Description: \(.*\)\r$/\1/p' <<<"$text")
  [[ $description == *"$fragment"* ]] || fail "$what: description [$description]"
  assert_file_bytes out/tamuerro.txt '%s\r\n' "ERROR INESPERADO - $description - $host"
  assert_absent out/tamucae.csv
  rm -f ErrorLog.htm
}

sim_host=$VEZORAD_WSFECRED_HOST_TEST
previous_run
VEZORAD_CA_FILE=$WORK/pki/unknown-ca.pem run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
check_unexpected "untrusted certificate" "$sim_host" "certificate"

# The simulator stops: its port refuses the connection.
sim_stop
previous_run
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
check_unexpected "refused by WSFECRED" "$sim_host" "onnect"

# Without a ticket, the WSAA host is the one that refuses.
rm -f "out/tamugfc_${E2E_CUIT}_test.tkt"
previous_run
VEZORAD_WSAA_HOST_TEST=127.0.0.1:1 run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
check_unexpected "refused by WSAA" "127.0.0.1:1" "onnect"
