#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Desktop dialogs under a virtual X display (Xvfb), answered with xdotool.
#
# gtk_dialogs_probe shows each box kind and the CUIT form through the same
# loader the program uses and prints the answer; the GTK module writes what
# its widgets hold to VEZORAD_DIALOGS_TRACE, so titles, icons, texts and
# buttons are compared byte for byte with what was asked. Also checked: the
# window properties (modal, kept above, no owner, centred), long texts scroll
# instead of outgrowing the screen, the fallback to the console dialogs when
# there is no display or no module, and that a process that has shown nothing
# has no GTK library mapped.
#
# Needs: Xvfb, xdotool, xprop, xwininfo (Debian xvfb, xdotool, x11-utils).
# With SCREENSHOT_DIR set, saves a picture of each dialog there (a window
# manager, openbox, is started when present, so titles show on frames).
set -u

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"
BIN_DIR=$(dirname "${VEZORAD_BIN:?VEZORAD_BIN must name the vezorad program}")
PROBE=${GTK_PROBE_BIN:-$BIN_DIR/gtk_dialogs_probe}
MODULE=$(dirname "$PROBE")/vezorad-dialogs-gtk.so

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in Xvfb xdotool xprop xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is required for the desktop dialog tests (install xvfb xdotool x11-utils)" >&2
    exit 1
  fi
done
[[ -x $PROBE ]] || { echo "FAIL: no probe at $PROBE" >&2; exit 1; }
[[ -f $MODULE ]] || { echo "FAIL: no dialog module at $MODULE (GTK 3 missing at build time?)" >&2; exit 1; }

# GTK keeps allocations until exit by design; the leak checker of sanitizer
# builds would report them as the probe's.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- display

SCREEN_W=1024
SCREEN_H=768
start_virtual_display "$work"
pids+=("$virtual_display_pid")
framed=no
if [[ -n ${SCREENSHOT_DIR:-} ]] && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  framed=yes
  sleep 1
fi

# ---------------------------------------------------------------- helpers

# The visible window of process $1, waiting until it is mapped.
window_of() {
  timeout 30 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n1
}

# Checks the window $2 of case $1: its title property equals $3, it is modal
# and kept above, has no owner, and (without a window manager) sits centred.
check_window() {
  local name=$1 win=$2 title=$3
  local props
  props=$(xprop -id "$win" _NET_WM_NAME _NET_WM_STATE WM_TRANSIENT_FOR)
  grep -qxF "_NET_WM_NAME(UTF8_STRING) = \"$title\"" <<<"$props" ||
    { [[ -z $title ]] && grep -qxF "_NET_WM_NAME(UTF8_STRING) = " <<<"$props"; } ||
    fail "$name: title is not \"$title\": $props"
  grep -q "_NET_WM_STATE_MODAL" <<<"$props" || fail "$name: not modal: $props"
  grep -q "_NET_WM_STATE_ABOVE" <<<"$props" || fail "$name: not kept above: $props"
  grep -q "WM_TRANSIENT_FOR:  not found" <<<"$props" || fail "$name: has an owner window: $props"
  if [[ $framed == no ]]; then
    local info x y w h
    info=$(xwininfo -id "$win")
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    h=$(awk '/Height:/ {print $2}' <<<"$info")
    local dx=$(((x + w / 2) - SCREEN_W / 2)) dy=$(((y + h / 2) - SCREEN_H / 2))
    ((dx * dx <= 4 && dy * dy <= 4)) || fail "$name: not centred (x=$x y=$y w=$w h=$h)"
  fi
}

