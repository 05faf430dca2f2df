# SPDX-License-Identifier: Apache-2.0
# Secrets, after the whole end-to-end suite: no file, console output or box
# log holds a certificate password, a token or a sign (whole, or any piece
# of 24 characters of a token or a sign) outside the ticket file.
#
# CTest runs this test after every other end-to-end test (it is the clean-up
# of their fixture, see CMakeLists.txt); each of them left in
# E2E_SECRETS_DIR a copy of every file each of its runs wrote (console
# output and box log included) and its simulator's request log (lib.sh).
# This test adds runs of its own with a password found nowhere else, in
# debug mode (DEBUG=SI) and on the failing paths that show the most: a
# ticket request cut in transport, a ticket WSFECRED rejects, a service that
# cannot be reached. It then gathers every token and sign issued (from the
# ticket files, and from what the program sent to the simulator) and looks
# for them and for both passwords in everything.
#
# Left out of the scan: the PKI and the containers (inputs), the simulator's
# files (sim.*: its log records the requests as they arrived, credentials
# and all), and the ticket files themselves ("*.tkt", and "*.tkt.rejected":
# the ticket file moved aside whole). Runs a test makes without run_vezorad
# (under strace, killed ones) are not kept.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
# The suite's password, looked for in what the suite left; this test's own
# runs use one found nowhere else.
SUITE_PASSWORD=$E2E_PASSWORD
E2E_PASSWORD=Clave-e2e-Vzr7Qk
e2e_setup
# Run by hand, outside CTest: this test's own runs are kept in its folder.
if [[ -z ${E2E_SECRETS_DIR:-} ]]; then
  E2E_SECRETS_DIR=$WORK/kept
  mkdir -p "$E2E_SECRETS_DIR"
  E2E_KEPT=$(mktemp -d "$E2E_SECRETS_DIR/${0##*/}.XXXXXX")
fi
sim_start --no-replay-check
# Every run of this test also leaves its status file, which is scanned with
# the rest.
export VEZORAD_STATUS_FILE=estado.json

mkdir -p in out
TICKET=out/tamugfc_${E2E_CUIT}_test.tkt
params() {  # CODE [SILENT]
  echo ",,certif.pfx,${2:-S},in,out,$E2E_PASSWORD,$1"
}
M="M,20111111112,20261213"
printf 'S\nS\nS\nS\n' >yes.txt

# Runs with the debug mode on, answering Yes to its question.
debug_run() {  # PARAMS
  DEBUG=SI run_vezorad "$1" yes.txt
  grep -qx 'MODO DEBUG' stderr || fail "not a debug run ($1)"
}

# ---- debug runs: a fresh derivation and ticket, a list with the cached
# ticket, an interactive run.
debug_run "$(params "$M")"
[[ -s $TICKET ]] || fail "the first debug run got no ticket"
debug_run "$(params "L1,E")"
debug_run "$(params "$M" N)"
# ---- a ticket request cut in the middle of WSAA's answer, in debug mode
rm -f "$TICKET"
sim_control "target=wsaa fault=close"
debug_run "$(params "$M")"
# ---- a ticket WSFECRED rejects: its sign no longer matches its token
run_vezorad "$(params "$M")"
sed -i 's#<sign>\(.\)#<sign>A\1#' "$TICKET"
debug_run "$(params "$M" N)"
[[ -e $TICKET.rejected ]] || fail "the rejected ticket was not moved aside"
# ---- a service that cannot be reached, with a cached ticket, silent and not
run_vezorad "$(params "$M")"
VEZORAD_WSFECRED_HOST_TEST=127.0.0.1:1 run_vezorad "$(params "$M")"
VEZORAD_WSFECRED_HOST_TEST=127.0.0.1:1 debug_run "$(params "$M" N)"
[[ -s ErrorLog.htm ]] || fail "no unexpected-failure report"

