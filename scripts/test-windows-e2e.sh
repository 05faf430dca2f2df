#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows program end to end, under wine, against the Linux simulator:
# the transactions T, M, L1, L2, CC, HC, HF, RM, OR and ST (without a
# certificate: WSFECRED's dummy and WSAA's WSDL by GET) and the writes AF, RF,
# CT and OT run first by the Linux program in one
# folder and then by vezorad.exe in another, with the console UI and the box
# log, and every file they leave is compared byte for byte; then a
# receiver's day (L2, AF, RN, RF, CT, HC, L1, a refused AF and an AF whose
# answer is dropped) by each program, its files compared.
#
# OpenSSL has no Windows build among Debian's packages, so vezorad.exe starts
# from the ticket the Linux program obtained (a copy of its ticket file): a
# run that wanted a new one would fail on the missing openssl.exe, which this
# test checks too. The request and answer copies hold the exchange's time
# and the ticket, and are compared after those are blanked.
#
# Needs the Linux build (vezorad and afip-sim: $LINUX_BUILD_DIR, else build)
# and scripts/build-windows.sh's build-win ($BUILD_DIR). Called by
# scripts/test-windows.sh with its wine prefix (VEZORAD_WINE_READY=1);
# alone, it starts a throw-away prefix of its own.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$root/build-win}" && pwd)"
linux_build="$(cd "${LINUX_BUILD_DIR:-$root/build}" && pwd)"
exe="$build/vezorad.exe"
for f in "$exe" "$linux_build/vezorad" "$linux_build/afip-sim"; do
  if [ ! -f "$f" ]; then
    echo "test-windows-e2e: $f missing; build Linux (build) and Windows (scripts/build-windows.sh) first" >&2
    exit 2
  fi
done

source "$root/scripts/wine-program.sh" test-windows-e2e

work="$(mktemp -d /tmp/vezorad-wine-e2e.XXXXXX)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  wine_end_prefix
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

if [ "${VEZORAD_WINE_READY:-}" != 1 ]; then
  unset DISPLAY
  wine_own_prefix "$(mktemp -d /tmp/vezorad-wine.XXXXXX)"
fi

eval "$(AFIP_SIM_BIN="$linux_build/afip-sim" "$root/tools/afip-sim/start-sim.sh" --dir "$work/sim")"
sim_pid="$AFIP_SIM_PID"
# Both programs reach it by name: wine's secure channel fails the handshake
# (12157) with a server named by its IP address, which Windows does not.
for name in $(compgen -e | grep '^VEZORAD_.*_HOST_' || true); do
  export "$name=localhost:${!name##*:}"
done
export VEZORAD_UI=console VEZORAD_BOX_LOG=boxes.jsonl
# The ticket and temporary files of both programs stay in the test's folder.
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"

failures=0
fail() {
  echo "test-windows-e2e: FAIL: $*" >&2
  failures=$((failures + 1))
}

pw=$AFIP_SIM_PASSWORD
cuit=$VEZORAD_CUIT
ticket="tamugfc_${cuit}_test.tkt"
# M's date is fixed, so both programs post the same request. The last run
# is interactive: MG's form is answered on standard input, and its boxes are
# console records on standard error.
transactions=(
  ",,certif.pfx,S,in,out,$pw,T"
  ",,certif.pfx,S,in,out,$pw,M,20111111112,20261201"
  ",,certif.pfx,S,in,out,$pw,L1,E"
  ",,certif.pfx,S,in,out,$pw,L2,E"
  "CC"
  "HC"
  "HF"
  "RM"
  ",,certif.pfx,S,in,out,$pw,OR,30222222223"
  ",,nocert.pfx,S,in,out,,ST"
  "AF"
  "RF"
  "CT"
  "OT"
  ",,certif.pfx,N,in,out,$pw,MG"
)
inputs=("" "" "" "" "" "" "" "" "" "" "" "" "" "" $'20111111112\n01/12/2026\n')
# The writes name the issuer's own first account, which the service refuses
# to the issuer (it is the buyer's to accept, reject or cancel) and leaves as
# it was, so both programs get the same answers; OT stops before any request
# with the first contract.

