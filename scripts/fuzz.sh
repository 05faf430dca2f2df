#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer; folder build-fuzz) and runs each one for
# FUZZ_SECONDS seconds (default 60) from its seed corpus, one process at a
# time. Fails on any finding: a crash, a broken promise of a target, a leak,
# a time-out or an UndefinedBehaviorSanitizer report. Prints the executions of
# each target from libFuzzer's final statistics.
#
#   FUZZ_SECONDS=600 ./scripts/fuzz.sh               every target, 10 minutes each
#   FUZZ_TARGETS="xml_reader digest" ./scripts/fuzz.sh   only these targets
#   FUZZ_KEEP=/tmp/corpora ./scripts/fuzz.sh         keep the grown corpora there
#   FUZZ_RUNS=10000000 FUZZ_SECONDS=3600 ./scripts/fuzz.sh
#                                  stop each target after that many executions
#                                  (or FUZZ_SECONDS, whichever comes first)
#   FUZZ_MAX_LEN=2048 ./scripts/fuzz.sh              longest input tried (bytes;
#                                  default: the longest seed)
#
# The seeds are copied to a scratch folder first, so the repository's corpus
# never grows by itself; a finding is left in the scratch folder (its path is
# printed) to be minimised and, once mended, added to tests/fuzz/corpus/<target>/
# where the ordinary test build replays it as fuzz_replay.<target>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"xml_reader digest wsaa_answer ticket_file command_line installation_settings"}
build=build-fuzz

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (./scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEZORAD_FUZZ=ON -DVEZORAD_TESTS=OFF -DVEZORAD_SIMULATOR=OFF -DVEZORAD_GTK=OFF >/dev/null
fi
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j"$(nproc)" --target "${build_targets[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-fuzz.XXXXXX")
# A small quarantine keeps memory (and page faults) low; a use after free
# within one input is still caught.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}

failed=()
printf '%-24s %12s %8s %8s %s\n' target executions exec/s seconds outcome
for t in $targets; do
  corpus="$scratch/$t"
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"$t"/* "$corpus"/
  dict=tests/fuzz/xml.dict
  case $t in command_line | installation_settings) dict=tests/fuzz/command_line.dict ;; esac
  log="$scratch/$t.log"
  limits=(-max_total_time="$seconds")
  [ -n "${FUZZ_RUNS:-}" ] && limits+=(-runs="$FUZZ_RUNS")
  [ -n "${FUZZ_MAX_LEN:-}" ] && limits+=(-max_len="$FUZZ_MAX_LEN")
  status=0
  started=$SECONDS
  "$build/tests/fuzz/fuzz_$t" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 \
    -dict="$dict" -print_final_stats=1 -error_exitcode=77 -timeout_exitcode=78 \
    -artifact_prefix="$scratch/$t-" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ] && ! grep -q -e 'runtime error:' -e 'ERROR: AddressSanitizer' "$log"; then
    outcome="no finding"
  else
    outcome="FINDING (status $status): see $log and $scratch/$t-*"
    failed+=("$t")
    grep -m 5 -e 'broken promise' -e 'runtime error:' -e 'ERROR:' -e 'SUMMARY:' "$log" >&2 || true
  fi
  printf '%-24s %12s %8s %8s %s\n' "$t" "${runs:-?}" "${rate:-?}" "$((SECONDS - started))" "$outcome"
  if [ -n "${FUZZ_KEEP:-}" ]; then
    mkdir -p "$FUZZ_KEEP/$t"
    cp "$corpus"/* "$FUZZ_KEEP/$t"/
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]} (scratch folder $scratch kept)" >&2
  exit 1
fi
rm -rf "$scratch"
echo "fuzz.sh: no finding in $seconds s per target"
