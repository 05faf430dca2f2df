# SPDX-License-Identifier: Apache-2.0
# Kills and simultaneous starts.
#
# RELIABILITY_KILLS runs (default 100), each with a fresh ticket and a fresh
# certificate derivation, are killed with SIGKILL at a random moment of
# their run: every other one alone (its openssl child, if any, runs on to its
# end), the others together with their child, as a scheduler ending a
# process group would. After each kill the ticket, the certificate and the
# key are whole or absent, and a follow-up run succeeds without anyone
# deleting a file: its result, no box, a whole ticket and nothing left over.
#
# Then 20 copies start at once while WSAA is slow: one runs, the 19 others
# are refused with "Program Already Running" once on standard error (under
# the console, unattended and display-less desktop interfaces) and in the
# box log, and nothing is corrupted. With LOCK_WAIT the 20 all complete, one
# after the other, on one WSAA request. A copy under another program path is
# not held back by the first path's lock.
#
# The figures go to standard output (ctest --output-on-failure -V shows them);
# scripts/reliability-kills.sh runs it with more kills.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
e2e_setup
command -v setsid >/dev/null && command -v pgrep >/dev/null ||
  { fail "setsid and pgrep are required (Debian packages util-linux, procps)"; exit 1; }
sim_start --no-replay-check

KILLS=${RELIABILITY_KILLS:-100}
mkdir -p in out
M=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,20111111112,20261213"
TICKET=out/tamugfc_${E2E_CUIT}_test.tkt
CRT=in/${E2E_CUIT}_test.crt
KEY=in/${E2E_CUIT}_test.key
LEFTOVER_PATTERN='^(\./)?(pedido_ticket\.xml|firmado\.tmp|tempcrt\.pem|.*\.(tkt|crt|key)\.tmp[0-9]+-[0-9]+)$'

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# What a killed run left that the next start must remove.
leftovers() {
  { find . -maxdepth 1 -type f -printf '%P\n'; find in out -maxdepth 1 -type f; } |
    grep -E "$LEFTOVER_PATTERN" | sort | tr '\n' ' '
}

# Fails unless the ticket, the certificate and the key are each absent or whole.
expect_whole_or_absent() {  # WHAT
  if [[ -e $TICKET ]]; then
    [[ $(tail -c 1 "$TICKET" | od -An -tx1 | tr -d ' ') == 1a ]] &&
      grep -q '<token>' "$TICKET" && grep -q '</sign>' "$TICKET" &&
      grep -q '</soapenv:Envelope>' "$TICKET" ||
      fail "$1: the ticket is not whole ($(stat -c %s "$TICKET") bytes)"
  fi
  auth_expect_derived_whole "$1" "$CRT" "$KEY"
}

# A run as a scheduler would make it: no box, the result, a whole ticket,
# nothing left over.
expect_good_run() {  # WHAT
  rm -f "$VEZORAD_BOX_LOG"
  run_vezorad "$M"
  assert_eq 0 "$(box_count)" "boxes ($1)"
  cmp -s reference.csv out/tamucae.csv || fail "the result differs from the reference ($1)"
  [[ -e $TICKET && -e $CRT && -e $KEY ]] || fail "ticket, certificate or key missing ($1)"
  # The files were whole before the run (checked after the kill), or made
  # by it and used for its signature: the ticket alone is looked at here.
  CRT=/nonexistent KEY=/nonexistent expect_whole_or_absent "$1"
  assert_eq "" "$(leftovers)" "files left over ($1)"
}

# Starts a run the way the killed ones start; $pid is the program's.
start_run() {
  (cd "$WORK" && exec setsid "$VEZORAD_BIN" "$M" </dev/null >"$WORK/stdout" 2>"$WORK/stderr") &
  pid=$!
}

# ---- the reference result, and how long a fresh run takes here (the
# shortest of three, so that nearly every kill falls inside a run)
DURATION=
for i in 1 2 3; do
  rm -f "$TICKET" "$CRT" "$KEY"
  start=$(now_ms)
  start_run
  wait "$pid"
  elapsed=$(($(now_ms) - start))
  [[ -z $DURATION ]] || ((elapsed < DURATION)) && DURATION=$elapsed
done
[[ -s out/tamucae.csv ]] || { fail "no result from a plain run"; exit 1; }
cp out/tamucae.csv reference.csv
expect_good_run "plain run"