# dialog NAME TITLE "KEYS" EXPECTED_OUTPUT EXPECTED_TRACE -- PROBE ARGS...
# Shows one dialog, checks its window, answers it with the keys, then
# compares the probe's output and the widget trace byte for byte.
dialog() {
  local name=$1 title=$2 keys=$3 expected_out=$4 expected_trace=$5
  shift 6
  local out=$work/$name.out trace=$work/$name.trace
  VEZORAD_DIALOGS_TRACE=$trace "$PROBE" "$@" >"$out" 2>"$work/$name.err" &
  local pid=$!
  pids+=("$pid")
  local win
  win=$(window_of "$pid")
  if [[ -z $win ]]; then
    fail "$name: no window appeared; stderr: $(cat "$work/$name.err")"
    kill "$pid" 2>/dev/null
    return
  fi
  check_window "$name" "$win" "$title"
  if [[ -n ${SCREENSHOT_DIR:-} ]]; then
    sleep 0.5
    import -window root -trim +repage "$SCREENSHOT_DIR/$name.png"
  fi
  # shellcheck disable=SC2086  # the keys are separate words
  xdotool windowfocus --sync "$win" key --clearmodifiers $keys
  wait_for_end "$pid" || fail "$name: the dialog was not closed by: $keys"
  [[ $(cat "$out") == "$expected_out" ]] ||
    fail "$name: answer $(printf %q "$(cat "$out")"), expected $(printf %q "$expected_out")"
  [[ $(cat "$trace" 2>/dev/null) == "$expected_trace" ]] ||
    fail "$name: widgets hold
$(cat "$trace" 2>/dev/null)
expected
$expected_trace"
}

# ---------------------------------------------------------------- boxes

VERSION_TITLE="VEZORAD 1.2"
# Accents, a CR LF line break, markup-like text and ";" all shown as given.
TEXT=$'L\xc3\xadnea uno; se\xc3\xb1al\r\n<b>dos</b> & tres &amp; _cuatro_'
TEXT_SHOWN='L'$'\xc3\xad''nea uno; se'$'\xc3\xb1''al\n<b>dos</b> & tres &amp; _cuatro_'

dialog plain "$VERSION_TITLE" "Return" "answer=none" "title=$VERSION_TITLE
modal=yes
label=$TEXT_SHOWN
button=OK" -- box plain "$VERSION_TITLE" "$TEXT"

dialog warning "Configuraci"$'\xc3\xb3'"n" "Return" "answer=none" "title=Configuraci"$'\xc3\xb3'"n
modal=yes
icon=dialog-warning
label=FALTA CONFIGURAR LA CUIT REPRESENTADA\n2012345678
button=OK" -- box warning "Configuraci"$'\xc3\xb3'"n" $'FALTA CONFIGURAR LA CUIT REPRESENTADA\r\n2012345678'

dialog stop "Program Error" "space" "answer=none" "title=Program Error
modal=yes
icon=dialog-error
label=No se pudo conectar\n\nC:\\\\ruta\\\\archivo
button=OK" -- box stop "Program Error" $'No se pudo conectar\r\n\r\nC:\\ruta\\archivo'

QUESTION_TRACE="title=
modal=yes
icon=dialog-question
label=El ticket vence pronto. ¿Pedir uno nuevo?
button=Yes
button=No"
QUESTION_TEXT=$'El ticket vence pronto. \xc2\xbfPedir uno nuevo?'
dialog question-yes "" "Return" "answer=yes" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"
dialog question-no "" "alt+n" "answer=no" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"
dialog question-closed "" "Escape" "answer=no" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"
dialog question-yes-key "" "alt+y" "answer=yes" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"

# Showing a box leaves the process's locale alone, even where the user's
# locale is not C (numbers formatted later must not change).
LC_ALL=C.UTF-8 dialog locale "L" "Return" $'answer=none\nlocale=C' "title=L
modal=yes
label=x
button=OK" -- --report-locale box plain "L" "x"

# A whole ticket file: the box keeps within the screen and scrolls, and the
# text is still all there.
long_text=""
long_shown=""
for i in $(seq 1 150); do
  long_text+="<token>linea $i del ticket</token>"$'\r\n'
  long_shown+="<token>linea $i del ticket</token>\\n"
done
long_text+="fin"
long_shown+="fin"
VEZORAD_DIALOGS_TRACE=$work/long.trace "$PROBE" box plain "TA" "$long_text" >"$work/long.out" 2>&1 &
long_pid=$!
pids+=("$long_pid")
long_win=$(window_of "$long_pid")
if [[ -n $long_win ]]; then
  long_h=$(xwininfo -id "$long_win" | awk '/Height:/ {print $2}')
  ((long_h < SCREEN_H)) || fail "long text: the box is $long_h pixels high on a $SCREEN_H-pixel screen"
  ((long_h > 200)) || fail "long text: the box shrank to $long_h pixels"
  [[ -n ${SCREENSHOT_DIR:-} ]] && { sleep 0.5; import -window root -trim +repage "$SCREENSHOT_DIR/long-text.png"; }
  xdotool windowfocus --sync "$long_win" key Return
  wait_for_end "$long_pid" || fail "long text: box not closed"
  grep -qxF "label=$long_shown" "$work/long.trace" || fail "long text: label does not hold the whole text"
