# SPDX-License-Identifier: Apache-2.0
# The files of a ticket request: "pedido_ticket.xml", "firmado.tmp" (the
# signed request, a credential WSAA accepts for about an hour) and
# "tempcrt.pem" (the container's key) are owner-only and gone after every
# way out of the request: a WSAA that cannot be reached, a connection cut in
# the middle of the answer, a container the password does not open. Debug
# mode keeps them, owner-only. At start-up the leftovers of a killed run go:
# at once when no other copy of the program runs, and only once older than
# ten minutes while another one does.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
e2e_setup
sim_start --no-replay-check

mkdir -p in out
M=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,20111111112,20261213"
TICKET=out/tamugfc_${E2E_CUIT}_test.tkt
CRT=in/${E2E_CUIT}_test.crt
KEY=in/${E2E_CUIT}_test.key
REQUEST_FILES=(pedido_ticket.xml firmado.tmp tempcrt.pem)
GOOD_WSAA=$VEZORAD_WSAA_HOST_TEST

# Fails for every request file present.
expect_no_request_files() {  # WHAT
  local f
  for f in "${REQUEST_FILES[@]}"; do
    [[ -e $f ]] && fail "$1: $f was left ($(auth_mode "$f"))"
  done
  return 0
}

# ---- every way out of a ticket request, silent and in debug mode
# name | how the request fails | the box the run ends with
CASES=(
  "refused port|wsaa=127.0.0.1:1|Program Error"
  "cut answer|control=target=wsaa fault=close|Program Error"
  "empty answer|control=target=wsaa fault=empty|"
  "wrong password|password=not-the-password|VEZORAD 1.2"
  "ticket issued|none|"
)
for debug in no SI; do
  for c in "${CASES[@]}"; do
    IFS='|' read -r name how title <<<"$c"
    what="$name (debug $debug)"
    rm -f "$TICKET" "$CRT" "$KEY" ErrorLog.htm "$VEZORAD_BOX_LOG" "${REQUEST_FILES[@]}"
    params=$M
    host=$GOOD_WSAA
    case $how in
      wsaa=*) host=${how#wsaa=} ;;
      control=*) sim_control "${how#control=}" ;;
      password=*) params=",,certif.pfx,S,in,out,${how#password=},M,20111111112,20261213" ;;
    esac
    printf 'S\n' >continue.txt
    if [[ $debug == SI ]]; then
      DEBUG=SI VEZORAD_WSAA_HOST_TEST=$host run_vezorad "$params" continue.txt
    else
      VEZORAD_WSAA_HOST_TEST=$host run_vezorad "$params"
    fi
    if [[ -n $title ]]; then
      assert_eq "$title" "$(box_field "$(box_count)" title)" "title of the last box ($what)"
    fi
    if [[ $name == "ticket issued" ]]; then
      [[ -s out/tamucae.csv ]] || fail "no result ($what)"
    fi
    if [[ $debug == no ]]; then
      expect_no_request_files "$what"
    else
      # Kept to be looked at, readable by their owner only.
      for f in "${REQUEST_FILES[@]}"; do
        [[ -e $f ]] && assert_eq 600 "$(auth_mode "$f")" "mode of $f ($what)"
      done
      case $name in
        "wrong password") [[ -e tempcrt.pem ]] || fail "debug mode did not keep tempcrt.pem ($what)" ;;
        *) [[ -e firmado.tmp && -e pedido_ticket.xml ]] || fail "debug mode did not keep the request ($what)" ;;
      esac
    fi
  done
done

# ---- leftovers of a killed run, no other copy running: gone at the next
# start, even when nothing asks for a ticket (a cached one is used).
run_vezorad "$M"
[[ -s $TICKET ]] || fail "no ticket for the runs below"
REQUESTS=$(sim_requests LoginCms)
plant() {  # AGE-TEXT: leftovers of every kind, last modified then
  local f
  for f in "${REQUEST_FILES[@]}" "$TICKET.tmp4242-0" "$CRT.tmp4242-0" "$KEY.tmp4242-1"; do
    printf 'left by a killed run' >"$f"
    touch -d "$1" "$f"
  done
}
LEFTOVERS=("${REQUEST_FILES[@]}" "$TICKET.tmp4242-0" "$CRT.tmp4242-0" "$KEY.tmp4242-1")
# Files that only look alike stay.
KEEP=(out/notes.tmp1-2 in/pedido_ticket.xml out/firmado.tmp "$TICKET.rejected" "$TICKET.tmp" out/x.tkt.tmp12)
plant "now"
for f in "${KEEP[@]}"; do printf 'keep' >"$f"; done
rm -f "$VEZORAD_BOX_LOG"
run_vezorad "$M"
assert_eq 0 "$(box_count)" "boxes of the run after the kill"
[[ -s out/tamucae.csv ]] || fail "no result after the kill"
assert_eq "$REQUESTS" "$(sim_requests LoginCms)" "WSAA requests (the cached ticket serves)"
for f in "${LEFTOVERS[@]}"; do assert_absent "$f"; done
for f in "${KEEP[@]}"; do [[ -f $f ]] || fail "$f was removed"; done
rm -f "${KEEP[@]}"

# ---- another copy of the program, from another path, holds its lock: its
# files may be in use, so only those older than ten minutes go.
OTHER_LOCK=$XDG_RUNTIME_DIR/vezorad-_other_copy_vezorad
# The sleeping process itself holds the lock, as a running copy would.
(exec 9>"$OTHER_LOCK" && flock 9 && exec sleep 300) &
HOLDER=$!
for _ in $(seq 200); do
  [[ -e $OTHER_LOCK ]] && ! flock -n "$OTHER_LOCK" true && break
  sleep 0.05
done
flock -n "$OTHER_LOCK" true && fail "the other copy's lock is not held"
plant "11 minutes ago"
run_vezorad "$M"
for f in "${LEFTOVERS[@]}"; do assert_absent "$f"; done
plant "9 minutes ago"
run_vezorad "$M"
for f in "${LEFTOVERS[@]}"; do [[ -f $f ]] || fail "$f of a running copy was removed"; done
[[ -s out/tamucae.csv ]] || fail "no result while another copy runs"
# Once the other copy has ended, they go.
kill "$HOLDER"
wait "$HOLDER" 2>/dev/null
run_vezorad "$M"
for f in "${LEFTOVERS[@]}"; do assert_absent "$f"; done
