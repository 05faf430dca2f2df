# Sourced by the Windows test scripts: sets wine_program to the wine that
# runs 64-bit programs ($WINE when set, else Debian's wine64), or stops the
# calling script with status 2 naming it ($1) when there is none.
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
