#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Results that cannot be written: a read-only output folder (as an
# unprivileged user), a read-only input folder (the request's copy cannot be
# made: its box and line), a missing folder, a full output folder (a small tmpfs
# in a private mount namespace) with and without a cached ticket, and a full
# input folder while the certificate and key are derived. Every fault ends
# with no result file (never a cut one), the line "NO SE PUDO GRABAR <path>
# - <the system's reason>" in the error file or, when the error file cannot
# be written either, on standard error, the box unless silent; and a later
# run with room succeeds without anyone deleting a file. A ticket obtained
# in a run that cannot store it is reported the same way, and the run goes
# on with it.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
e2e_setup
# 400 vouchers: an L2 result of tens of KiB, far more than the small tmpfs holds.
sim_start --no-replay-check --data-size 400
mkdir -p in out

TITLE="VEZORAD 1.2"
export TICKET=out/tamugfc_${E2E_CUIT}_test.tkt
CRT=in/${E2E_CUIT}_test.crt
KEY=in/${E2E_CUIT}_test.key
declare -A VALUES=([M]="M,30222222223,20240521" [L2]="L2,E")
declare -A RESULT=([M]=out/tamucae.csv [L2]=out/tamugfc_listadocbtes.csv)
params() { echo "0,,certif.pfx,$2,in,out,$E2E_PASSWORD,${VALUES[$1]}"; }

# Reference results, written with room; the ticket is cached from here on.
for code in M L2; do
  run_vezorad "$(params "$code" S)"
  [[ -s ${RESULT[$code]} ]] || { fail "no reference result of $code"; exit 1; }
  cp "${RESULT[$code]}" "$WORK/reference.$code"
done
assert_absent out/tamuerro.txt
[[ $(wc -l <"$WORK/reference.L2") -gt 400 ]] || fail "the L2 reference is too small to fill the tmpfs"
cp "$TICKET" "$WORK/ticket.cached"

CAN_SETPRIV=1
command -v setpriv >/dev/null || CAN_SETPRIV=0
CAN_UNSHARE=1
unshare -m --propagation private true 2>/dev/null || CAN_UNSHARE=0
((CAN_SETPRIV)) || echo "SKIP: setpriv (util-linux) is missing: no read-only folder as an unprivileged user" >&2
((CAN_UNSHARE)) || echo "SKIP: no private mount namespace here (unshare -m): no full disk" >&2

