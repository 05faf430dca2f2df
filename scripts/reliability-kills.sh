#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the kill test (tests/e2e/reliability_kills_test.sh) with more kills
# than CI does: each run gets a fresh ticket and certificate derivation, is
# killed with SIGKILL at a random moment, and is followed by a run that must
# succeed; then the 20 simultaneous starts, without and with LOCK_WAIT, and a
# copy under another program path; then RELIABILITY_SIGNALS (default 20)
# stop signals and kills at random moments of a list of about 1,000 pages.
# Prints the figures at the end.
#
#   scripts/reliability-kills.sh [BUILD-FOLDER] [KILLS]
#
# BUILD-FOLDER defaults to build (it must hold vezorad and afip-sim:
# cmake --build build --target vezorad afip-sim); KILLS to
# $RELIABILITY_KILLS, else 1000. Needs what the end-to-end tests need
# (openssl, jq, setsid, pgrep).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
export RELIABILITY_KILLS=${2:-${RELIABILITY_KILLS:-1000}}
export VEZORAD_BIN=$build/vezorad
export AFIP_SIM_BIN=$build/afip-sim
export PKI_SCRIPT=$PWD/tools/afip-sim/make-pki.sh
export SAMPLES_DIR=$PWD/tests/data/afip-samples
export E2E_LIB=$PWD/tests/e2e/lib.sh
for program in "$VEZORAD_BIN" "$AFIP_SIM_BIN"; do
  [[ -x $program ]] || { echo "missing $program: build it first" >&2; exit 1; }
done
exec bash tests/e2e/reliability_kills_test.sh