# ---- what is looked at: this test's folder and what every test left
SCAN_ROOTS=("$WORK")
suite=0
if [[ -n ${E2E_SECRETS_DIR:-} && -d $E2E_SECRETS_DIR ]]; then
  for d in "$E2E_SECRETS_DIR"/*/; do
    SCAN_ROOTS+=("${d%/}")
    [[ $d == "$E2E_KEPT/" ]] || suite=$((suite + 1))
  done
fi
runs=$(find "${SCAN_ROOTS[@]:1}" -mindepth 1 -maxdepth 1 -type d -name 'run.*' | wc -l)

# Every token and sign: those of the ticket files, and those the program
# sent (each WSFECRED request carries them).
secrets=$WORK/.secrets
pieces=$WORK/.pieces
{
  find "${SCAN_ROOTS[@]}" -type f \( -name '*.tkt' -o -name '*.tkt.rejected' \) -print0 |
    xargs -0 -r cat | tr -d '\032'
  find "${SCAN_ROOTS[@]}" -type f -name 'sim.jsonl' -print0 | xargs -0 -r cat
} | grep -oE '<(token|sign)>[A-Za-z0-9+/=]{24,}</(token|sign)>' |
  sed -E 's#</?(token|sign)>##g' | sort -u >"$secrets"
tokens=$(wc -l <"$secrets")
((tokens >= 2)) || fail "no token or sign found to look for"
# Every piece of 24 characters of each, but those that only encode a name
# of the PKI's certificates: a token is Base64 of a text that names the
# company, and so holds a certificate its subject, so where both fall on the
# same Base64 boundary a piece of the token stands in the certificate file
# too. Such a piece is public text, not a sign of a leak.
awk '{ for (i = 1; i + 23 <= length($0); i++) print substr($0, i, 24) }' "$secrets" | sort -u >"$pieces"
public=$WORK/.public-pieces
for pem in "$WORK"/pki/*.pem; do
  openssl x509 -in "$pem" -noout -subject -issuer -nameopt sep_multiline,utf8 2>/dev/null |
    sed -n 's/^ *[A-Za-z]*=//p'
done | sort -u | while IFS= read -r name; do
  # The name's encodings at the three Base64 alignments, each cut after
  # the last character that its own bytes decide (8 bits a byte, 6 a
  # character): the next one depends on the bytes after the name.
  for k in 0 1 2; do
    part=${name:k}
    encoded=$(printf '%s' "$part" | base64 -w0)
    echo "${encoded:0:$((${#part} * 8 / 6))}"
  done
done | awk '{ for (i = 1; i + 23 <= length($0); i++) print substr($0, i, 24) }' |
  sort -u | comm -12 - "$pieces" >"$public"
if [[ -s $public ]]; then
  grep -vxF -f "$public" "$pieces" >"$pieces.kept" || true
  mv "$pieces.kept" "$pieces"
fi
printf '%s\n' "$E2E_PASSWORD" "$SUITE_PASSWORD" >>"$pieces"

# Planted on purpose, so that a scan that finds nothing is known to look:
# a piece from the middle of a token, and the password inside a line.
mkdir -p "$E2E_KEPT/planted"
longest=$(awk 'length($0) > length(l) { l = $0 } END { print l }' "$secrets")
printf 'x%sx\n' "${longest:$((${#longest} / 2)):24}" >"$E2E_KEPT/planted/piece.txt"
printf 'password=%s;\n' "$E2E_PASSWORD" >"$E2E_KEPT/planted/password.txt"

# Everything but the inputs, the simulator's files and the ticket files.
files=$WORK/.scanned
find "${SCAN_ROOTS[@]}" \( -path "$WORK/pki" -o -path "$WORK/kept" \) -prune -o -type f \
  ! -name '*.pfx' ! -name 'sim.*' ! -name '*.tkt' ! -name '*.tkt.rejected' \
  ! -path "$WORK/.*" -print >"$files"
scanned=$(($(wc -l <"$files") - 2))
grep -q '/estado\.json$' "$files" || fail "no status file was scanned"
found=$(tr '\n' '\0' <"$files" | xargs -0 -r grep -lF -f "$pieces" -- 2>/dev/null)
for planted in piece password; do
  grep -qx "$E2E_KEPT/planted/$planted.txt" <<<"$found" || fail "the scan missed the planted $planted"
done
rm -rf "$E2E_KEPT/planted"
leaks=$(grep -v "^$E2E_KEPT/planted/" <<<"$found")
if [[ -n $leaks ]]; then
  while IFS= read -r f; do
    what=$(grep -oF -f "$pieces" -- "$f" | head -n 3 | cut -c 1-24 | tr '\n' ' ')
    fail "$f holds a secret: ${what}"
  done <<<"$leaks"
fi

# Runs in debug mode: their console shows the debug box.
debug_runs=$(find "${SCAN_ROOTS[@]:1}" -path '*/run.*/stderr' -print0 | xargs -0 -r grep -lx 'MODO DEBUG' | wc -l)
echo "secrets: tests $((suite + 1)), runs kept $runs ($debug_runs in debug mode), files $scanned," \
  "tokens and signs $tokens ($(wc -l <"$pieces") pieces and passwords), files holding one: $(grep -c . <<<"$leaks")"