# One run of the program, as the current user, in $WORK: $WORK/stdout and
# $WORK/stderr; the exit status is returned. Exported for the namespaces.
vrun() {
  (cd "$WORK" && timeout 120 "$@" "$VEZORAD_BIN" "$PARAMS" </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
}
export -f vrun

# in_tmpfs FOLDER SIZE SCRIPT: runs SCRIPT (bash; PARAMS set) with a tmpfs of
# SIZE over FOLDER in a private mount namespace; FOLDER's content at the end
# is copied to $WORK/held, since the tmpfs goes with the namespace. RC is the
# script's status.
in_tmpfs() {
  rm -rf "$WORK/held" && mkdir "$WORK/held"
  unshare -m --propagation private bash -c '
    mount -t tmpfs -o "size=$2,mode=0755" tmpfs "$1" || exit 90
    eval "$3"
    rc=$?
    cp -a "$1"/. "$WORK/held/"
    exit $rc' _ "$WORK/$1" "$2" "$3"
  RC=$?
}

# The folder (default: the output folder) read-only for an unprivileged user
# who owns everything else the run needs.
as_nobody_read_only() {
  local folder=${1:-out}
  chown -R 65534:65534 "$WORK"
  chmod 0555 "$folder"
  vrun setpriv --reuid=65534 --regid=65534 --clear-groups --
  RC=$?
  chmod 0755 "$folder"
  chown -R 0:0 "$WORK"
}

# Boxes of the box log as "kind|text" lines.
boxes() {
  [[ -f $VEZORAD_BOX_LOG ]] && jq -r '"\(.kind)|\(.text)"' "$VEZORAD_BOX_LOG"
  return 0
}

line() { printf 'NO SE PUDO GRABAR %s - %s' "$1" "$2"; }
EACCES="Permission denied"
ENOSPC="No space left on device"

# fault | transaction | silent (S/N)
ROWS=(
  "read-only output folder|M|S"
  "read-only output folder|M|N"
  "read-only output folder, no ticket|M|S"
  "read-only input folder|M|S"
  "missing output folder|M|S"
  "full output folder|L2|S"
  "full output folder|L2|N"
  "full output folder, no ticket|M|S"
  "full input folder while deriving|M|S"
)
ran=0
for row in "${ROWS[@]}"; do
  IFS='|' read -r fault code silent <<<"$row"
  what="$fault, $code, silent $silent"
  case $fault in
    read-only*) ((CAN_SETPRIV)) || continue ;;
    full*) ((CAN_UNSHARE)) || continue ;;
  esac
  ran=$((ran + 1))
  rm -f out/tamucae.csv out/tamuerro.txt "${RESULT[$code]}" "$VEZORAD_BOX_LOG"
  cp "$WORK/ticket.cached" "$TICKET"
  result=${RESULT[$code]}
  export PARAMS
  PARAMS=$(params "$code" "$silent")
  wsaa_before=$(sim_requests LoginCms)
  fecred_before=$(sim_requests FECredService)

  case $fault in
    "read-only output folder")
      as_nobody_read_only
      expected_stderr="$(line "$result" "$EACCES")"$'\n'"$(line out/tamuerro.txt "$EACCES")"
      expected_boxes=""
      if [[ $silent == N ]]; then
        expected_boxes="plain|$(line out/tamuerro.txt "$EACCES")"$'\n'"plain|$(line "$result" "$EACCES")"
      fi
      assert_eq "$expected_boxes" "$(boxes)" "boxes ($what)"
      # The lines first; interactive, the console's record of the boxes follows.
      assert_eq "$expected_stderr" "$(head -n 2 "$WORK/stderr")" "standard error ($what)"
      [[ $silent == S ]] && assert_eq "$expected_stderr" "$(cat "$WORK/stderr")" "whole standard error ($what)"
      assert_absent out/tamuerro.txt
      ;;
    "read-only output folder, no ticket")
      rm -f "$TICKET"
      as_nobody_read_only
      # The ticket in hand still serves the run; each line the error file
      # refuses reaches standard error.
      assert_eq "$(line "$TICKET" "$EACCES")
$(line out/tamuerro.txt "$EACCES")
$(line "$result" "$EACCES")
$(line out/tamuerro.txt "$EACCES")" "$(cat "$WORK/stderr")" "standard error ($what)"
      assert_eq $((wsaa_before + 1)) "$(sim_requests LoginCms)" "WSAA requests ($what)"
      assert_eq $((fecred_before + 1)) "$(sim_requests FECredService)" "WSFECRED requests ($what)"
      assert_absent "$TICKET"
      assert_absent out/tamuerro.txt
      ;;
    "read-only input folder")
      # The request's copy cannot be made: nothing is sent, and the box, shown
      # even in silent mode, has its line in the error file.
      rm -f in/pedidogfc_*.xml
      as_nobody_read_only in
      created="NO SE PUDO CREAR in/pedidogfc_${E2E_CUIT}.xml"
      assert_eq "plain|$created" "$(boxes)" "boxes ($what)"
      assert_file_bytes out/tamuerro.txt '%s\r\n' "$created - $EACCES"
      assert_eq "$fecred_before" "$(sim_requests FECredService)" "WSFECRED requests ($what)"
      assert_absent "$result"
      ;;
    "missing output folder")
      PARAMS=${PARAMS/,in,out,/,in,gone/out,}
      vrun
      RC=$?
      assert_eq "stop|NO EXISTE LA CARPETA gone/out/" "$(boxes)" "boxes ($what)"
      assert_absent gone
      assert_eq "$fecred_before" "$(sim_requests FECredService)" "WSFECRED requests ($what)"
      ;;
    "full output folder")
      # 16 KiB: the cached ticket and the error line fit, the result does not.
      in_tmpfs out 16k 'cp "$WORK/ticket.cached" "$1/${TICKET#out/}" && vrun'
      assert_file_bytes "$WORK/held/tamuerro.txt" '%s\r\n' "$(line "$result" "$ENOSPC")"
      expected_boxes=""
      [[ $silent == N ]] && expected_boxes="plain|$(line "$result" "$ENOSPC")"
      assert_eq "$expected_boxes" "$(boxes)" "boxes ($what)"
      [[ $silent == S ]] && assert_eq "" "$(cat "$WORK/stderr")" "standard error ($what)"
      # The output folder's lock file is empty: it takes no space.
      assert_eq "tamuerro.txt ${TICKET#out/} vezorad.lock" "$(ls "$WORK/held" | sort | tr '\n' ' ' | sed 's/ $//')" \
        "files of the full folder ($what)"
      ;;
    "full output folder, no ticket")
      # Nothing fits: the ticket, the result and every error line are refused.
      in_tmpfs out 16k 'head -c 16384 /dev/zero >"$1/filler" 2>/dev/null; vrun'
      assert_eq "$(line "$TICKET" "$ENOSPC")
