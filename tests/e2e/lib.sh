# SPDX-License-Identifier: Apache-2.0
# Shared helpers of the end-to-end tests (bash; sourced, never run).
#
#   source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
#   e2e_setup                      # temp folder $WORK (cwd), PKI in $WORK/pki,
#                                  # $WORK/certif.pfx, console UI, box log
#   sim_start [afip-sim options]   # simulator on a free port; exports the
#                                  # VEZORAD_* settings it prints; SIM_PORT, SIM_PID
#   sim_script FILE...             # the next WSFECRED requests get these files
#   sim_control LINE...            # raw control lines, e.g. "fault=empty",
#                                  # "target=wsaa fault=masked", "file=x status=500"
#   run_vezorad "1,,certif.pfx,S,,,$E2E_PASSWORD,M,..." [STDIN-FILE]
#                                  # runs $VEZORAD_BIN in $WORK (timeout 120 s);
#                                  # $RC = exit status, $WORK/stdout, $WORK/stderr
#   fail MESSAGE                   # records a failure (the test goes on)
#   assert_eq EXPECTED ACTUAL [WHAT]
#   assert_file_bytes FILE FORMAT [ARGS...]   # FILE holds exactly printf FORMAT ARGS
#   assert_absent FILE
#   assert_contains FILE TEXT
#   box_count                      # boxes and forms shown so far
#   box_field N KEY                # KEY of the N-th box (1-based): kind, title,
#                                  # text, answer, cuit, date; raw text, null as "null"
#   sim_requests PATH-FRAGMENT     # requests logged whose path contains the fragment
#   sim_request_body N             # body of the N-th logged request (1-based)
#   sim_request_header N NAME      # a header of the N-th logged request
#
# Environment (set by CTest): VEZORAD_BIN, AFIP_SIM_BIN, PKI_SCRIPT, SAMPLES_DIR.
# Exported for tests: WORK, E2E_CUIT (20000000001), E2E_PASSWORD (test1234;
# a test may set another before e2e_setup, which makes the PKI with it).
# The test's exit status is 1 when any assertion failed, else 0; the folder
# and the simulator are removed on exit (set E2E_KEEP=1 to keep the folder).
# With E2E_SECRETS_DIR set (CTest sets it), each test also leaves there, in
# a folder of its own, a copy of every file each run_vezorad call wrote or
# changed (its console output and the box log included; the simulator's
# files aside) as it stood when the run ended, and at the end the
# simulator's request log, for the secrets scan that runs after the suite.
# Needs: bash, openssl, jq (Debian package jq), timeout (coreutils).

E2E_FAILURES=0
E2E_CUIT=20000000001
E2E_PASSWORD=test1234
SIM_PID=

fail() {
  E2E_FAILURES=$((E2E_FAILURES + 1))
  # Name the test's own line, not the helper's.
  local i=1
  while [[ ${BASH_SOURCE[i]:-} == "${BASH_SOURCE[0]}" ]]; do i=$((i + 1)); done
  echo "FAIL: $* (${BASH_SOURCE[i]##*/}:${BASH_LINENO[i - 1]})" >&2
}

e2e_cleanup() {
  local status=$?
  sim_stop
  cd / || true
  if [[ -n ${E2E_KEPT:-} && -f ${WORK:-}/sim.jsonl ]]; then
    cp "$WORK/sim.jsonl" "$E2E_KEPT/sim.jsonl"
  fi
  if [[ -n ${WORK:-} && -d $WORK ]]; then
    if [[ ${E2E_KEEP:-} == 1 || $E2E_FAILURES -gt 0 && -n ${E2E_KEEP_FAILED:-} ]]; then
      echo "kept: $WORK" >&2
    else
      rm -rf "$WORK"
    fi
  fi
  if [[ $E2E_FAILURES -gt 0 ]]; then
    echo "$E2E_FAILURES failure(s)" >&2
    exit 1
  fi
  exit "$status"
}

e2e_setup() {
  : "${VEZORAD_BIN:?VEZORAD_BIN must name the vezorad program}"
  : "${AFIP_SIM_BIN:?AFIP_SIM_BIN must name the afip-sim program}"
  : "${PKI_SCRIPT:?PKI_SCRIPT must name make-pki.sh}"
  command -v jq >/dev/null || { echo "FAIL: jq is required (Debian package jq)" >&2; exit 1; }
  # Settings from the caller's environment must not leak into a test.
  local name
  for name in $(compgen -e | grep '^VEZORAD_' || true); do
    [[ $name == VEZORAD_BIN ]] || unset "$name"
  done
  unset DEBUG NOVERSIONCHECK
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-e2e.XXXXXX")
  export WORK
  trap e2e_cleanup EXIT
  cd "$WORK" || exit 1
  "$PKI_SCRIPT" "$WORK/pki" "$E2E_CUIT" "$E2E_PASSWORD" || { echo "FAIL: make-pki.sh failed" >&2; exit 1; }
  cp "$WORK/pki/certif.pfx" "$WORK/certif.pfx"
  # A lock folder of its own, so tests run in parallel do not meet each
  # other's single-instance lock.
  mkdir -p "$WORK/run" && chmod 700 "$WORK/run"
  export XDG_RUNTIME_DIR=$WORK/run
  export VEZORAD_UI=console
  export VEZORAD_BOX_LOG=$WORK/boxes.jsonl
  export E2E_CUIT E2E_PASSWORD
  E2E_KEPT=
  if [[ -n ${E2E_SECRETS_DIR:-} ]]; then
    mkdir -p "$E2E_SECRETS_DIR"
    E2E_KEPT=$(mktemp -d "$E2E_SECRETS_DIR/${0##*/}.XXXXXX")
  fi
}