else
  fail "long text: no window"
fi

# ---------------------------------------------------------------- form

FORM_TITLE="CUIT sin separadores"
FORM_TRACE="title=$FORM_TITLE
modal=yes
label=CUIT
entry=0 max=11
label=FECHA
calendar=2024-02-28
button=Ok
button=Cancel"
# The entry starts selected, so typing replaces the 0; separators are refused
# and the twelfth digit does not fit.
dialog form "$FORM_TITLE" "2 0 minus 1 2 3 4 5 6 7 8 minus 6 1 Return" \
  "cuit=20123456786 date=20240228" "$FORM_TRACE" -- form 2024-02-28
# Left as it starts: 0 and today.
dialog form-unchanged "$FORM_TITLE" "alt+o" "cuit=0 date=20240228" "$FORM_TRACE" -- form 2024-02-28
# Another month on the date picker.
dialog form-date "$FORM_TITLE" "3 0 Tab ctrl+Right alt+o" "cuit=30 date=20240328" "$FORM_TRACE" \
  -- form 2024-02-28
# An emptied entry is 0.
dialog form-empty "$FORM_TITLE" "BackSpace Return" "cuit=0 date=20240228" "$FORM_TRACE" \
  -- form 2024-02-28
dialog form-cancel "$FORM_TITLE" "9 alt+c" "cancelled" "$FORM_TRACE" -- form 2024-02-28
dialog form-closed "$FORM_TITLE" "9 Escape" "cancelled" "$FORM_TRACE" -- form 2024-02-28

# ---------------------------------------------------------------- fallback

fallback_case() {
  local name=$1 expected=$2
  shift 2
  local got
  got=$("$@" 2>"$work/$name.err")
  [[ $got == "$expected" ]] || fail "$name: got $(printf %q "$got"), expected $(printf %q "$expected")"
}
fallback_case no-display $'fallback warning VEZORAD 1.2\nanswer=none' \
  env -u DISPLAY "$PROBE" box warning "VEZORAD 1.2" "x"
fallback_case unreachable-display $'fallback question Q\nanswer=no' \
  env DISPLAY=:987 "$PROBE" box question "Q" "x"
fallback_case no-display-form $'fallback form CUIT sin separadores\ncancelled' \
  env -u DISPLAY "$PROBE" form 2024-02-28
# A program installed without the module (a machine without GTK).
mkdir "$work/bare"
cp "$PROBE" "$work/bare/"
fallback_case no-module $'fallback stop S\nanswer=none' "$work/bare/$(basename "$PROBE")" box stop "S" "x"

# ---------------------------------------------------------------- nothing shown, nothing mapped

gtk_maps() { grep -E 'libgtk-3|libgdk-3|vezorad-dialogs-gtk' "/proc/$1/maps"; }
mkfifo "$work/go"
VEZORAD_DIALOGS_TRACE=$work/idle.trace "$PROBE" --wait-before-show box plain "Idle" "x" \
  <"$work/go" >"$work/idle.out" 2>&1 &
idle_pid=$!
pids+=("$idle_pid")
exec 4>"$work/go"
for _ in $(seq 100); do
  grep -q '^ready$' "$work/idle.out" && break
  sleep 0.1
done
if grep -q '^ready$' "$work/idle.out"; then
  if gtk_maps "$idle_pid" >/dev/null; then
    fail "idle: GTK is mapped before any dialog: $(gtk_maps "$idle_pid")"
  fi
  echo go >&4
  idle_win=$(window_of "$idle_pid")
  # The same check sees GTK once a dialog is up.
  gtk_maps "$idle_pid" | grep -q libgtk-3 || fail "idle: GTK not seen in the maps of a process showing a box"
  [[ -n $idle_win ]] && xdotool windowfocus --sync "$idle_win" key Return
  wait_for_end "$idle_pid" || fail "idle: box not closed"
else
  fail "idle: the probe never got ready: $(cat "$work/idle.out")"
fi
exec 4>&-

# ---------------------------------------------------------------- the program

