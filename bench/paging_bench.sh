#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Benchmark of a paged list (not a test): transaction L2 over a voucher list
# that the service hands out in pages, against curl fetching the same pages
# on one connection.
#
#   - The simulator speaks the current contract and pages L2 by PAGE_SIZE
#     (default 1,000) vouchers; its data set gives the represented company
#     VOUCHERS (default 100,000) vouchers as issuer: VOUCHERS / PAGE_SIZE
#     pages (100).
#   - vezorad runs L2 as issuer (silent, ticket cached, contract setting v2):
#     wall time, CPU time (user + system), peak resident memory (GNU time),
#     and the number of connections its pages went over (the simulator's log).
#   - curl posts the program's own requests, every page of them, taken from
#     the simulator's request log (same ticket, same bytes, same SOAPAction),
#     in one process with --next: one connection for all pages (checked), each
#     answer written to one file as the program keeps its answer copy. Wall
#     time, and the size of the largest page.
#   - Memory: the program's peak against the largest page, whole process and
#     above the program's own footprint (the peak of an M run with a cached
#     ticket: same start-up, ticket, TLS and one exchange). With MASSIF=1,
#     also the heap peak of one L2 run under valgrind's massif.
# Prints a Markdown table. Each time is the median of RUNS runs (default 3);
# each program run is paired with the curl run that follows it, and the
# median of the pairs' ratios is printed with their range. The load average
# (1 minute) when the timed runs began and when they ended is printed after
# the table: on a shared machine the figures move with it.
#
#   bench/paging_bench.sh [BUILD-DIR]
# Needs: the vezorad and afip-sim programs (BUILD-DIR, default ./build), curl,
# jq, openssl, GNU time (/usr/bin/time); valgrind for MASSIF=1.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
BIN=${VEZORAD_BIN:-$build/vezorad}
SIM=${AFIP_SIM_BIN:-$build/afip-sim}
RUNS=${RUNS:-3}
VOUCHERS=${VOUCHERS:-100000}
PAGE_SIZE=${PAGE_SIZE:-1000}
MASSIF=${MASSIF:-0}
for tool in curl jq openssl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "paging_bench: $tool is required" >&2; exit 1; }
done
[[ $MASSIF != 1 ]] || command -v valgrind >/dev/null || { echo "paging_bench: valgrind is required for MASSIF=1" >&2; exit 1; }
[[ -x $BIN && -x $SIM ]] || { echo "paging_bench: build vezorad and afip-sim first ($build)" >&2; exit 1; }
pages=$(( (VOUCHERS + PAGE_SIZE - 1) / PAGE_SIZE ))

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-paging-bench.XXXXXX")
SIM_PID=
# The simulator's end status (killed) must not stop the clean-up under set -e.
cleanup() {
  if [[ -n $SIM_PID ]]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"
"$repo/tools/afip-sim/make-pki.sh" "$WORK/pki" 20000000001 test1234 >/dev/null
cp pki/certif.pfx certif.pfx
mkdir -p in out run
export XDG_RUNTIME_DIR=$WORK/run VEZORAD_UI=console VEZORAD_WSFECRED_CONTRACT=v2
unset DEBUG NOVERSIONCHECK VEZORAD_BOX_LOG

# The data set gives the issuer half of its vouchers.
: >"$WORK/sim.jsonl"
"$SIM" --pki "$WORK/pki" --port 0 --log "$WORK/sim.jsonl" --data-size $((VOUCHERS * 2)) \
  --contract v2 --page-size "$PAGE_SIZE" >"$WORK/sim.out" 2>"$WORK/sim.err" &
SIM_PID=$!
for _ in $(seq 1200); do grep -qx READY "$WORK/sim.out" 2>/dev/null && break; sleep 0.1; done
grep -qx READY "$WORK/sim.out" || { echo "paging_bench: the simulator did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }
while IFS= read -r line; do
  case $line in VEZORAD_*=*) export "${line?}" ;; esac
done <"$WORK/sim.out"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# vezorad_run CODE VALUES -> prints "seconds peak-kB cpu-seconds"
vezorad_run() {
  /usr/bin/time -f '%e %M %U %S' -o "$WORK/time.out" "$BIN" "0,,certif.pfx,S,in,out,test1234,$1" </dev/null >/dev/null 2>&1
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$WORK/time.out"
}

# The first run obtains and caches the ticket, and leaves the requests of
# every page in the log.
vezorad_run L2,E >/dev/null
vouchers=$(grep -c '^1,' out/tamugfc_listadocbtes.csv || true)
jq -c 'select(.service == "wsfecred")' "$WORK/sim.jsonl" >"$WORK/fecred.jsonl"
posted=$(wc -l <"$WORK/fecred.jsonl")
if [[ $vouchers != "$VOUCHERS" || $posted != "$pages" ]]; then
  echo "paging_bench: expected $VOUCHERS vouchers in $pages requests, the program wrote $vouchers in $posted" >&2
  exit 1
fi
# The connections the program's pages went over (the simulator logs the
# client's address and port of each request).
program_connections=$(jq -r .connection "$WORK/fecred.jsonl" | sort -u | wc -l)
action=$(head -n 1 "$WORK/fecred.jsonl" | jq -r '.headers.SOAPAction // .headers.soapaction')
path=$(head -n 1 "$WORK/fecred.jsonl" | jq -r .path)
url="https://$VEZORAD_WSFECRED_HOST_TEST$path"
mkdir -p "$WORK/bodies"
i=0
while IFS= read -r entry; do
  i=$((i + 1))
  jq -j .body <<<"$entry" >"$WORK/bodies/$i.xml"
done <"$WORK/fecred.jsonl"

# One curl process, one segment per page.
curl_args=()
for i in $(seq "$pages"); do
  [[ $i -gt 1 ]] && curl_args+=(--next)
  curl_args+=(-sS --cacert "$VEZORAD_CA_FILE" -o "$WORK/curl.page"
    -w '%{num_connects} %{size_download}\n' -H "SOAPAction: $action"
    -H 'Content-Type: text/xml;charset=UTF-8' --data-binary @"$WORK/bodies/$i.xml" "$url")
done
# curl_run -> prints "seconds connections largest-page-bytes"
curl_run() {
  /usr/bin/time -f '%e' -o "$WORK/time.out" curl "${curl_args[@]}" >"$WORK/curl.w"
  local connections largest
  read -r connections largest < <(awk '{ c += $1; if ($2 > m) m = $2 } END { print c, m }' "$WORK/curl.w")
  echo "$(cat "$WORK/time.out") $connections $largest"
}

load() { awk '{ print $1 }' /proc/loadavg; }
load_before=$(load)
: >"$WORK/v.times"; : >"$WORK/v.mem"; : >"$WORK/v.cpu"; : >"$WORK/c.times"; : >"$WORK/ratios"
for _ in $(seq "$RUNS"); do
  # What the runs before left to write back goes to disk first, outside the
  # timing: otherwise the kernel's write-back of earlier lists falls on
  # whichever run comes later, and the program writes 30 MB a run.
  sync
  read -r t m cpu < <(vezorad_run L2,E)
  echo "$t" >>"$WORK/v.times"; echo "$m" >>"$WORK/v.mem"; echo "$cpu" >>"$WORK/v.cpu"
  sync
  read -r ct connections largest < <(curl_run)
  echo "$ct" >>"$WORK/c.times"
  ratio "$t" "$ct" >>"$WORK/ratios"; echo >>"$WORK/ratios"
  [[ $connections == 1 ]] || { echo "paging_bench: curl opened $connections connections" >&2; exit 1; }
done
vt=$(median <"$WORK/v.times"); vm=$(median <"$WORK/v.mem"); vc=$(median <"$WORK/v.cpu")
ct=$(median <"$WORK/c.times")
# Each program run is followed at once by a curl run; the ratio within each
# pair is steadier than the ratio of medians on a shared machine.
pair_ratio=$(median <"$WORK/ratios")
pair_range=$(sort -g "$WORK/ratios" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " to " hi }')
load_after=$(load)

# The program's own footprint: an M run with the cached ticket.
: >"$WORK/m.mem"
for _ in $(seq "$RUNS"); do
  read -r _ m _ < <(vezorad_run M,30222222223,20240521)
  echo "$m" >>"$WORK/m.mem"
done
mm=$(median <"$WORK/m.mem")
growth=$((vm - mm))

page_kb=$((largest / 1024))
echo "| measure | vezorad | curl | ratio | target |"
echo "|---|---|---|---|---|"
echo "| L2, $vouchers vouchers in $pages pages of $PAGE_SIZE: time | ${vt} s | ${ct} s | $(ratio "$vt" "$ct") | |"
echo "| L2: time, ratio within each run pair (median; range) | | | $pair_ratio ($pair_range) | median ≤ 1.15, every pair ≤ 1.3 |"
echo "| L2: CPU time (user + system) | ${vc} s | | | |"
echo "| L2: connections for the $pages pages | $program_connections | 1 | | |"
echo "| L2: peak memory, whole process / largest page | $((vm / 1024)) MB | ${page_kb} kB | $(ratio "$vm" "$page_kb") | |"
echo "| M: peak memory, whole process (the program's footprint) | $((mm / 1024)) MB | | | |"
echo "| L2: peak memory above the footprint / largest page | $((growth / 1024)) MB | ${page_kb} kB | $(ratio "$growth" "$page_kb") | ≤ 4 |"

if [[ $MASSIF == 1 ]]; then
  valgrind --tool=massif --massif-out-file="$WORK/massif.out" \
    "$BIN" "0,,certif.pfx,S,in,out,test1234,L2,E" </dev/null >/dev/null 2>&1
  heap=$(awk -F= '/^mem_heap_B=/ { if ($2 > m) m = $2 } END { print m }' "$WORK/massif.out")
  echo "| L2: heap peak (massif) / largest page | $((heap / 1024)) kB | ${page_kb} kB | $(ratio "$heap" "$largest") | ≤ 4 |"
fi
echo
echo "Pairs in the order run (vezorad s / curl s = ratio):"
paste -d' ' "$WORK/v.times" "$WORK/c.times" | awk '{ printf "  %s / %s = %.2f\n", $1, $2, $1 / $2 }'
echo "Load average (1 minute): $load_before when the timed runs began, $load_after when they ended."
