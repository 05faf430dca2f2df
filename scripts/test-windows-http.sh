#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the WinHTTP client's test (win32_http_test.exe, built by
# scripts/build-windows.sh) under wine against the Linux simulator on
# 127.0.0.1: trusted and untrusted CA files, a refused port and a time-out.
# The simulator is the Linux build's afip-sim ($AFIP_SIM_BIN, else a build
# folder's, as tools/afip-sim/start-sim.sh looks for it), started here in a
# folder of its own and stopped at the end.
# Called by scripts/test-windows.sh with its wine prefix (VEZORAD_WINE_READY=1
# and WINEPREFIX set); alone, it starts a throw-away prefix of its own.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-win}"
test_exe="$build/win32_http_test.exe"
if [ ! -f "$test_exe" ]; then
  echo "test-windows-http: $test_exe missing; run scripts/build-windows.sh first" >&2
  exit 2
fi

source "$root/scripts/wine-program.sh" test-windows-http

work="$(mktemp -d /tmp/vezorad-winhttp.XXXXXX)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  wine_end_prefix
  rm -rf "$work"
}
trap cleanup EXIT

if [ "${VEZORAD_WINE_READY:-}" != 1 ]; then
  unset DISPLAY
  wine_own_prefix "$(mktemp -d /tmp/vezorad-wine.XXXXXX)"
fi

# The simulator, with its PKI, control file and request log in $work/sim.
eval "$("$root/tools/afip-sim/start-sim.sh" --dir "$work/sim")"
sim_pid="$AFIP_SIM_PID"
sim_port="${VEZORAD_WSFECRED_HOST_TEST##*:}"
# A local port nothing listens on: the first of a few random ones that
# refuses a connection.
refused_port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then refused_port=$candidate; break; fi
done
[ -n "$refused_port" ] || { echo "test-windows-http: no free local port found" >&2; exit 1; }

echo "test-windows-http: simulator on 127.0.0.1:$sim_port, refused port $refused_port"
export VEZORAD_TEST_SIM_PORT="$sim_port" VEZORAD_TEST_SIM_DIR="$work/sim" \
  VEZORAD_TEST_REFUSED_PORT="$refused_port"
# wine hands the Linux environment to the Windows program.
export WINEDEBUG="${WINEDEBUG:--all}"
if ! (cd "$build" && "$wine_program" ./win32_http_test.exe --gtest_color=no); then
  echo "test-windows-http: win32_http_test.exe FAILED" >&2
  exit 1
fi
echo "test-windows-http: all tests passed"
