#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows dialogs under wine on a virtual X display (Xvfb): wine's
# windows are X windows, so xdotool sees and answers them.
#
# dialogs_probe.exe (built by scripts/build-windows.sh) shows each box kind
# and the MG form through Win32Dialogs and prints the answer; with
# VEZORAD_DIALOGS_TRACE it also writes what the dialog's window holds, read
# back from the window (title, icon, texts, buttons, the edit's limit, the
# date picker's value). For every case the window must appear with its title
# and without an owner, hold exactly the expected controls and texts, close
# on the keys sent, and the probe must print the expected answer.
#
# Runs in a throw-away wine prefix on a free display; no window manager runs,
# so wine draws the window frames itself (X11 Driver "Decorated"=N) and the
# pictures show the title bar. With SCREENSHOT_DIR set, saves a picture of
# each box kind and of the form there as windows-<kind>.png (windows-plain,
# -warning, -question, -stop, -form; import from imagemagick).
#
# Needs: wine, Xvfb, xdotool, xprop, imagemagick (scripts/install-deps.sh,
# scripts/install-windows-deps.sh).
set -u

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-win}"
probe="$build/dialogs_probe.exe"

source "$root/scripts/wine-program.sh" test-windows-dialogs
source "$root/scripts/virtual-display.sh"
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "test-windows-dialogs: $tool is required" >&2; exit 2; }
done
[ -f "$probe" ] || { echo "test-windows-dialogs: $probe missing; run scripts/build-windows.sh first" >&2; exit 2; }
if [ -n "${SCREENSHOT_DIR:-}" ]; then
  command -v import >/dev/null || { echo "test-windows-dialogs: import (imagemagick) is required for pictures" >&2; exit 2; }
  mkdir -p "$SCREENSHOT_DIR"
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work="$(mktemp -d /tmp/vezorad-windialogs.XXXXXX)"
virtual_display_pid=""
cleanup() {
  wine_end_prefix
  [ -n "$virtual_display_pid" ] && kill "$virtual_display_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- wine and display

# One wine server for the whole run (wine_own_prefix): a program started
# while none runs is re-started by wine under another process number.
wine_own_prefix "$work/prefix"
(unset DISPLAY; "$wine_program" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
  >/dev/null 2>&1) || fail "could not make wine draw the window frames"

start_virtual_display "$work"

# ---------------------------------------------------------------- helpers

# The Windows form of a path of this machine (wine maps / to Z:).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# dialog NAME TITLE "KEYS" EXPECTED_ANSWER EXPECTED_TRACE -- PROBE ARGS...
# Shows one dialog and waits until its window is on screen with its
# controls; checks its title, that it has no owner, and (EXPECT_ABOVE=yes)
# that it is kept above other windows; answers it with the keys; compares
# the probe's answer and the trace byte for byte.
dialog() {
  local name=$1 title=$2 keys=$3 expected_answer=$4 expected_trace=$5
  shift 6
  local out="$work/$name.out" trace="$work/$name.trace"
  VEZORAD_DIALOGS_TRACE="$(windows_path "$trace")" "$wine_program" "$probe" "$@" \
    >"$out" 2>"$work/$name.err" &
  local pid=$!
  # A fresh prefix takes a while to show its first window.
  for _ in $(seq 1200); do
    [ -s "$trace" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local win
  win=$(timeout 30 xdotool search --sync --onlyvisible --classname '^dialogs_probe\.exe$' 2>/dev/null | head -n1)
  if [ ! -s "$trace" ] || [ -z "$win" ]; then
    fail "$name: no window appeared (trace: $([ -s "$trace" ] && echo written || echo none), window: ${win:-none}); stderr: $(cat "$work/$name.err")"
    kill "$pid" 2>/dev/null
    return
  fi
  local shown
  shown=$(xdotool getwindowname "$win")
  [ "$shown" == "$title" ] || fail "$name: window title $(printf %q "$shown"), expected $(printf %q "$title")"
  local props
  props=$(xprop -id "$win" _NET_WM_STATE WM_TRANSIENT_FOR)
  grep -q "WM_TRANSIENT_FOR:  not found" <<<"$props" || fail "$name: has an owner window: $props"
  if [ "${EXPECT_ABOVE:-no}" == yes ]; then
    grep -q "_NET_WM_STATE_ABOVE" <<<"$props" || fail "$name: not kept above: $props"
  fi
  if [ -n "${SCREENSHOT_DIR:-}" ] && [[ $name =~ ^(plain|warning|question|stop|form)$ ]]; then
    sleep 0.5
    import -window root -trim +repage "$SCREENSHOT_DIR/windows-$name.png"
  fi
  # shellcheck disable=SC2086  # the keys are separate words
  xdotool windowfocus --sync "$win" key --clearmodifiers --delay 100 $keys
  wait_for_end "$pid" || fail "$name: the dialog was not closed by: $keys"
  local answer
  answer=$(tr -d '\r' <"$out")
  [ "$answer" == "$expected_answer" ] ||
    fail "$name: answer $(printf %q "$answer"), expected $(printf %q "$expected_answer")"
  [ "$(cat "$trace")" == "$expected_trace" ] || fail "$name: the window holds
$(cat "$trace")
expected
$expected_trace"
}

# The first program to open a window in a fresh prefix starts wine's
# desktop process first, and wine starts that program afresh under another
# process, which the test cannot follow. One box shown and closed first, not
# checked, leaves every case below a prefix that is ready.
"$wine_program" "$probe" box plain warm-up x >/dev/null 2>&1 &
warm_pid=$!
warm_win=""
for _ in $(seq 1200); do
  warm_win=$(xdotool search --onlyvisible --classname '^dialogs_probe\.exe$' 2>/dev/null | head -n1)
  [ -n "$warm_win" ] && break
  sleep 0.1
done
[ -n "$warm_win" ] && xdotool windowfocus --sync "$warm_win" key Return
wait_for_end "$warm_pid" >/dev/null 2>&1
for _ in $(seq 100); do
  xdotool search --onlyvisible --classname '^dialogs_probe\.exe$' >/dev/null 2>&1 || break
  sleep 0.1
done

# ---------------------------------------------------------------- boxes
#
# Wine lays a message box out as icon, buttons, then the text; its
# MessageBoxW does not honour MB_TOPMOST (the window is not kept above under
# wine), so "topmost" is not required of boxes here; that every box asks for
# it is checked by the unit tests (Win32Dialogs.*).

box_trace() {  # TITLE ICON BUTTONS... -- TEXT
  local title=$1 icon=$2
  shift 2
  # A plain box's icon control is there, holding no icon.
  local lines="title=$title"$'\n'"topmost=no"$'\n'"owner=none"$'\n'"icon=$icon"
  while [ "$1" != -- ]; do lines+=$'\n'"button=$1"; shift; done
  lines+=$'\n'"label=$2"$'\n'"end"
  printf '%s' "$lines"
}

VERSION_TITLE="VEZORAD 1.2"
# Accents and ñ (1252 letters), a CR LF line break, and characters a
# message box could take for markup or mnemonics, all shown as given.
TEXT='Línea uno; señal\r\n<b>dos</b> & tres &amp; _cuatro_'
TEXT_SHOWN='Línea uno; señal\r\n<b>dos</b> & tres &amp; _cuatro_'
dialog plain "$VERSION_TITLE" "Return" "answer=none" \
  "$(box_trace "$VERSION_TITLE" none OK -- "$TEXT_SHOWN")" -- box plain "$VERSION_TITLE" "$TEXT"

WARNING_TITLE="Configuración"
WARNING_TEXT='FALTA CONFIGURAR LA CUIT REPRESENTADA\r\n2012345678'
dialog warning "$WARNING_TITLE" "Return" "answer=none" \
  "$(box_trace "$WARNING_TITLE" warning OK -- "$WARNING_TEXT")" -- box warning "$WARNING_TITLE" "$WARNING_TEXT"

STOP_TEXT='No se pudo conectar\r\n\r\nC:\ruta\archivo'
STOP_SHOWN='No se pudo conectar\r\n\r\nC:\\ruta\\archivo'
dialog stop "Program Error" "space" "answer=none" \
  "$(box_trace "Program Error" stop OK -- "$STOP_SHOWN")" -- box stop "Program Error" "$STOP_TEXT"
# The stop box of a second copy has an empty title; Alt+F4 closes it.
dialog stop-untitled "" "alt+F4" "answer=none" \
  "$(box_trace "" stop OK -- "Program Already Running")" -- box stop "" "Program Already Running"

QUESTION_TEXT='El ticket vence pronto. ¿Pedir uno nuevo?'
QUESTION_TRACE="$(box_trace "" question Yes No -- "$QUESTION_TEXT")"
dialog question "" "Return" "answer=yes" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"
dialog question-no "" "n" "answer=no" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"
dialog question-yes-key "" "y" "answer=yes" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"
dialog question-no-tab "" "Tab Return" "answer=no" "$QUESTION_TRACE" -- box question "" "$QUESTION_TEXT"

# ---------------------------------------------------------------- form
#
# Wine's date picker selects no field when tabbed into: the first Right
# selects the day, the next one the month; Up and Down step the selected
# field, digits type it.

FORM_TITLE="CUIT sin separadores"
FORM_TRACE="title=$FORM_TITLE
topmost=yes
owner=none
label=CUIT
entry=0 max=11 digits
label=FECHA
date=2024-02-28
button=Ok
button=Cancel
end"
export EXPECT_ABOVE=yes
# The edit starts selected, so typing replaces the 0; separators are refused
# and the twelfth digit does not fit.
dialog form "$FORM_TITLE" "2 0 minus 1 2 3 4 5 6 7 8 minus 6 1 Return" \
  "cuit=20123456786 date=20240228" "$FORM_TRACE" -- form 2024-02-28
# Left as it starts: 0 and today.
dialog form-unchanged "$FORM_TITLE" "alt+o" "cuit=0 date=20240228" "$FORM_TRACE" -- form 2024-02-28
# Another day, typed, and another month, stepped; a leap day in both.
dialog form-day "$FORM_TITLE" "3 0 Tab Right 2 9 Return" "cuit=30 date=20240229" "$FORM_TRACE" \
  -- form 2024-02-28
dialog form-month "$FORM_TITLE" "3 0 Tab Right Right Up Return" "cuit=30 date=20240328" \
  "$FORM_TRACE" -- form 2024-02-28
dialog form-previous-day "$FORM_TITLE" "Tab Right Down alt+o" "cuit=0 date=20240227" \
  "$FORM_TRACE" -- form 2024-02-28
# An emptied edit is 0.
dialog form-empty "$FORM_TITLE" "BackSpace Return" "cuit=0 date=20240228" "$FORM_TRACE" \
  -- form 2024-02-28
dialog form-cancel "$FORM_TITLE" "9 alt+c" "cancelled" "$FORM_TRACE" -- form 2024-02-28
dialog form-escape "$FORM_TITLE" "9 Escape" "cancelled" "$FORM_TRACE" -- form 2024-02-28
dialog form-closed "$FORM_TITLE" "9 alt+F4" "cancelled" "$FORM_TRACE" -- form 2024-02-28
# Another start date shows as given.
dialog form-start "$FORM_TITLE" "Return" "cuit=0 date=20251231" \
  "${FORM_TRACE/date=2024-02-28/date=2025-12-31}" -- form 2025-12-31
unset EXPECT_ABOVE

if ((failures > 0)); then
  echo "test-windows-dialogs: $failures check(s) failed" >&2
  exit 1
fi
echo "test-windows-dialogs: all checks passed"
