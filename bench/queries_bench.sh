#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Benchmarks of the transactions against the local simulator (not a test):
#   - L2 over 10,000 and 100,000 vouchers: wall time and peak memory of the
#     real program, against curl fetching the same answer with the same
#     request (ticket included);
#   - M with a cached ticket, against a curl POST of the same envelope.
# Prints a Markdown table. Each figure is the median of RUNS runs (default 3).
# The load average (1 minute) at the start and at the end follows the table.
#
#   bench/queries_bench.sh [BUILD-DIR]
# Needs: the vezorad and afip-sim programs (BUILD-DIR, default ./build), curl,
# jq, openssl, GNU time (/usr/bin/time).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
BIN=${VEZORAD_BIN:-$build/vezorad}
SIM=${AFIP_SIM_BIN:-$build/afip-sim}
RUNS=${RUNS:-3}
SIZES=${SIZES:-"20000 200000"}  # data-set sizes; role E sees half of them
for tool in curl jq openssl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "queries_bench: $tool is required" >&2; exit 1; }
done
[[ -x $BIN && -x $SIM ]] || { echo "queries_bench: build vezorad and afip-sim first ($build)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-bench.XXXXXX")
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
export XDG_RUNTIME_DIR=$WORK/run VEZORAD_UI=console
unset DEBUG NOVERSIONCHECK VEZORAD_BOX_LOG

sim_start() {
  : >"$WORK/sim.jsonl"
  "$SIM" --pki "$WORK/pki" --port 0 --log "$WORK/sim.jsonl" --data-size "$1" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  for _ in $(seq 1200); do grep -qx READY "$WORK/sim.out" 2>/dev/null && break; sleep 0.1; done
  grep -qx READY "$WORK/sim.out" || { echo "queries_bench: the simulator did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }
  local line
  while IFS= read -r line; do
    case $line in VEZORAD_*=*) export "${line?}" ;; esac
  done <"$WORK/sim.out"
}
sim_stop() { kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null || true; SIM_PID=; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# vezorad_run CODE VALUES -> prints "seconds peak-kB cpu-seconds" (CPU: user +
# system; steadier than the wall time on a shared machine)
vezorad_run() {
  /usr/bin/time -f '%e %M %U %S' -o "$WORK/time.out" "$BIN" "0,,certif.pfx,S,in,out,test1234,$1" </dev/null >/dev/null 2>&1
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$WORK/time.out"
}

# curl_run BODY-FILE ACTION -> prints "seconds bytes"
curl_run() {
  curl -sS --cacert "$VEZORAD_CA_FILE" -o "$WORK/curl.answer" \
    -w '%{time_total} %{size_download}\n' -H "SOAPAction: $2" \
    -H 'Content-Type: text/xml;charset=UTF-8' --data-binary @"$1" \
    "https://$VEZORAD_WSFECRED_HOST_TEST/wsfecred/FECredService"
}

last_fecred_body() {
  jq -c 'select(.path | contains("FECredService"))' "$WORK/sim.jsonl" | tail -n 1 | jq -j .body >"$1"
}

load() { awk '{ print $1 }' /proc/loadavg; }
load_before=$(load)
ns=http://ar.gob.afip.wsfecred/FECredService/
echo "| measure | vezorad | curl | ratio |"
echo "|---|---|---|---|"
declare -A per_voucher counted
for size in $SIZES; do
  sim_start "$size"
  vezorad_run L2,E >/dev/null   # first run: obtains and caches the ticket
  vouchers=$(grep -c '^1,' out/tamugfc_listadocbtes.csv || true)
  last_fecred_body "$WORK/l2.xml"
  : >"$WORK/v.times"; : >"$WORK/v.mem"; : >"$WORK/c.times"; : >"$WORK/v.cpu"
  for _ in $(seq "$RUNS"); do
    sync  # earlier runs' writes go to disk outside the timing
    read -r t m cpu < <(vezorad_run L2,E)
    echo "$t" >>"$WORK/v.times"; echo "$m" >>"$WORK/v.mem"; echo "$cpu" >>"$WORK/v.cpu"
    sync
    read -r ct bytes < <(curl_run "$WORK/l2.xml" "${ns}consultarComprobantesRequest")
    echo "$ct" >>"$WORK/c.times"
  done
  vt=$(median <"$WORK/v.times"); vm=$(median <"$WORK/v.mem"); ct=$(median <"$WORK/c.times")
  vc=$(median <"$WORK/v.cpu")
  counted[$size]=$vouchers
  per_voucher[$size]=$(awk -v t="$vt" -v n="$vouchers" 'BEGIN { printf "%.3f", t * 1e6 / n }')
  echo "| L2, $vouchers vouchers, answer $((bytes / 1000)) kB: time | ${vt} s | ${ct} s | $(awk -v a="$vt" -v b="$ct" 'BEGIN { printf "%.2f", a / b }') |"
  echo "| L2, $vouchers vouchers: CPU time (user + system) | ${vc} s | | |"
  echo "| L2, $vouchers vouchers: peak memory / answer size | $((vm / 1024)) MB | $((bytes / 1048576)) MB | $(awk -v a="$vm" -v b="$bytes" 'BEGIN { printf "%.2f", a * 1024 / b }') |"
  echo "| L2, $vouchers vouchers: time per voucher | ${per_voucher[$size]} µs | | |"
  sim_stop
done
set -- $SIZES
if [[ $# -ge 2 ]]; then
  echo "| L2 time per voucher, ${counted[$2]} / ${counted[$1]} vouchers | | | $(awk -v a="${per_voucher[$2]}" -v b="${per_voucher[$1]}" 'BEGIN { printf "%.2f", a / b }') |"
fi

sim_start 10
vezorad_run M,30222222223,20240521 >/dev/null   # caches the ticket
last_fecred_body "$WORK/m.xml"
: >"$WORK/v.times"; : >"$WORK/c.times"
for _ in $(seq $((RUNS * 3))); do
  read -r t _ _ < <(vezorad_run M,30222222223,20240521)
  echo "$t" >>"$WORK/v.times"
  read -r ct _ < <(curl_run "$WORK/m.xml" "${ns}consultarMontoObligadoRecepcionRequest")
  echo "$ct" >>"$WORK/c.times"
done
vt=$(median <"$WORK/v.times"); ct=$(median <"$WORK/c.times")
echo "| M with a cached ticket: time | ${vt} s | ${ct} s | $(awk -v a="$vt" -v b="$ct" 'BEGIN { printf "%.2f", a / b }') |"
sim_stop
echo
echo "Load average (1 minute): $load_before at the start, $(load) at the end."