# ---- kills at random moments
declare -A STATES=()
killed=0 alone=0 grouped=0 finished=0 cleaned=0
for ((i = 1; i <= KILLS; i++)); do
  rm -f "$TICKET" "$CRT" "$KEY"
  delay=$((RANDOM % (DURATION + 1)))
  start_run
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  if ((i % 2)); then
    kill -KILL "$pid" 2>/dev/null
  else
    kill -KILL -- "-$pid" 2>/dev/null
  fi
  # The status tells a run the signal ended from one that had ended before.
  wait "$pid" 2>/dev/null
  if (($? == 128 + 9)); then
    killed=$((killed + 1))
    if ((i % 2)); then alone=$((alone + 1)); else grouped=$((grouped + 1)); fi
  else
    finished=$((finished + 1))
  fi
  # A child of a run killed alone ends on its own; the next start waits for
  # nothing, but the test does, so that each follow-up meets a still folder.
  for _ in $(seq 200); do pgrep -g "$pid" >/dev/null || break; sleep 0.05; done
  expect_whole_or_absent "kill $i after $delay ms"
  # What it left holds the signed request, the key or the ticket (a
  # certificate is public): its owner's only.
  for f in $(leftovers); do
    [[ $f == *.crt.tmp* ]] && continue
    assert_eq 600 "$(stat -c %a "$f")" "mode of $f left by kill $i after $delay ms"
  done
  state="certificate $([[ -e $CRT ]] && echo yes || echo no), key $([[ -e $KEY ]] && echo yes || echo no), ticket $([[ -e $TICKET ]] && echo yes || echo no)"
  STATES[$state]=$((${STATES[$state]:-0} + 1))
  [[ -n $(leftovers) ]] && cleaned=$((cleaned + 1))
  expect_good_run "follow-up of kill $i after $delay ms"
done

echo "kills: $KILLS runs, each killed after 0 to $DURATION ms (a fresh run took $DURATION ms)"
echo "  killed: $killed ($alone alone, $grouped with their child); ended before the kill: $finished"
for state in "${!STATES[@]}"; do echo "  after the kill: $state: ${STATES[$state]}"; done | sort
echo "  runs that left request or temporary files, removed by the next start: $cleaned"
echo "  follow-up runs: $KILLS, failures so far: $E2E_FAILURES"

# ---- 20 copies at once, while WSAA takes three seconds to answer: one
# runs, the others are refused at once. They are started under each user
# interface a scheduler may leave them (the desktop without a display is the
# console), and each refused one leaves the line once on standard error and
# its stop box in the box log.
UIS=(console none gui)
rm -f "$TICKET" "$CRT" "$KEY" "$VEZORAD_BOX_LOG" out/tamucae.csv
LOGINS=$(sim_requests LoginCms)
sim_control "target=wsaa fault=slow:3"
pids=()
for i in $(seq 20); do
  (cd "$WORK" && VEZORAD_UI=${UIS[i % 3]} exec env -u DISPLAY -u WAYLAND_DISPLAY \
    "$VEZORAD_BIN" "$M" </dev/null >"$WORK/stdout.$i" 2>"$WORK/stderr.$i") &
  pids+=($!)
done
wait "${pids[@]}"
refused=0
for i in $(seq 20); do
  lines=$(grep -cx 'Program Already Running' "stderr.$i")
  ((lines > 0)) && refused=$((refused + 1))
  ((lines <= 1)) || fail "copy $i (UI=${UIS[i % 3]}) wrote the line $lines times on standard error"
done
assert_eq 19 "$refused" "copies refused with the line on standard error"
assert_eq 19 "$(jq -c 'select(.kind == "stop" and .title == "" and .text == "Program Already Running")' "$VEZORAD_BOX_LOG" | wc -l)" \
  "refusals in the box log"
assert_eq 19 "$(box_count)" "boxes of the 20 copies"
assert_eq $((LOGINS + 1)) "$(sim_requests LoginCms)" "WSAA requests after the 20 copies"
cmp -s reference.csv out/tamucae.csv || fail "the result of the copy that ran differs from the reference"
expect_whole_or_absent "20 copies"
[[ -e $TICKET ]] || fail "no ticket after the 20 copies"
assert_eq "" "$(leftovers)" "files left over by the 20 copies"
echo "simultaneous starts: 20, ran: $((20 - refused)), refused: $refused"

