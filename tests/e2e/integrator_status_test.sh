#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The exit status of every class of failure (EXIT_STATUS=SI) and the status
# file each run leaves (STATUS_FILE): valid JSON that tells the run as the
# files and boxes tell it; without EXIT_STATUS every run still ends with 0.
# Each run's status file is printed, so the log shows them.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out
export VEZORAD_EXIT_STATUS=SI VEZORAD_STATUS_FILE=estado.json
M_VALUES="M,30222222223,20240521"

# Checks the status file against what the run left: its class and codes,
# the transaction, the error file's lines, the boxes of the box log, the
# result files and their line counts, the copies, and no password. The box
# log and the status file of the previous run are removed first by `fresh`.
fresh() {
  rm -f "$VEZORAD_BOX_LOG" out/estado.json out2/estado.json
}
check_status() {  # STATUS-FILE CLASS CODE EXIT TRANSACTION
  local file=$1
  echo "---- class $2: exit status $RC; $file:"
  cat "$file" 2>/dev/null || echo "(none)"
  assert_eq "$4" "$RC" "exit status of class $2"
  [[ -f $file ]] || { fail "no status file $file (class $2)"; return; }
  python3 - "$file" "$2" "$3" "$4" "$5" "$E2E_PASSWORD" "$VEZORAD_BOX_LOG" <<'PY' || fail "status file of class $2"
import json, os, sys
path, cls, code, exit_status, transaction, password, box_log = sys.argv[1:]
raw = open(path, "rb").read()
doc = json.loads(raw.decode("utf-8"))  # valid UTF-8 JSON, or the test fails
problems = []
def check(what, expected, actual):
    if expected != actual:
        problems.append(f"{what}: expected {expected!r}, got {actual!r}")
check("class", cls, doc["class"])
check("class_code", int(code), doc["class_code"])
check("exit_status", int(exit_status), doc["exit_status"])
check("outcome", "success" if cls == "ok" else "failure", doc["outcome"])
check("transaction", transaction, doc["transaction"])
check("program", "vezorad", doc["program"])
check("version", "1.2", doc["version"])
if password.encode() in raw:
    problems.append("the password is in the status file")
error_file = doc["error_file"]
lines = []
if os.path.exists(error_file):
    lines = open(error_file, "rb").read().decode("cp1252").split("\r\n")[:-1]
check("error lines", lines, doc["error_lines"])
boxes = []
if os.path.exists(box_log):
    boxes = [json.loads(l) for l in open(box_log, encoding="utf-8")]
check("boxes", [(b["kind"], b["title"], b.get("text", "")) for b in boxes],
      [(b["kind"], b["title"], b["text"]) for b in doc["boxes"]])
for r in doc["results"]:
    n = open(r["file"], "rb").read().count(b"\r\n")
    check("lines of " + r["file"], n, r["lines"])
for c in doc["copies"]:
    if not os.path.exists(c):
        problems.append("copy not there: " + c)
if doc["ticket_file"] is not None and os.path.exists(doc["ticket_file"]):
    text = open(doc["ticket_file"], encoding="utf-8", errors="replace").read()
    if "<expirationTime>" + doc["ticket_expiry"] + "</expirationTime>" not in text:
        problems.append("ticket_expiry is not the ticket's: " + str(doc["ticket_expiry"]))
for p in problems:
    print("status file:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
}

# ---- 0: success, with its result, copies and ticket.
fresh
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
check_status out/estado.json ok 0 0 M
assert_eq '[{"file":"out/tamucae.csv","lines":1}]' "$(jq -c .results out/estado.json)" "results"
assert_eq '["in/pedidogfc_20000000001.xml","in/respuestagfc_20000000001.xml"]' \
  "$(jq -c .copies out/estado.json)" "copies"
assert_eq '["30222222223","20240521"]' "$(jq -c .values out/estado.json)" "values"
[[ $(jq -r .ticket_expiry out/estado.json) == 20* ]] || fail "no ticket expiry"

# ---- 1: settings (a code that selects no query).
fresh
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,ZZ,1,2"
check_status out/estado.json settings 1 1 ZZ
assert_eq '["TRANSACCION DESCONOCIDA: ZZ"]' "$(jq -c .error_lines out/estado.json)" "settings line"

# ---- 2: certificate and ticket: a missing container, then a wrong password
# (a folder pair of its own, so nothing derived or cached helps).
fresh
run_vezorad ",,otro.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
check_status out/estado.json certificate 2 2 M
assert_eq '["FALTA ARCHIVO CERTIFICADO"]' "$(jq -c .error_lines out/estado.json)" "certificate line"
mkdir -p in2 out2
fresh
run_vezorad ",,certif.pfx,S,in2,out2,wrong-password,$M_VALUES"
check_status out2/estado.json certificate 2 2 M
[[ $(jq -r '.error_lines[0]' out2/estado.json) == "PROBLEMAS CON EL TICKET DE ACCESO - "* ]] ||
  fail "ticket line of the wrong password"
grep -q wrong-password out2/estado.json && fail "the wrong password is in the status file"

# ---- 4: the service's errors.
fresh
sim_script "$SAMPLES_DIR/consultarCtasCtes.erroresFormato.xml"
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,L1,E"
check_status out/estado.json service 4 4 L1
assert_eq '["Emisor","","","","",""]' "$(jq -c .values out/estado.json)" "L1 values"

# ---- 5: a file that cannot be deleted (the previous result is a folder).
# Its line is appended to the previous run's error file, which is not
# deleted yet; here there is none, so the file holds this run's lines only.
fresh
rm -f out/tamuerro.txt
mkdir -p out/tamucae.csv/x
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
check_status out/estado.json unwritable 5 5 M
rm -rf out/tamucae.csv

# ---- 6: another copy running: the second copy ends with 6 at once and
# writes no status file (it would be the running copy's); the running copy
# writes its own when it ends.
fresh
sim_control "fault=slow:4"
(cd "$WORK" && timeout 60 "$VEZORAD_BIN" ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES" \
  >stdout.first 2>stderr.first) &
first=$!
sleep 1.5   # the first copy holds the lock and waits for its slow answer
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
echo "---- class already_running: exit status $RC; out/estado.json:"
assert_eq 6 "$RC" "exit status of a second copy"
assert_absent out/estado.json
grep -qx "Program Already Running" stderr || fail "second copy's standard error: $(cat stderr)"
wait "$first"
assert_eq 0 $? "exit status of the first copy"
assert_eq ok "$(jq -r .class out/estado.json)" "the running copy's own status file"
rm -f stdout.first stderr.first

# ---- Without EXIT_STATUS every run ends with 0; the status file keeps the
# class and says the exit status was 0.
fresh
VEZORAD_EXIT_STATUS= run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,ZZ"
check_status out/estado.json settings 1 0 ZZ

# ---- 3: transport (the simulator is gone).
sim_stop
fresh
run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$M_VALUES"
check_status out/estado.json transport 3 3 M
rm -f ErrorLog.htm
[[ $(jq -r '.error_lines[0]' out/estado.json) == "ERROR INESPERADO - "* ]] || fail "transport line"
assert_eq "Program Error" "$(jq -r '.boxes[-1].title' out/estado.json)" "transport box"

# ---- A status file that cannot be written is said on standard error.
fresh
VEZORAD_STATUS_FILE=$WORK/nothere/estado.json run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,ZZ"
assert_eq 1 "$RC" "exit status with an unwritable status file"
assert_contains stderr "NO SE PUDO GRABAR $WORK/nothere/estado.json - "