# Runs the transactions with one program (a command line, e.g. the Linux
# binary or wine and vezorad.exe) in the folder $1; each run's standard
# error and the files it leaves are kept in $1/.after/<n>/.
run_all() {
  local folder=$1
  shift
  local n=0 params account code
  for params in "${transactions[@]}"; do
    printf '%s' "${inputs[$n]}" >"$folder/.stdin"
    n=$((n + 1))
    # The first account as L1 lists it; nothing before L1 has run.
    account=$(head -n 1 "$folder/out/tamugfc_listadoctasctes.csv" 2>/dev/null | tr -d '\r' | cut -d, -f5-8 || true)
    code=$(head -n 1 "$folder/out/tamugfc_listadoctasctes.csv" 2>/dev/null | tr -d '\r' | cut -d, -f2 || true)
    case $params in
      # The first account's invoice, as L1 lists it.
      CC|HF|RM) params=",,certif.pfx,S,in,out,$pw,$params,$account" ;;
      # The first account by its code (position 13).
      HC) params=",,certif.pfx,S,in,out,$pw,HC,,,,,$code" ;;
      AF) params=",,certif.pfx,S,in,out,$pw,AF,$account,,100.50,PES,1" ;;
      RF)
        printf 'H,%s,\r\nM,1,Mercaderia no entregada,"Faltan 2 cajas, remito 4"\r\n' "$account" >"$folder/in/fecred_rf.csv"
        params=",,certif.pfx,S,in,out,$pw,RF,$account"
        ;;
      CT)
        printf 'H,,,,,%s\r\nF,1,Transferencia\r\n' "$code" >"$folder/in/fecred_ct.csv"
        params=",,certif.pfx,S,in,out,$pw,CT,,,,,$code,100.50"
        ;;
      OT) params=",,certif.pfx,S,in,out,$pw,OT,,,,,$code,SCA" ;;
    esac
    rm -f "$folder/out/tamuerro.txt"
    if ! (cd "$folder" && timeout 120 "$@" "$params" <"$folder/.stdin" >"$folder/.stdout.$n" 2>"$folder/.stderr.$n"); then
      fail "$folder: run $n ($params) ended abnormally"
    fi
    mkdir -p "$folder/.after/$n"
    (cd "$folder" && find . -path ./.after -prune -o -type f ! -name '.std*' -print |
       while read -r f; do mkdir -p "$folder/.after/$n/$(dirname "$f")"; cp "$f" "$folder/.after/$n/$f"; done)
  done
}

linux="$work/linux"
windows="$work/windows"
mkdir -p "$linux/in" "$linux/out" "$windows/in" "$windows/out"
cp "$AFIP_SIM_CERTIFICATE" "$linux/certif.pfx"
cp "$AFIP_SIM_CERTIFICATE" "$windows/certif.pfx"

echo "test-windows-e2e: the Linux program in $linux"
run_all "$linux" "$linux_build/vezorad"
wsaa_before=$(grep -c '"method":"POST","path":"/ws/services/LoginCms"' "$work/sim/requests.jsonl" || true)

