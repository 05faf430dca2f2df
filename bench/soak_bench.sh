#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Soak benchmark (not a test): N (default 1,000) M runs in a row with the
# cached ticket against the simulator, with every check of the soak test
# (tests/e2e/reliability_soak_test.sh, which this script runs with
# SOAK_RUNS=N): one WSAA request in all, every run clean with the first
# run's result, no file left behind, at most 16 descriptors per run and no
# connection left open at the simulator. Then the times: the mean wall time
# of the first 100 and of the last 100 runs and their ratio (last / first),
# which must not exceed RATIO_MAX (default 1.5): a program that slows down
# as runs pile up (a growing file read at every start, a leak outside the
# process) shows here.
#
#   bench/soak_bench.sh [BUILD-DIR]
#
# BUILD-DIR (default ./build) must hold vezorad and afip-sim; N, WINDOW (the
# runs compared at each end, default 100) and RATIO_MAX from the
# environment. Needs what the end-to-end tests need (openssl, jq, timeout)
# and awk. Prints a Markdown table; exit status 1 when a check or the bound
# fails.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
N=${N:-1000}
WINDOW=${WINDOW:-100}
RATIO_MAX=${RATIO_MAX:-1.5}
((N >= 2 * WINDOW)) || { echo "soak_bench: N ($N) must be at least twice WINDOW ($WINDOW)" >&2; exit 2; }
export VEZORAD_BIN=${VEZORAD_BIN:-$build/vezorad}
export AFIP_SIM_BIN=${AFIP_SIM_BIN:-$build/afip-sim}
for program in "$VEZORAD_BIN" "$AFIP_SIM_BIN"; do
  [[ -x $program ]] || { echo "soak_bench: missing $program: build it first" >&2; exit 2; }
done
export PKI_SCRIPT=$repo/tools/afip-sim/make-pki.sh
export SAMPLES_DIR=$repo/tests/data/afip-samples
export E2E_LIB=$repo/tests/e2e/lib.sh
unset E2E_SECRETS_DIR

times=$(mktemp "${TMPDIR:-/tmp}/vezorad-soak-times.XXXXXX")
trap 'rm -f "$times"' EXIT

status=0
SOAK_RUNS=$N SOAK_TIMES=$times bash "$repo/tests/e2e/reliability_soak_test.sh" || status=1
runs=$(wc -l <"$times")
((runs == N)) || { echo "soak_bench: $runs of $N runs timed" >&2; exit 1; }

# Each line: start and end of a run, in seconds; the durations in order.
durations=$(awk '{ printf "%.6f\n", $2 - $1 }' "$times")
# The median of a window too: a busy machine's spikes move the mean.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
first_median=$(head -n "$WINDOW" <<<"$durations" | median)
last_median=$(tail -n "$WINDOW" <<<"$durations" | median)
awk -v n="$N" -v w="$WINDOW" -v max="$RATIO_MAX" -v checks="$status" \
  -v fm="$first_median" -v lm="$last_median" '
  { t = $1; all += t; if (NR <= w) first += t; if (NR > n - w) last += t
    if (t > slowest) slowest = t }
  END {
    first /= w; last /= w; ratio = last / first
    printf "| runs | mean of all | first %d: mean, median | last %d: mean, median | last / first: means (bound), medians | slowest | checks |\n", w, w
    printf "|---|---|---|---|---|---|---|\n"
    printf "| %d | %.1f ms | %.1f ms, %.1f ms | %.1f ms, %.1f ms | %.3f (%s), %.3f | %.1f ms | %s |\n", n,
      all / n * 1000, first * 1000, fm * 1000, last * 1000, lm * 1000, ratio, max, lm / fm,
      slowest * 1000, checks == 0 ? "passed" : "FAILED"
    if (ratio > max) { printf "soak_bench: the last %d runs are %.3f times as slow as the first %d (bound %s)\n",
      w, ratio, w, max > "/dev/stderr"; exit 1 }
  }' <<<"$durations" || status=1
exit "$status"
