#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/screenshots.sh [OUTPUT-FOLDER]
#
# The boxes and the form of the documentation, shown by the real program:
# vezorad with its dialog module (vezorad-dialogs-gtk.so beside it), UI=gui,
# on a virtual display (Xvfb), against the local AFIP simulator, in the
# situations that make it show them. For every picture, what the window
# holds is read back (its title with xdotool, its widgets through the
# module's trace VEZORAD_DIALOGS_TRACE) and compared with the texts the
# documentation shows; the run's BOX_LOG must record the same boxes in the
# same order. The script fails when a text no longer appears, so a picture
# in docs/ can never show a box the program has stopped showing.
#
# With OUTPUT-FOLDER (e.g. docs/screenshots) it also saves each picture there
# as dialog-<name>.png. Pixels are never compared: fonts and themes differ
# from one machine to the next, texts do not.
#
# Environment: VEZORAD_BIN (default build/vezorad), AFIP_SIM_BIN (default
# afip-sim beside VEZORAD_BIN), PKI_SCRIPT (default tools/afip-sim/make-pki.sh).
# Needs: Xvfb, xdotool (Debian xvfb, xdotool), jq, openssl; import
# (imagemagick) to save pictures; openbox, when installed, draws the frames
# and titles of the saved pictures.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$repo/scripts/virtual-display.sh"
VEZORAD_BIN=$(realpath "${VEZORAD_BIN:-$repo/build/vezorad}")
AFIP_SIM_BIN=${AFIP_SIM_BIN:-$(dirname "$VEZORAD_BIN")/afip-sim}
PKI_SCRIPT=${PKI_SCRIPT:-$repo/tools/afip-sim/make-pki.sh}
OUT=${1:-}
MODULE=$(dirname "$VEZORAD_BIN")/vezorad-dialogs-gtk.so

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need=(Xvfb xdotool jq openssl)
[[ -n $OUT ]] && need+=(import)
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is required" >&2; exit 1; }
done
[[ -x $VEZORAD_BIN ]] || { echo "FAIL: no program at $VEZORAD_BIN" >&2; exit 1; }
[[ -x $AFIP_SIM_BIN ]] || { echo "FAIL: no simulator at $AFIP_SIM_BIN" >&2; exit 1; }
[[ -f $MODULE ]] || { echo "FAIL: no dialog module at $MODULE (GTK 3 missing at build time?)" >&2; exit 1; }
if [[ -n $OUT ]]; then
  mkdir -p "$OUT" && OUT=$(realpath "$OUT") || { echo "FAIL: cannot use $OUT" >&2; exit 1; }
fi

# GTK keeps allocations until exit by design; a sanitizer build's leak
# checker would report them as the program's.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0

work=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-screenshots.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- display

start_virtual_display "$work"
pids+=("$virtual_display_pid")
if [[ -n $OUT ]] && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

# ---------------------------------------------------------------- simulator

# Settings from the caller's environment must not change what is shown.
for name in $(compgen -e | grep '^VEZORAD_' || true); do
  [[ $name == VEZORAD_BIN ]] || unset "$name"
done
unset DEBUG NOVERSIONCHECK
CUIT=20000000001
PASSWORD=test1234
"$PKI_SCRIPT" "$work/pki" "$CUIT" "$PASSWORD" >/dev/null || { echo "FAIL: $PKI_SCRIPT failed" >&2; exit 1; }
"$AFIP_SIM_BIN" --pki "$work/pki" --port 0 --cuit "$CUIT" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
for _ in $(seq 200); do
  grep -qx READY "$work/sim.out" 2>/dev/null && break
  sleep 0.05
done
grep -qx READY "$work/sim.out" || { echo "FAIL: the simulator did not start: $(cat "$work/sim.err")" >&2; exit 1; }
while IFS= read -r line; do
  case $line in VEZORAD_*=*) export "${line?}" ;; esac
done <"$work/sim.out"

mkdir -p "$work/run" "$work/lock" && chmod 700 "$work/lock"
cp "$work/pki/certif.pfx" "$work/run/certif.pfx"
export XDG_RUNTIME_DIR=$work/lock
TICKET=$work/run/tamugfc_${CUIT}_test.tkt