$(line out/tamuerro.txt "$ENOSPC")
$(line "$result" "$ENOSPC")
$(line out/tamuerro.txt "$ENOSPC")" "$(cat "$WORK/stderr")" "standard error ($what)"
      assert_eq $((wsaa_before + 1)) "$(sim_requests LoginCms)" "WSAA requests ($what)"
      assert_eq $((fecred_before + 1)) "$(sim_requests FECredService)" "WSFECRED requests ($what)"
      assert_eq "filler vezorad.lock" "$(ls "$WORK/held" | sort | tr '\n' ' ' | sed 's/ $//')" "files of the full folder ($what)"
      ;;
    "full input folder while deriving")
      # One page: the certificate fits, the key does not. Then, with room,
      # the next run derives again; nobody deletes anything in between.
      rm -f "$TICKET" "$CRT" "$KEY"
      in_tmpfs in 4k 'vrun; cp "$WORK/stderr" "$WORK/stderr.full"
        mkdir -p "$WORK/held.full" && cp -a "$1"/. "$WORK/held.full/"
        cp "$WORK/out/tamuerro.txt" "$WORK/errors.full" 2>/dev/null
        [[ -e $WORK/out/tamucae.csv ]] && echo cut >"$WORK/result.full"
        mount -o remount,size=1m "$1" && vrun'
      assert_file_bytes "$WORK/errors.full" '%s\r\n' \
        "PROBLEMAS CON EL TICKET DE ACCESO - ERROR AL CREAR $KEY"
      assert_absent "$WORK/result.full"
      assert_absent "$WORK/held.full/${KEY#in/}"
      auth_expect_derived_whole "$what, full" "$WORK/held.full/${CRT#in/}" "$WORK/held.full/${KEY#in/}"
      # The run with room: its derived files whole, its ticket and result.
      auth_expect_derived_whole "$what, with room" "$WORK/held/${CRT#in/}" "$WORK/held/${KEY#in/}"
      [[ -s $WORK/held/${KEY#in/} && -s $WORK/held/${CRT#in/} ]] || fail "no key or certificate with room ($what)"
      [[ -s $TICKET ]] || fail "no ticket with room ($what)"
      cmp -s "$WORK/reference.$code" "$result" || fail "the run with room wrote no whole result ($what)"
      rm -rf "$WORK/held.full" "$WORK/errors.full"
      cp "$WORK/ticket.cached" "$TICKET"
      ;;
  esac
  assert_eq 0 "$RC" "exit status ($what)"
  [[ $fault == "full input folder while deriving" ]] || assert_absent "$result"

  # A later run with room succeeds, nothing deleted by hand.
  rm -f "$VEZORAD_BOX_LOG"
  run_vezorad "$(params "$code" S)"
  cmp -s "$WORK/reference.$code" "$result" || fail "the later run wrote no whole result ($what)"
  assert_absent out/tamuerro.txt
  assert_eq 0 "$(box_count)" "boxes of the later run ($what)"
done
echo "fault rows run: $ran of ${#ROWS[@]}" >&2