if [[ -x $VEZORAD_BIN ]]; then
  # The program file itself has no link to GTK: it starts where GTK is absent.
  if ldd "$VEZORAD_BIN" | grep -E 'libgtk|libgdk|libglib|libgobject' >/dev/null; then
    fail "vezorad links a GTK library: $(ldd "$VEZORAD_BIN" | grep -E 'gtk|gdk|glib|gobject')"
  fi

  # The version request on the desktop: a plain box through the module,
  # recorded in BOX_LOG as well.
  mkdir "$work/run"
  (cd "$work/run" && VEZORAD_UI=gui VEZORAD_BOX_LOG=$work/run/boxes.jsonl \
    VEZORAD_DIALOGS_TRACE=$work/run/version.trace "$VEZORAD_BIN" /V >"$work/run/out" 2>"$work/run/err") &
  run_pid=$!
  pids+=("$run_pid")
  run_win=""
  for _ in $(seq 300); do
    run_win=$(xdotool search --onlyvisible --name '^VERSION VEZORAD 1\.2  COMPILACION ' 2>/dev/null | head -n1)
    [[ -n $run_win ]] && break
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -n $run_win ]]; then
    run_title=$(xdotool getwindowname "$run_win")
    stamp=${run_title#"VERSION VEZORAD 1.2  COMPILACION "}
    xdotool windowfocus --sync "$run_win" key Return
    wait_for_end "$run_pid" || fail "program: version box not closed"
    expected="title=$run_title
modal=yes
label=\nVERSION VEZORAD 1.2\nCOMPILACION $stamp\n
button=OK"
    [[ $(cat "$work/run/version.trace") == "$expected" ]] ||
      fail "program: version box holds $(cat "$work/run/version.trace"), expected $expected"
    grep -qF '"kind":"plain"' "$work/run/boxes.jsonl" || fail "program: no BOX_LOG record of the desktop box"
  else
    fail "program: no version box on the desktop; stderr: $(cat "$work/run/err")"
  fi

  # Installed without the module (as on a machine without GTK), with a
  # display present and UI=gui: the box goes to the console, BOX_LOG is still
  # written, and no GTK library is ever loaded.
  mkdir "$work/nogtk"
  cp "$VEZORAD_BIN" "$work/nogtk/"
  (cd "$work/nogtk" && LD_DEBUG=files LD_DEBUG_OUTPUT=$work/nogtk/ld VEZORAD_UI=gui \
    VEZORAD_BOX_LOG=$work/nogtk/boxes.jsonl "./$(basename "$VEZORAD_BIN")" /V \
    </dev/null >"$work/nogtk/out" 2>"$work/nogtk/err")
  grep -qF "[plain] VERSION VEZORAD 1.2  COMPILACION " "$work/nogtk/err" ||
    fail "program without module: no console box; stderr: $(cat "$work/nogtk/err")"
  grep -qF '"kind":"plain"' "$work/nogtk/boxes.jsonl" 2>/dev/null ||
    fail "program without module: no BOX_LOG record"
  # (The loader's trace names the module it looked for; no GTK library follows.)
  ls "$work"/nogtk/ld* >/dev/null 2>&1 || fail "program without module: no loader trace to check"
  if cat "$work"/nogtk/ld* 2>/dev/null | grep -E 'libgtk|libgdk' >/dev/null; then
    fail "program without module: a GTK library was loaded"
  fi
  # The same with the module beside it but no display: console, nothing loaded.
  (cd "$work/run" && env -u DISPLAY LD_DEBUG=files LD_DEBUG_OUTPUT=$work/run/ld VEZORAD_UI=gui \
    "$VEZORAD_BIN" /V </dev/null >"$work/run/out2" 2>"$work/run/err2")
  grep -qF "[plain] VERSION VEZORAD 1.2  COMPILACION " "$work/run/err2" ||
    fail "program without display: no console box; stderr: $(cat "$work/run/err2")"
  if cat "$work"/run/ld* 2>/dev/null | grep -E 'libgtk|libgdk|vezorad-dialogs' >/dev/null; then
    fail "program without display: a GTK library was loaded"
  fi
  ls "$work"/run/ld* >/dev/null 2>&1 || fail "program without display: no loader trace to check"
else
  fail "no program at $VEZORAD_BIN"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "desktop dialogs: all checks passed"