# ---- 20 copies at once with LOCK_WAIT, from a fresh ticket and certificate
# derivation, WSAA again taking three seconds: each waits for the one before
# it and all 20 complete, one after the other, sharing the ticket the first
# one got. They run shown (not silent), so each leaves its result in its
# boxes as well: the reference run's boxes, 20 times over, and no other.
MS=${M/,S,/,N,}
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$MS"
[[ $(box_count) == 2 ]] || fail "a shown run left $(box_count) boxes, not its warning and its result"
cp "$VEZORAD_BOX_LOG" reference-boxes.jsonl
cmp -s reference.csv out/tamucae.csv || fail "the result of the shown run differs from the reference"
rm -f "$TICKET" "$CRT" "$KEY" "$VEZORAD_BOX_LOG" out/tamucae.csv
LOGINS=$(sim_requests LoginCms)
QUERIES=$(sim_requests FECredService)
sim_control "target=wsaa fault=slow:3"
start=$(now_ms)
pids=()
for i in $(seq 20); do
  (cd "$WORK" && VEZORAD_LOCK_WAIT=120 exec "$VEZORAD_BIN" "$MS" </dev/null >"$WORK/stdout.$i" 2>"$WORK/stderr.$i") &
  pids+=($!)
done
wait "${pids[@]}"
elapsed=$(($(now_ms) - start))
for i in $(seq 20); do
  grep -qx 'Program Already Running' "stderr.$i" && fail "copy $i was refused although it could wait"
done
for i in $(seq 20); do cat reference-boxes.jsonl; done >expected-boxes.jsonl
cmp -s expected-boxes.jsonl "$VEZORAD_BOX_LOG" ||
  fail "the box log of the 20 waiting copies is not the reference run's boxes 20 times ($(box_count) boxes)"
assert_eq $((LOGINS + 1)) "$(sim_requests LoginCms)" "WSAA requests of the 20 waiting copies"
assert_eq $((QUERIES + 20)) "$(sim_requests FECredService)" "WSFECRED requests of the 20 waiting copies"
cmp -s reference.csv out/tamucae.csv || fail "the result after the 20 waiting copies differs from the reference"
assert_absent out/tamuerro.txt
expect_whole_or_absent "20 waiting copies"
[[ -e $TICKET && -e $CRT && -e $KEY ]] || fail "ticket, certificate or key missing after the 20 waiting copies"
assert_eq "" "$(leftovers)" "files left over by the 20 waiting copies"
echo "simultaneous starts with LOCK_WAIT=120: 20, completed one after the other in $elapsed ms"

# ---- the lock belongs to the program file's path: a copy of the program
# under another path (a hard link, else a copy) is another installation, and
# neither its lock nor LOCK_WAIT holds it back while the first path's copy
# runs. It keeps to folders of its own here, working folder included: on the
# same output folder the folder's own lock would hold it back (folder_lock_test).
mkdir -p other second/in second/out
ln "$VEZORAD_BIN" other/vezorad 2>/dev/null || cp "$VEZORAD_BIN" other/vezorad
cp certif.pfx second/
rm -f "$TICKET" "$VEZORAD_BOX_LOG"
sim_control "target=wsaa fault=slow:20"
(cd "$WORK" && exec "$VEZORAD_BIN" "$M" </dev/null >"$WORK/stdout.first" 2>"$WORK/stderr.first") &
first=$!
# The first copy is inside its slow ticket request once it has signed it.
for _ in $(seq 200); do
  [[ -e firmado.tmp ]] && break
  sleep 0.05
done
(cd "$WORK/second" && VEZORAD_LOCK_WAIT=120 exec "$WORK/other/vezorad" "$M" \
  </dev/null >"$WORK/stdout.other" 2>"$WORK/stderr.other")
kill -0 "$first" 2>/dev/null || fail "the first copy had ended before the copy under another path did"
grep -q 'Program Already Running' stderr.other && fail "the copy under another path was refused"
cmp -s reference.csv second/out/tamucae.csv || fail "the copy under another path has no result of its own"
wait "$first"
cmp -s reference.csv out/tamucae.csv || fail "the first copy's result differs from the reference"
assert_eq 0 "$(box_count)" "boxes of the two program paths"
assert_eq "" "$(leftovers)" "files left over by the two program paths"
echo "another program path: ran beside the running copy, not held back by its lock"

