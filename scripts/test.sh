#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what the tests need, builds from scratch and runs every test:
#   1. a normal build: unit tests and end-to-end tests (real binary, local
#      simulator, real openssl, GTK dialogs under Xvfb), then the Debian
#      package (scripts/test-package.sh);
#   2. the Windows program, cross-built with mingw-w64 and tested under wine
#      (scripts/build-windows.sh, scripts/test-windows.sh): the unit tests,
#      the Windows platform's own tests, vezorad.exe end to end against the
#      simulator (its files compared with the Linux program's) and the dialogs;
#   3. a build under AddressSanitizer and UndefinedBehaviorSanitizer: the
#      unit tests again;
#   4. the fuzz targets for one minute each (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-windows-deps.sh

jobs=$(nproc)
rm -rf build build-sanitize build-win

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" -LE e2e)
# The end-to-end tests start servers, a virtual display and the real program;
# one at a time, so that no test's timing depends on what else runs.
(cd build && ctest --output-on-failure -j1 -L e2e)
# The Debian package: built, its metadata and contents checked, its program
# extracted and run against the simulator.
BUILD_DIR=build JOBS="$jobs" ./scripts/test-package.sh

# 2. The Windows program under wine.
BUILD_DIR=build-win JOBS="$jobs" ./scripts/build-windows.sh
BUILD_DIR=build-win LINUX_BUILD_DIR=build ./scripts/test-windows.sh

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVEZORAD_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs" -LE e2e)
# 4. The fuzz targets (clang, libFuzzer, AddressSanitizer and
#    UndefinedBehaviorSanitizer), one minute each; a finding fails the run.
FUZZ_SECONDS=60 ./scripts/fuzz.sh
echo "test.sh: all tests passed"
