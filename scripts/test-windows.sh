#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the Windows tests built by scripts/build-windows.sh under wine, in a
# throw-away wine prefix started once:
#   1. the unit tests of the shared libraries (the list build-win/unit-tests.txt);
#   2. the platform tests of src/platform/win32 (files, instance lock, process
#      runner with its child echo_args.exe);
#   3. the WinHTTP client against the Linux simulator (test-windows-http.sh);
#   4. vezorad.exe end to end against the Linux simulator, its files compared
#      byte for byte with the Linux program's (test-windows-e2e.sh; needs the
#      Linux build, $LINUX_BUILD_DIR or build);
#   5. the dialogs on a virtual display (test-windows-dialogs.sh).
# Prints every test's result; exits non-zero when any fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-win}"

source "$root/scripts/wine-program.sh" test-windows

if [ ! -f "$build/unit-tests.txt" ]; then
  echo "test-windows: $build/unit-tests.txt missing; run scripts/build-windows.sh first" >&2
  exit 2
fi
tests=()
while read -r name; do [ -n "$name" ] && tests+=("$name.exe"); done <"$build/unit-tests.txt"
tests+=(win32_platform_test.exe)
for t in "${tests[@]}"; do
  if [ ! -f "$build/$t" ]; then
    echo "test-windows: $build/$t missing; run scripts/build-windows.sh first" >&2
    exit 2
  fi
done

trap wine_end_prefix EXIT
# No display: wine must not try to open windows of its own.
unset DISPLAY
wine_own_prefix "$(mktemp -d /tmp/vezorad-wine.XXXXXX)"

failed=0
for t in "${tests[@]}"; do
  echo "test-windows: running $t"
  if ! (cd "$build" && "$wine_program" "./$t" --gtest_color=no --gtest_brief=1); then
    echo "test-windows: $t FAILED" >&2
    failed=1
  fi
done
# The WinHTTP client against the Linux simulator, in the same prefix.
if ! WINE="$wine_program" BUILD_DIR="$build" VEZORAD_WINE_READY=1 "$root/scripts/test-windows-http.sh"; then
  failed=1
fi
# The program end to end, in the same prefix.
if ! WINE="$wine_program" BUILD_DIR="$build" VEZORAD_WINE_READY=1 "$root/scripts/test-windows-e2e.sh"; then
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
