#!/usr/bin/env bash
# Runs the Windows tests built by scripts/build-windows.sh under wine, in a
# throw-away wine prefix started once: the platform tests of
# src/platform/win32 (files, instance lock, process runner with its child
# echo_args.exe), then the WinHTTP client against the Linux simulator
# (scripts/test-windows-http.sh). Prints every test's result; exits non-zero when any fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-win}"

source "$root/scripts/wine-program.sh" test-windows

tests=(win32_platform_test.exe)
for t in "${tests[@]}"; do
  if [ ! -f "$build/$t" ]; then
    echo "test-windows: $build/$t missing; run scripts/build-windows.sh first" >&2
    exit 2
  fi
done

prefix="$(mktemp -d /tmp/vezorad-wine.XXXXXX)"
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# No display: wine must not try to open windows of its own.
unset DISPLAY

echo "test-windows: starting wine ($wine_program) in $prefix"
WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1 || "$wine_program" wineboot -i >/dev/null 2>&1 || true

failed=0
for t in "${tests[@]}"; do
  echo "test-windows: running $t"
  if ! (cd "$build" && "$wine_program" "./$t" --gtest_color=no); then
    echo "test-windows: $t FAILED" >&2
    failed=1
  fi
done
# The WinHTTP client against the Linux simulator, in the same prefix.
if ! WINE="$wine_program" BUILD_DIR="$build" VEZORAD_WINE_READY=1 "$root/scripts/test-windows-http.sh"; then
  failed=1
fi
# The dialogs, on a virtual display and in a wine prefix of their own.
if ! BUILD_DIR="$build" "$root/scripts/test-windows-dialogs.sh"; then
  echo "test-windows: test-windows-dialogs.sh FAILED" >&2
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "test-windows: some tests failed" >&2
  exit 1
fi
echo "test-windows: all tests passed"
