#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# UI=none, a run with nobody at the screen: no box waits and standard input is
# never read. Every box goes to standard error exactly as the console writes
# it ("[<kind>] <title>", the text, an empty line) and to the box log; a
# question is answered No without a prompt; the MG form is cancelled.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out
export VEZORAD_UI=none

# run_none PARAMS INPUT: like run_vezorad, with a shorter guard against a run
# that waits.
run_none() {
  (cd "$WORK" && timeout 30 "$VEZORAD_BIN" "$1" <"$2" >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  [[ $RC -eq 124 ]] && fail "vezorad waited: no end within 30 s"
  return 0
}

# The console records of every box and form of the box log, in order.
records_of_box_log() {
  jq -j 'if .kind == "form" then "[form] " + .title + "\n\n"
         else (.text | gsub("\r\n"; "\n")) as $t
           | "[" + .kind + "] " + .title + "\n" + $t
             + (if ($t | endswith("\n")) then "" else "\n" end) + "\n"
         end' "$VEZORAD_BOX_LOG"
}

check_stderr_is_the_box_records() {  # WHAT
  records_of_box_log >"$WORK/expected.stderr"
  cmp -s "$WORK/expected.stderr" "$WORK/stderr" ||
    fail "$1: standard error is not the records of the boxes: $(od -c "$WORK/stderr" | head -20)"
  assert_eq "" "$(cat "$WORK/stdout")" "$1: standard output"
}

# ---- A question, with standard input open and silent: the debug
# confirmation is answered No at once and the run ends with its line, the
# previous run's result gone.
mkfifo "$WORK/never"
exec 3<>"$WORK/never"  # a writer that never writes: reading would wait
printf 'old\r\n' >tamucae.csv
DEBUG=SI run_none ",,," "$WORK/never"
exec 3>&-
assert_eq 0 "$RC" "exit status of the debug run"
assert_eq 3 "$(box_count)" "boxes of the debug run"
assert_eq plain "$(box_field 1 kind)" "first box"
assert_eq '{"kind":"plain","title":"","text":"MODO DEBUG","answer":null}' "$(sed -n 2p "$VEZORAD_BOX_LOG")" \
  "debug box"
confirmation='MODO                : \r\nCERTIFICADO         : certif.pfx\r\nMODO SILENCIOSO     : S\r\nPATH ENTRADA        : \r\nPATH SALIDA         : \r\nPASSWORD CERTIF.    : \r\nCOMANDO             : A\r\n'
assert_eq "{\"kind\":\"question\",\"title\":\"DEBUG... ¿CONTINUA?\",\"text\":\"$confirmation\",\"answer\":false}" \
  "$(sed -n 3p "$VEZORAD_BOX_LOG")" "the question in the box log"
check_stderr_is_the_box_records "debug run"
# The question's own record, word for word, and no prompt anywhere.
printf '[question] DEBUG... ¿CONTINUA?\nMODO                : \nCERTIFICADO         : certif.pfx\nMODO SILENCIOSO     : S\nPATH ENTRADA        : \nPATH SALIDA         : \nPASSWORD CERTIF.    : \nCOMANDO             : A\n\n' \
  >"$WORK/question.record"
[[ $(tail -c "$(wc -c <"$WORK/question.record")" "$WORK/stderr") == "$(cat "$WORK/question.record")" ]] ||
  fail "the question's record on standard error: $(tail -c 300 "$WORK/stderr" | od -c | head)"
grep -qF '[S/N]' "$WORK/stderr" && fail "a question prompted"
assert_absent tamucae.csv
assert_file_bytes tamuerro.txt 'EJECUCION CANCELADA EN LA CONFIRMACION DE DEBUG\r\n'
rm -f tamuerro.txt "$VEZORAD_BOX_LOG"

# ---- MG: the form is cancelled although standard input holds a CUIT and a
# date; nothing is asked of the service.
printf '30222222223\n21/05/2024\n' >"$WORK/mg.in"
run_none ",,certif.pfx,S,in,out,$E2E_PASSWORD,MG" "$WORK/mg.in"
assert_eq 0 "$RC" "exit status of MG"
assert_file_bytes "$VEZORAD_BOX_LOG" '%s\n' '{"kind":"form","title":"CUIT sin separadores","answer":null}'
assert_file_bytes "$WORK/stderr" '[form] CUIT sin separadores\n\n'
assert_eq 0 "$(sim_requests LoginCms)" "WSAA requests of a cancelled MG"
assert_eq 0 "$(sim_requests FECredService)" "WSFECRED requests of a cancelled MG"
assert_absent out/tamucae.csv
assert_absent out/tamuerro.txt
rm -f "$VEZORAD_BOX_LOG"

# ---- M, interactive: the result boxes are written, not shown, and the run
# leaves its line as any other run does.
run_none ",,certif.pfx,N,in,out,$E2E_PASSWORD,M,30222222223,20240521" "$WORK/mg.in"
assert_eq 0 "$RC" "exit status of M"
assert_eq 1 "$(sim_requests FECredService)" "WSFECRED requests of M"
grep -qE $'^20000000001,30222222223,[SN],[0-9.]*,20240521\r$' out/tamucae.csv ||
  fail "M line: $(od -c out/tamucae.csv | head -3)"
assert_eq 2 "$(box_count)" "result boxes of M"
assert_eq warning "$(box_field 1 kind)" "first result box"
assert_eq plain "$(box_field 2 kind)" "second result box"
check_stderr_is_the_box_records "M"
head -n 1 "$WORK/stderr" | grep -qx '\[warning\] VEZORAD 1.2' || fail "M: first record $(head -n 1 "$WORK/stderr")"
assert_absent out/tamuerro.txt
