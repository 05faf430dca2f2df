#!/usr/bin/env bash
# Cross-builds the Windows platform layer and its tests with mingw-w64 into
# build-win (or $BUILD_DIR): the library vezorad_platform_win32, the test
# program win32_platform_test.exe and its child echo_args.exe, and the
# WinHTTP client's test win32_http_test.exe. The tools come
# from scripts/install-windows-deps.sh.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-win}"
jobs="${JOBS:-2}"

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build" -j "$jobs"
echo "build-windows: built in $build"