# ---- Signals at random moments of a list of about 1,000 pages (one voucher
# a page). SIGTERM, SIGHUP and SIGINT end the run like a failed page: no
# further page, the pages kept, the page line and "EJECUCION INTERRUMPIDA -
# SEÑAL <n>" in the error file; SIGKILL leaves the list only under its
# temporary name. Either way no list stands under its result name that could
# be taken for the whole one without an error file beside it, and the next
# run gives the whole list and removes what the killed one left.
SIGNALS=${RELIABILITY_SIGNALS:-20}
SIGS=(TERM HUP INT KILL)
sim_stop
sim_start --no-replay-check --contract v2 --data-size 2000 --page-size 1
export VEZORAD_WSFECRED_CONTRACT=v2
L2=",,certif.pfx,S,in,out,$E2E_PASSWORD,L2,E"
LIST=out/tamugfc_listadocbtes.csv
list_temporaries() { find out -maxdepth 1 -name 'tamugfc_*.csv.tmp*' -printf '%f\n' | sort | tr '\n' ' '; }
QUERIES=$(sim_requests FECredService)
start=$(now_ms)
run_vezorad "$L2"
LIST_MS=$(($(now_ms) - start))
PAGES=$(($(sim_requests FECredService) - QUERIES))
assert_absent out/tamuerro.txt
cp "$LIST" reference-list.csv
VOUCHERS=$(grep -c '^1,' reference-list.csv)
assert_eq "$PAGES" "$VOUCHERS" "vouchers of the list, one a page"
declare -A OUTCOMES=()
for ((i = 1; i <= SIGNALS; i++)); do
  sig=${SIGS[(i - 1) % 4]}
  number=$(kill -l "$sig")
  delay=$((RANDOM * 32768 + RANDOM))
  delay=$((delay % (LIST_MS + 1)))
  (cd "$WORK" && exec setsid "$VEZORAD_BIN" "$L2" </dev/null >"$WORK/stdout" 2>"$WORK/stderr") &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -"$sig" "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  what="SIG$sig after $delay ms"
  kept=0
  [[ -e $LIST ]] && kept=$(grep -c '^1,' "$LIST")
  if [[ ! -e out/tamuerro.txt ]]; then
    if [[ -e $LIST ]]; then
      cmp -s reference-list.csv "$LIST" || fail "$what: a list of $kept vouchers and no error file"
      outcome="complete list, no error file (ended before the signal)"
    else
      # SIGKILL, or a signal that came before the program could watch for
      # it (its first milliseconds): ended by the signal itself.
      assert_eq $((128 + number)) "$status" "$what: exit status with neither a list nor an error file"
      outcome="ended by the signal: no list, $(list_temporaries | wc -w) temporary left"
    fi
  else
    last=$(tail -n 1 out/tamuerro.txt | tr -d '\r' | iconv -f CP1252 -t UTF-8)
    if [[ $sig == KILL ]]; then
      fail "$what: an error file after SIGKILL: $last"
    else
      assert_eq "EJECUCION INTERRUMPIDA - SEÑAL $number" "$last" "$what: last line"
      [[ -z $(list_temporaries) ]] || fail "$what: temporaries left: $(list_temporaries)"
      outcome="error file, pages kept"
      if [[ -e $LIST ]] && cmp -s reference-list.csv "$LIST"; then
        # Asked to stop after its last page: the whole list, and the line
        # that says the run was stopped all the same.
        outcome="error file, the whole list (signal after the last page)"
      elif [[ -e $LIST ]]; then
        # The pages received, whole and in order: the start of the list.
        head -c "$(stat -c %s "$LIST")" reference-list.csv | cmp -s - "$LIST" ||
          fail "$what: the pages kept are not the start of the list"
        grep -qx "LISTADO INCOMPLETO: ERROR EN LA PAGINA $((kept + 1)); SE CONSERVAN LAS PAGINAS ANTERIORES" \
          <(tr -d '\r' <out/tamuerro.txt) || fail "$what: no page line for page $((kept + 1))"
      fi
      [[ -e $LIST ]] || outcome="error file, no page yet"
    fi
  fi
  OUTCOMES["SIG$sig: $outcome"]=$((${OUTCOMES["SIG$sig: $outcome"]:-0} + 1))
  echo "signal $i: $what: $outcome ($kept of $VOUCHERS vouchers)"
  # The next run is whole and leaves nothing behind.
  run_vezorad "$L2"
  assert_absent out/tamuerro.txt
  cmp -s reference-list.csv "$LIST" || fail "the run after $what is not the whole list"
  assert_eq "" "$(list_temporaries)" "temporaries after the run that followed $what"
done
echo "signals: $SIGNALS during a list of $PAGES pages (a whole run took $LIST_MS ms)"
for outcome in "${!OUTCOMES[@]}"; do echo "  $outcome: ${OUTCOMES[$outcome]}"; done | sort
echo "  follow-up runs: $SIGNALS, failures so far: $E2E_FAILURES"
