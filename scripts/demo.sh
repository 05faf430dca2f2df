#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The program's main job on the local AFIP simulator: installs what is needed,
# builds, starts the simulator with a test certificate, runs the transactions
# T, M, L1, L2 and CC in silent mode, then restarts the simulator speaking
# WSFECRED's current contract and runs CO and I with the contract setting v2
# (I reports an accepted invoice under the first account CO listed), then a
# receiver's day (L2 of what waits, AF, RF, HC and ST), prints every file
# they leave and stops the simulator. Nothing outside the build
# folder and a temporary folder is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
./scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vezorad afip-sim

work=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-demo.XXXXXX")
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

eval "$(AFIP_SIM_BIN="$repo/build/afip-sim" tools/afip-sim/start-sim.sh --dir "$work/sim" --no-replay-check)"
sim_pid=$AFIP_SIM_PID
echo "== simulator on $VEZORAD_WSFECRED_HOST_TEST, represented CUIT $VEZORAD_CUIT"

mkdir -p "$work/run/in" "$work/run/out"
cd "$work/run"
cp "$AFIP_SIM_CERTIFICATE" certif.pfx
export VEZORAD_UI=console

show() {
  # Prints a result file as the accounting program would read it: Windows-1252
  # turned into UTF-8 for the terminal, CR LF shown as line ends.
  local f
  for f in "$@"; do
    [ -f "$f" ] || continue
    echo "--- $f"
    iconv -f WINDOWS-1252 -t UTF-8 "$f" | tr -d '\r'
  done
}

run() {
  local params=$1
  echo
  echo "== vezorad $params"
  "$repo/build/vezorad" "$params"
  show out/tamuerro.txt
}

pw=$AFIP_SIM_PASSWORD
today=$(date +%Y%m%d)
run ",,certif.pfx,S,in,out,$pw,T"
show out/tamugfc_tabla_*.csv
run ",,certif.pfx,S,in,out,$pw,M,20111111112,$today"
show out/tamucae.csv
run ",,certif.pfx,S,in,out,$pw,L1,E"
show out/tamugfc_listadoctasctes.csv
run ",,certif.pfx,S,in,out,$pw,L2,E"
show out/tamugfc_listadocbtes.csv
account=$(head -n 1 out/tamugfc_listadoctasctes.csv | tr -d '\r' | cut -d, -f5-8)
run ",,certif.pfx,S,in,out,$pw,CC,$account"
show out/tamugfc_listadocuenta.csv

# The current contract: the simulator restarted speaking it (the cached
# ticket stays good), the program set to it.
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
eval "$(AFIP_SIM_BIN="$repo/build/afip-sim" "$repo/tools/afip-sim/start-sim.sh" --dir "$work/sim" --no-replay-check \
  --contract v2)"
sim_pid=$AFIP_SIM_PID
export VEZORAD_WSFECRED_CONTRACT=v2
echo
echo "== WSFECRED_CONTRACT=v2: the simulator speaks the current contract"
run ",,certif.pfx,S,in,out,$pw,L1,E,,Aceptada"
invoice=$(head -n 1 out/tamugfc_listadoctasctes.csv | tr -d '\r' | cut -d, -f5-8)
run ",,certif.pfx,S,in,out,$pw,CO"
show out/tamugfc_tabla_cuentascomitente.csv
agent_account=$(head -n 1 out/tamugfc_tabla_cuentascomitente.csv | tr -d '\r' | cut -d, -f1-2)
run ",,certif.pfx,S,in,out,$pw,I,$invoice,$agent_account"
show out/tamucae.csv

# A receiver's day: what waits for the company's decision (vouchers received,
# state Recepcionado), one invoice accepted and another rejected, the first
# one's history, and the services' state. The simulator restarts with notes
# waiting for the receiver and keeps the accounts' states while it runs.
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
eval "$(AFIP_SIM_BIN="$repo/build/afip-sim" "$repo/tools/afip-sim/start-sim.sh" --dir "$work/sim" --no-replay-check \
  --contract v2 --pending-notes --data-size 20)"
sim_pid=$AFIP_SIM_PID
echo
echo "== a receiver's day"
run ",,certif.pfx,S,in,out,$pw,L2,R,,,Recepcionado"
show out/tamugfc_listadocbtes.csv
# Invoices (types 201, 206, 211) as issuer,type,point of sale,number.
tr -d '\r' <out/tamugfc_listadocbtes.csv |
  awk -F, '$1 == 1 && $4 ~ /^(201|206|211)$/ { print $2 "," $4 "," $5 "," $6 }' >"$work/waiting"
accept=$(sed -n 1p "$work/waiting")
reject=$(sed -n 2p "$work/waiting")
printf 'H,%s,\r\nR,6,1500.00,3,"Ganancias, RG 830"\r\n' "$accept" >in/fecred_af.csv
run ",,certif.pfx,S,in,out,$pw,AF,$accept,,98484.50,PES,1,,,1500"
show out/tamucae.csv
printf 'H,%s,\r\nM,1,Mercaderia no entregada,"Faltan 2 cajas, remito 4"\r\n' "$reject" >in/fecred_rf.csv
run ",,certif.pfx,S,in,out,$pw,RF,$reject"
show out/tamucae.csv
run ",,certif.pfx,S,in,out,$pw,HC,$accept"
show out/tamugfc_historialctacte.csv
run ",,certif.pfx,S,in,out,,ST"
show out/tamugfc_estado.csv
echo
echo "== files left in $work/run:"
(cd "$work/run" && find . -type f | sort)