# The files of $WORK (the PKI and the simulator's files aside), one line
# each: modification time, size, inode, path.
e2e_files_state() {
  (cd "$WORK" && find . -path ./pki -prune -o -type f ! -name 'sim.*' -printf '%T@ %s %i %p\n') |
    LC_ALL=C sort
}

# Copies the files that the run that just ended created or changed into the
# next run.N folder of $E2E_KEPT (see the header).
e2e_keep_run() {
  [[ -n ${E2E_KEPT:-} && -f $E2E_KEPT/.before-run ]] || return 0
  E2E_RUNS=$((${E2E_RUNS:-0} + 1))
  local into=$E2E_KEPT/run.$E2E_RUNS
  mkdir -p "$into"
  e2e_files_state | LC_ALL=C comm -13 "$E2E_KEPT/.before-run" - | cut -d ' ' -f 4- |
    (cd "$WORK" && tr '\n' '\0' | xargs -0 -r cp --parents -t "$into" 2>/dev/null)
  return 0
}

sim_start() {
  : >"$WORK/sim.control"
  # The output of an earlier simulator must not be taken for this one's.
  rm -f "$WORK/sim.out" "$WORK/sim.err"
  "$AFIP_SIM_BIN" --pki "$WORK/pki" --port 0 --log "$WORK/sim.jsonl" --control "$WORK/sim.control" \
    --cuit "$E2E_CUIT" "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  local i
  for ((i = 0; i < 200; i++)); do
    grep -qx READY "$WORK/sim.out" 2>/dev/null && break
    if ! kill -0 "$SIM_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  if ! grep -qx READY "$WORK/sim.out" 2>/dev/null; then
    echo "FAIL: the simulator did not start:" >&2
    cat "$WORK/sim.err" >&2
    sim_stop
    exit 1
  fi
  local line
  while IFS= read -r line; do
    case $line in
      VEZORAD_*=*) export "${line?}" ;;
      AFIP_SIM_PORT=*) SIM_PORT=${line#AFIP_SIM_PORT=} ;;
    esac
  done <"$WORK/sim.out"
  export SIM_PORT SIM_PID
}

sim_stop() {
  if [[ -n ${SIM_PID:-} ]]; then
    kill "$SIM_PID" 2>/dev/null
    wait "$SIM_PID" 2>/dev/null
    SIM_PID=
  fi
  return 0
}

sim_script() {
  local f
  for f in "$@"; do
    [[ -f $f ]] || fail "sim_script: no file $f"
    printf 'file=%s\n' "$f" >>"$WORK/sim.control"
  done
}

sim_control() {
  local l
  for l in "$@"; do printf '%s\n' "$l" >>"$WORK/sim.control"; done
}

run_vezorad() {
  local params=$1 input=${2:-/dev/null}
  if [[ -n ${E2E_KEPT:-} ]]; then e2e_files_state >"$E2E_KEPT/.before-run"; fi
  (cd "$WORK" && timeout 120 "$VEZORAD_BIN" "$params" <"$input" >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  [[ $RC -eq 124 ]] && fail "vezorad did not end within 120 s"
  e2e_keep_run
  return 0
}

assert_eq() {
  if [[ "$1" != "$2" ]]; then
    fail "${3:-value}: expected '$1', got '$2'"
  fi
}

assert_file_bytes() {
  local file=$1 format=$2
  shift 2
  if [[ ! -f $file ]]; then
    fail "missing file $file"
    return
  fi
  # shellcheck disable=SC2059
  printf -- "$format" "$@" >"$WORK/.expected"
  if ! cmp -s "$WORK/.expected" "$file"; then
    fail "$file differs from the expected bytes"
    echo "--- expected:" >&2
    od -c "$WORK/.expected" | head -40 >&2
    echo "--- actual:" >&2
    od -c "$file" | head -40 >&2
  fi
}

assert_absent() {
  [[ -e $1 ]] && fail "file $1 should not exist"
  return 0
}

assert_contains() {
  if [[ ! -f $1 ]]; then
    fail "missing file $1"
  elif ! grep -qF -- "$2" "$1"; then
    fail "$1 does not contain '$2'"
  fi
}

box_count() {
  if [[ -f $VEZORAD_BOX_LOG ]]; then
    wc -l <"$VEZORAD_BOX_LOG" | tr -d ' '
  else
    echo 0
  fi
}

box_field() {
  [[ -f $VEZORAD_BOX_LOG ]] || { echo ""; return; }
  sed -n "${1}p" "$VEZORAD_BOX_LOG" | jq -j --arg k "$2" '.[$k] | if type == "string" then . else tojson end'
}

sim_requests() {
  [[ -f $WORK/sim.jsonl ]] || { echo 0; return; }
  jq -r .path "$WORK/sim.jsonl" | grep -cF -- "$1"
}

sim_request_body() {
  sed -n "${1}p" "$WORK/sim.jsonl" | jq -j .body
}

sim_request_header() {
  sed -n "${1}p" "$WORK/sim.jsonl" | jq -j --arg h "$2" \
    '.headers | to_entries | map(select(.key | ascii_downcase == ($h | ascii_downcase))) | .[0].value // ""'
}