# ---------------------------------------------------------------- one run

RUN_PID=
RUN_SHOWN=0
TRACE=$work/trace
BOXES=$work/boxes.jsonl

# start_run PARAMETERS [SETTING=VALUE...]: starts the program on the desktop,
# in the background, in the run folder.
start_run() {
  local params=$1
  shift
  rm -f "$TRACE" "$BOXES"
  (cd "$work/run" && exec env "$@" VEZORAD_UI=gui VEZORAD_BOX_LOG="$BOXES" VEZORAD_DIALOGS_TRACE="$TRACE" \
    "$VEZORAD_BIN" "$params" </dev/null >"$work/stdout" 2>"$work/stderr") &
  RUN_PID=$!
  pids+=("$RUN_PID")
  RUN_SHOWN=0
}

# The widget records of the trace (one per dialog shown), and the last one.
trace_records() { if [[ -f $TRACE ]]; then awk '/^title=/ { n++ } END { print n + 0 }' "$TRACE"; else echo 0; fi; }
last_record() { awk '/^title=/ { r = "" } { r = r $0 "\n" } END { printf "%s", r }' "$TRACE"; }

# box NAME "KEYS" EXPECTED-LINE...: waits for the next dialog of the run,
# checks that its window title and its widgets hold every expected line
# (the trace's form: title=, icon=, label= with \n for a line break,
# entry=, button=; a line starting with "~" is an extended regular
# expression for a part the run makes up, such as a time), saves its picture
# as dialog-NAME.png when NAME is not "-", and answers it with KEYS.
box() {
  local name=$1 keys=$2
  shift 2
  local what="picture ${name}"
  RUN_SHOWN=$((RUN_SHOWN + 1))
  local n
  for _ in $(seq 300); do
    n=$(trace_records)
    ((n >= RUN_SHOWN)) && break
    kill -0 "$RUN_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ((n < RUN_SHOWN)); then
    fail "$what: dialog $RUN_SHOWN of the run never appeared; standard error: $(cat "$work/stderr")"
    return 1
  fi
  local win
  win=$(xdotool search --onlyvisible --pid "$RUN_PID" 2>/dev/null | head -n1)
  [[ -n $win ]] || { fail "$what: no visible window"; return 1; }
  local record title
  record=$(last_record)
  title=$(xdotool getwindowname "$win")
  grep -qxF "title=$title" <<<"$record" || fail "$what: the window's title \"$title\" is not the dialog's: $record"
  local expected
  for expected in "$@"; do
    if [[ $expected == "~"* ]]; then
      grep -qxE -- "${expected#"~"}" <<<"$record" || fail "$what: no line matches $expected in
$record"
    else
      grep -qxF -- "$expected" <<<"$record" || fail "$what: \"$expected\" is not shown; the window holds
$record"
    fi
  done
  if [[ -n $OUT && $name != - ]]; then
    sleep 0.5
    import -window root -trim +repage "$OUT/dialog-$name.png" || fail "$what: no picture taken"
  fi
  # shellcheck disable=SC2086  # the keys are separate words
  xdotool windowfocus --sync "$win" key --clearmodifiers $keys
  for _ in $(seq 100); do
    xdotool search --onlyvisible --pid "$RUN_PID" 2>/dev/null | grep -qx "$win" || return 0
    sleep 0.1
  done
  fail "$what: not closed by $keys"
}

# end_run "KIND|TITLE" ...: the run ends by itself, and its box log holds
# exactly these boxes, in this order.
end_run() {
  local i
  for i in $(seq 300); do
    kill -0 "$RUN_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$RUN_PID" 2>/dev/null; then
    fail "the run $RUN_PID did not end; trace: $(cat "$TRACE" 2>/dev/null)"
    kill "$RUN_PID"
  fi
  wait "$RUN_PID" 2>/dev/null
  local logged="" expected
  [[ -f $BOXES ]] && logged=$(jq -r '.kind + "|" + .title' "$BOXES")
  expected=$(printf '%s\n' "$@")
  [[ $logged == "$expected" ]] || fail "box log of the run: expected
$expected
got
$logged"
}