# The Windows program starts from the Linux program's ticket (in the output
# folder) and derived certificate and key (in the input folder).
cp "$linux/out/$ticket" "$windows/out/$ticket"
cp "$linux"/in/*.crt "$linux"/in/*.key "$windows/in/"
echo "test-windows-e2e: the Windows program in $windows"
run_all "$windows" "$wine_program" "$exe"
wsaa_after=$(grep -c '"method":"POST","path":"/ws/services/LoginCms"' "$work/sim/requests.jsonl" || true)
[ "$wsaa_before" = "$wsaa_after" ] || fail "the Windows program asked WSAA for a ticket ($wsaa_before, then $wsaa_after requests)"

# Blanks what differs by nature between two runs of the same request: the
# exchange's time and the values of a ticket.
normalize() {
  sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?([-+][0-9]{2}:[0-9]{2})?/<time>/g' \
         -e 's#<(token|sign)>[^<]*</(token|sign)>#<\1/>#g' "$1"
}

compared=0
for n in $(seq 1 "${#transactions[@]}"); do
  for f in $(cd "$linux/.after/$n" && find . -type f | sort); do
    l="$linux/.after/$n/$f"
    w="$windows/.after/$n/$f"
    case "$f" in
      ./certif.pfx|./in/*.crt|./in/*.key|./out/"$ticket") continue ;;
    esac
    if [ ! -f "$w" ]; then
      fail "run $n: the Windows program left no $f"
      continue
    fi
    compared=$((compared + 1))
    case "$f" in
      ./out/*.csv|./out/tamuerro.txt|./boxes.jsonl)
        cmp -s "$l" "$w" || { fail "run $n: $f differs"; cmp "$l" "$w" | head -n 3 >&2 || true; } ;;
      *)
        cmp -s <(normalize "$l") <(normalize "$w") || { fail "run $n: $f differs beyond times and ticket"; diff <(normalize "$l") <(normalize "$w") | head -n 10 >&2 || true; } ;;
    esac
  done
  for f in $(cd "$windows/.after/$n" && find . -type f | sort); do
    [ -f "$linux/.after/$n/$f" ] || fail "run $n: the Windows program left $f, the Linux program did not"
  done
  cmp -s "$linux/.stderr.$n" "$windows/.stderr.$n" || { fail "run $n: standard error differs"; diff "$linux/.stderr.$n" "$windows/.stderr.$n" | head -n 10 >&2 || true; }
done
results=$(cd "$windows/out" && ls *.csv 2>/dev/null | wc -l)
echo "test-windows-e2e: $compared files compared after ${#transactions[@]} runs each, $results result files"
[ "$results" -ge 5 ] || fail "only $results result files"
grep -q '"kind":"form"' "$windows/boxes.jsonl" || fail "the MG run showed no form"

# Without a ticket the Windows program must sign with openssl, which is not
# there: the failure is reported, not lost.
rm -f "$windows/out"/*
(cd "$windows" && timeout 120 "$wine_program" "$exe" ",,certif.pfx,S,in,out,$pw,M,20111111112,20261201" </dev/null >/dev/null 2>&1) || true
if [ -f "$windows/out/tamuerro.txt" ]; then
  echo "test-windows-e2e: without a ticket and without openssl: $(tr -d '\r' <"$windows/out/tamuerro.txt" | head -n 1)"
else
  fail "without a ticket and without openssl, no error file"
fi

# The opt-in outcome: the exit status of a class of failure and the status
# file (valid JSON), the same as on Linux; --version on a redirected
# standard output, touching nothing.
status_of() {  # FOLDER PARAMS -> exit status; the status file in FOLDER/out
  local rc=0
  (cd "$1" && VEZORAD_EXIT_STATUS=SI VEZORAD_STATUS_FILE=estado.json \
     timeout 120 "$wine_program" "$exe" "$2" </dev/null >/dev/null 2>&1) || rc=$?
  echo "$rc"
}
check_class() {  # WHAT EXPECTED-STATUS ACTUAL-STATUS CLASS
  [ "$2" = "$3" ] || fail "$1: exit status $3, expected $2"
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1],encoding="utf-8")); sys.exit(d["class"]!=sys.argv[2] or d["class_code"]!=int(sys.argv[3]))' \
    "$windows/out/estado.json" "$4" "$2" || fail "$1: status file $(cat "$windows/out/estado.json" 2>/dev/null)"
  echo "test-windows-e2e: $1: exit status $3, class $(jq -r .class "$windows/out/estado.json" 2>/dev/null)"
}
check_class "without openssl" 2 "$(status_of "$windows" ",,certif.pfx,S,in,out,$pw,M,20111111112,20261201")" certificate
check_class "an unknown code" 1 "$(status_of "$windows" ",,certif.pfx,S,in,out,$pw,ZZ")" settings
cp "$linux/out/$ticket" "$windows/out/$ticket"
check_class "M with a ticket" 0 "$(status_of "$windows" ",,certif.pfx,S,in,out,$pw,M,20111111112,20261201")" ok
before=$(cd "$windows" && find . -printf '%p %s %T@\n' | sort)
version=$(cd "$windows" && VEZORAD_STATUS_FILE=estado.json timeout 60 "$wine_program" "$exe" --version 2>/dev/null) ||
  fail "--version ended with a status other than 0"
[ "$version" = "vezorad 1.2" ] || fail "--version printed [$version]"
[ "$before" = "$(cd "$windows" && find . -printf '%p %s %T@\n' | sort)" ] || fail "--version touched a file"

# --check --json on Windows: one JSON document, the same checks as on Linux;
# here openssl is missing, so its check is an ERROR and the status 1; the
# services answer (the simulator, through WinHTTP); and not a file changes.
before=$(cd "$windows" && find . -printf '%p %s %T@\n' | sort)
check_rc=0
(cd "$windows" && timeout 120 "$wine_program" "$exe" --check --json ",,certif.pfx,S,in,out,$pw" \
  </dev/null >"$work/check.json" 2>/dev/null) || check_rc=$?
if jq -e . "$work/check.json" >/dev/null 2>&1; then
  [ "$check_rc" = 1 ] || fail "--check without openssl ended with status $check_rc, not 1"
  [ "$(jq -r .result "$work/check.json")" = ERROR ] || fail "--check result $(jq -r .result "$work/check.json")"
  [ "$(jq -r '.checks[] | select(.name == "OPENSSL") | .level' "$work/check.json")" = ERROR ] ||
    fail "--check did not find openssl missing"
  for name in "WSAA WSDL" "WSFECRED DUMMY" "CARPETA DE SALIDA"; do
    [ "$(jq -r --arg n "$name" '.checks[] | select(.name == $n) | .level' "$work/check.json")" = OK ] ||
      fail "--check: $name is not OK: $(jq -c --arg n "$name" '.checks[] | select(.name == $n)' "$work/check.json")"
  done
  echo "test-windows-e2e: --check --json: $(jq '.checks | length' "$work/check.json") checks, result $(jq -r .result "$work/check.json"), status $check_rc"
else
  fail "--check --json printed no JSON document (status $check_rc)"
fi
[ "$before" = "$(cd "$windows" && find . -printf '%p %s %T@\n' | sort)" ] || fail "--check touched a file"

# A receiver's day, by each program on a simulator whose accounts start
# afresh (restarted for each, with notes waiting for the receiver): L2 of what
# waits, AF with a retention and a note confirmed, RN, RF, CT by the account
# code, HC, L1, a second AF answered 1108, and an AF whose answer is dropped
# after the service applied it (X). Every file compared, times blanked; the
# dropped exchange's own error line is the system's HTTP client's words.
restart_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  eval "$(AFIP_SIM_BIN="$linux_build/afip-sim" "$root/tools/afip-sim/start-sim.sh" --dir "$work/sim" \
    --pending-notes --data-size 20)"
  sim_pid="$AFIP_SIM_PID"
  for name in $(compgen -e | grep '^VEZORAD_.*_HOST_' || true); do
    export "$name=localhost:${!name##*:}"
  done
}
day_step() {  # FOLDER N PARAMS PROGRAM...: one run; its result and error files kept in FOLDER/.day/N
  local folder=$1 n=$2 params=$3
  shift 3
  rm -f "$folder/out/tamuerro.txt" "$folder/out/tamucae.csv"
  (cd "$folder" && timeout 120 "$@" "$params" </dev/null >/dev/null 2>&1) || fail "$folder: day step $n ($params) ended abnormally"
  mkdir -p "$folder/.day/$n"
  cp "$folder"/out/*.csv "$folder"/out/tamuerro.txt "$folder/.day/$n/" 2>/dev/null || true
}
receivers_day() {  # FOLDER PROGRAM...
  local folder=$1
  shift
  restart_sim
  local head=",,certif.pfx,S,in,out,$pw"
  rm -f "$folder"/out/*.csv "$folder/in"/fecred_*.csv
  day_step "$folder" 1 "$head,L2,R,,,Recepcionado" "$@"
  local waiting="$folder/out/tamugfc_listadocbtes.csv"
  local note1 note2 acc1 inv_a inv_b inv_c
  note1=$(tr -d '\r' <"$waiting" | awk -F, '$1 == 1 && $4 !~ /^(201|206|211)$/ { print $2 "," $4 "," $5 "," $6 "," $21 }' | sed -n 1p || true)
  note2=$(tr -d '\r' <"$waiting" | awk -F, '$1 == 1 && $4 !~ /^(201|206|211)$/ { print $2 "," $4 "," $5 "," $6 "," $21 }' | sed -n 2p || true)
  acc1=${note1##*,}
  inv_a=$(tr -d '\r' <"$waiting" | awk -F, -v a="$acc1" '$1 == 1 && $4 ~ /^(201|206|211)$/ && $21 == a { print $2 "," $4 "," $5 "," $6; exit }' || true)
  inv_b=$(tr -d '\r' <"$waiting" | awk -F, -v a="${note2##*,}" '$1 == 1 && $4 ~ /^(201|206|211)$/ && $21 == a { print $2 "," $4 "," $5 "," $6; exit }' || true)
  inv_c=$(tr -d '\r' <"$waiting" | awk -F, -v a="$acc1" -v b="${note2##*,}" '$1 == 1 && $4 ~ /^(201|206|211)$/ && $21 != a && $21 != b { print $2 "," $4 "," $5 "," $6; exit }' || true)
  if [ -z "$inv_a" ] || [ -z "$inv_b" ] || [ -z "$inv_c" ]; then
    fail "$folder: the receiver's day found nothing waiting"
    return
  fi
  printf 'H,%s,\r\nN,S,%s\r\nR,6,1500.00,3,"Ganancias, RG 830"\r\n' "$inv_a" "${note1%,*}" >"$folder/in/fecred_af.csv"
  day_step "$folder" 2 "$head,AF,$inv_a,,98484.50,PES,1,,,1500" "$@"
  printf 'H,%s,\r\nM,2,Precio no pactado,"No corresponde, precio acordado"\r\n' "${note2%,*}" >"$folder/in/fecred_rn.csv"
  day_step "$folder" 3 "$head,RN,${note2%,*}" "$@"
  printf 'H,%s,\r\nM,1,Mercaderia no entregada,Remito sin recibir\r\n' "$inv_b" >"$folder/in/fecred_rf.csv"
  day_step "$folder" 4 "$head,RF,$inv_b" "$@"
  printf 'H,,,,,%s\r\nF,1,Transferencia bancaria\r\n' "$acc1" >"$folder/in/fecred_ct.csv"
  day_step "$folder" 5 "$head,CT,,,,,$acc1,98484.50" "$@"
  day_step "$folder" 6 "$head,HC,,,,,$acc1" "$@"
  day_step "$folder" 7 "$head,L1,R" "$@"
  rm -f "$folder/in/fecred_af.csv"
  day_step "$folder" 8 "$head,AF,$inv_a,,98484.50,PES,1" "$@"
  echo "fault=apply-then-drop" >>"$work/sim/control"
  day_step "$folder" 9 "$head,AF,$inv_c,,1000,PES,1" "$@"
}
receivers_day "$linux" "$linux_build/vezorad"
cp "$linux/out/$ticket" "$windows/out/$ticket"
receivers_day "$windows" "$wine_program" "$exe"
day_compared=0
for n in $(seq 1 9); do
  for f in $(cd "$linux/.day/$n" && find . -type f | sort); do
    l="$linux/.day/$n/$f"
    w="$windows/.day/$n/$f"
    if [ ! -f "$w" ]; then
      fail "day step $n: the Windows program left no $f"
      continue
    fi
    day_compared=$((day_compared + 1))
    if [ "$n" = 9 ] && [ "$f" = ./tamuerro.txt ]; then
      grep -q '^ERROR INESPERADO - ' "$w" || fail "day step 9: the dropped answer left no error line of its own"
      continue
    fi
    cmp -s <(normalize "$l") <(normalize "$w") || { fail "day step $n: $f differs"; diff <(normalize "$l") <(normalize "$w") | head -n 5 >&2 || true; }
  done
done
grep -q ',X,0,RESULTADO DESCONOCIDO' "$windows/.day/9/tamucae.csv" 2>/dev/null || fail "day step 9: no X line"
grep -q ',R,1108,' "$windows/.day/8/tamucae.csv" 2>/dev/null || fail "day step 8: no 1108 line"
echo "test-windows-e2e: receiver's day: $day_compared files compared; the Windows program's result lines:"
for n in 2 3 4 5 8 9; do
  { tr -d '\r' <"$windows/.day/$n/tamucae.csv" | iconv -f WINDOWS-1252 -t UTF-8 | sed 's/^/  /'; } 2>/dev/null || true
done

if [ "$failures" -ne 0 ]; then
  echo "test-windows-e2e: $failures failures" >&2
  exit 1
fi
echo "test-windows-e2e: all checks passed"
