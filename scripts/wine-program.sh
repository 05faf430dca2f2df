# SPDX-License-Identifier: Apache-2.0
# Sourced by the Windows test scripts: sets wine_program to the wine that
# runs 64-bit programs ($WINE when set, else Debian's wine64), or stops the
# calling script with status 2 naming it ($1) when there is none; and gives
# them wine_own_prefix and wine_end_prefix (below).
wine_program="${WINE:-}"
if [ -z "$wine_program" ]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine_program="$candidate"; break; fi
  done
fi
if [ -z "$wine_program" ]; then
  echo "$1: wine not found (scripts/install-windows-deps.sh installs it)" >&2
  exit 2
fi

# wine_own_prefix DIR: a throw-away wine prefix in DIR (created when
# missing) for every wine program the caller starts afterwards, with one
# wine server kept for the whole run and the prefix made at once (without a
# display, so wine opens no window of its own). wine_end_prefix stops that
# server and removes the prefix; it does nothing when none was made.
wine_tag="$1"
wine_prefix=""
wine_own_prefix() {
  wine_prefix="$1"
  mkdir -p "$wine_prefix"
  export WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  echo "$wine_tag: starting wine ($wine_program) in $wine_prefix"
  wineserver -p >/dev/null 2>&1 || "${wine_program%/*}/wineserver" -p >/dev/null 2>&1 || true
  (unset DISPLAY; wineboot -i >/dev/null 2>&1 || "$wine_program" wineboot -i >/dev/null 2>&1 || true)
}
wine_end_prefix() {
  [ -n "$wine_prefix" ] || return 0
  WINEPREFIX="$wine_prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$wine_prefix"
  wine_prefix=""
}