# A run on the console, to prepare the next pictured one.
console_run() {
  (cd "$work/run" && VEZORAD_UI=none "$VEZORAD_BIN" "$1" </dev/null >/dev/null 2>"$work/console.err")
}

TITLE="VEZORAD 1.2"
M=",,certif.pfx,S,,,$PASSWORD,M,20111111112,20261213"

# ---------------------------------------------------------------- the pictures

# The version request: a plain box. Its build stamp is the program's own.
VERSION=$(VEZORAD_UI=none "$VEZORAD_BIN" /V 2>&1 >/dev/null | sed -n '1s/^\[plain\] //p')
start_run /V
box version "Return" "title=$VERSION" "label=\\n${VERSION/  COMPILACION /\\nCOMPILACION }\\n" "button=OK"
end_run "plain|$VERSION"

# A certificate container that is not where position 3 says: a warning.
start_run ",,falta.pfx,S,,,$PASSWORD,M,20111111112,20261213"
box warning "Return" "title=$TITLE" "icon=dialog-warning" "label=FALTA ARCHIVO CERTIFICADO\\nfalta.pfx" "button=OK"
end_run "warning|$TITLE"

# WSAA refuses a second login while it holds a valid ticket for the
# certificate and the ticket file is gone: the question, answered No, then
# the warning that ends the run.
console_run "$M"
[[ -s $TICKET ]] || fail "no ticket from the first run: $(cat "$work/console.err")"
mv "$TICKET" "$work/ticket.kept"
start_run "$M"
box question "Escape" "title=$TITLE" "icon=dialog-question" \
  "~label=TICKET DE ACCESO INCORRECTO\\\\n<\\?xml .*<faultcode[^>]*>ns1:coe\\.alreadyAuthenticated</faultcode>\\\\n<faultstring>El CEE ya posee un TA valido para el acceso al WSN solicitado</faultstring>.*\\\\n\\\\n¿Desea Reintentar\\?" \
  "button=Yes" "button=No"
box ticket "Return" "title=$TITLE" "icon=dialog-warning" \
  "label=PROBLEMAS CON EL TICKET DE ACCESO...\\nNO SE PUEDE CONTINUAR..." "button=OK"
end_run "question|$TITLE" "warning|$TITLE"

# The MG form, answered with a CUIT; the query's warning and its answer
# follow (MG is never silent). The ticket of the first run serves.
mv "$work/ticket.kept" "$TICKET"
start_run ",,certif.pfx,S,,,$PASSWORD,MG"
box form "2 0 1 1 1 1 1 1 1 1 2 Return" "title=CUIT sin separadores" "label=CUIT" "entry=0 max=11" \
  "label=FECHA" "~calendar=[0-9]{4}-[0-9]{2}-[0-9]{2}" "button=Ok" "button=Cancel"
box - "Return" "title=$TITLE" "icon=dialog-warning" \
  "~label=ATENCIÓN\\.\\.\\.\\\\n.*\\\\nCUIT QUE ORIGINA LA CONSULTA: 20-00000000-1"
box result "Return" "title=$TITLE" \
  "~label=CONSULTA MONTO OBLIGADO\\\\n\\\\nCUIT: 20111111112\\\\nFECHA: [0-9]{2}/[0-9]{2}/[0-9]{4}\\\\nOBLIGADO: NO\\\\nMONTO DESDE: +4\\.500\\.000,00"
end_run "form|CUIT sin separadores" "warning|$TITLE" "plain|$TITLE"

# A host that cannot be reached: the report of an unexpected failure, a
# stop box shown also in silent mode.
start_run "$M" VEZORAD_WSFECRED_HOST_TEST=127.0.0.1:1
box stop "Return" "title=Program Error" "icon=dialog-error" \
  "~label=Subsystem: HTTP client\\\\nCode: 7\\\\nDescription: Couldn't connect to server \\(7\\): .*\\\\nOperation: LLAMARALWSNEG" \
  "button=OK"
end_run "stop|Program Error"

if ((failures > 0)); then
  echo "screenshots: $failures check(s) failed" >&2
  exit 1
fi
echo "screenshots: every pictured text is shown by the program${OUT:+; pictures in $OUT}"
