#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# start-sim.sh [--dir DIR] [afip-sim options...]
#
# Creates a test PKI in DIR (default ${TMPDIR:-/tmp}/afip-sim; kept when it
# is already complete), starts the simulator in the background on a free
# local port and prints, as shell lines, everything needed to point vezorad
# (or curl) at it:
#   export VEZORAD_WSAA_HOST_TEST=127.0.0.1:PORT   (and _PROD, and WSFECRED's)
#   export VEZORAD_CA_FILE=DIR/ca.pem
#   export VEZORAD_CUIT=20000000001
#   export AFIP_SIM_CERTIFICATE=DIR/certif.pfx     (command-line position 3)
#   export AFIP_SIM_PASSWORD=test1234              (command-line position 7)
#   export AFIP_SIM_PID=...                        (kill it to stop)
# Use:  eval "$(tools/afip-sim/start-sim.sh)"
# The simulator's own output, its request log and control file stay in DIR
# (sim.out, sim.err, requests.jsonl, control).
# The program is $AFIP_SIM_BIN, else afip-sim in a build folder of this
# repository (build*/afip-sim), else afip-sim on the PATH.
set -euo pipefail

dir=${TMPDIR:-/tmp}/afip-sim
if [[ ${1:-} == --dir ]]; then
  dir=$2
  shift 2
fi
cuit=20000000001
password=test1234
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

bin=${AFIP_SIM_BIN:-}
if [[ -z $bin ]]; then
  for candidate in "$repo"/build/afip-sim "$repo"/build*/afip-sim; do
    if [[ -x $candidate ]]; then bin=$candidate; break; fi
  done
fi
if [[ -z $bin ]]; then bin=$(command -v afip-sim || true); fi
if [[ -z $bin ]]; then
  echo "start-sim.sh: afip-sim not found; build it (cmake --build build --target afip-sim) or set AFIP_SIM_BIN" >&2
  exit 1
fi

"$here/make-pki.sh" "$dir" "$cuit" "$password"
dir=$(cd "$dir" && pwd)
: >"$dir/control"
# The output of an earlier run in the same folder must not be taken for this one's.
rm -f "$dir/sim.out" "$dir/sim.err"
nohup "$bin" --pki "$dir" --port 0 --cuit "$cuit" --log "$dir/requests.jsonl" --control "$dir/control" "$@" \
  >"$dir/sim.out" 2>"$dir/sim.err" </dev/null &
pid=$!
for ((i = 0; i < 200; i++)); do
  grep -qx READY "$dir/sim.out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if ! grep -qx READY "$dir/sim.out" 2>/dev/null; then
  echo "start-sim.sh: the simulator did not start:" >&2
  cat "$dir/sim.err" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
grep '^VEZORAD_' "$dir/sim.out" | sed 's/^/export /'
echo "export AFIP_SIM_CERTIFICATE=$dir/certif.pfx"
echo "export AFIP_SIM_PASSWORD=$password"
echo "export AFIP_SIM_PID=$pid"
