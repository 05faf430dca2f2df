# SPDX-License-Identifier: Apache-2.0
# The certificate and key derived from the container are whole or absent: a
# full disk or a kill while the key is written leaves no key at all (never
# an empty one), and the next run derives it again. A derived file that is
# empty or damaged, however new, counts as absent and is derived again
# instead of failing every later signature.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
e2e_setup
command -v strace >/dev/null || { fail "strace is required (Debian package strace)"; exit 1; }
sim_start --no-replay-check

mkdir -p in out
M=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,20111111112,20261213"
TICKET=out/tamugfc_${E2E_CUIT}_test.tkt
CRT=in/${E2E_CUIT}_test.crt
KEY=in/${E2E_CUIT}_test.key
TITLE="VEZORAD 1.2"
touch -d "1 hour ago" certif.pfx

# A clean run: its result, no box, both files whole, the key owner-only.
expect_clean_run() {  # WHAT
  rm -f "$VEZORAD_BOX_LOG"
  run_vezorad "$M"
  assert_eq 0 "$(box_count)" "boxes ($1)"
  [[ -s out/tamucae.csv ]] || fail "no result ($1)"
  [[ -e $CRT && -e $KEY ]] || fail "no certificate or key ($1)"
  auth_expect_derived_whole "$1" "$CRT" "$KEY"
  [[ -e $KEY ]] && assert_eq 600 "$(auth_mode "$KEY")" "mode of the key ($1)"
  local leftovers
  leftovers=$(find in out -name '*.tmp*' | sort | tr '\n' ' ')
  assert_eq "" "$leftovers" "temporary files left ($1)"
}

expect_clean_run "first derivation"
cp "$CRT" crt.good
cp "$KEY" key.good

# ---- damaged files, newer than the container: derived again.
# name | file | how it is damaged
DAMAGES=(
  "empty key|$KEY|truncate -s 0"
  "empty certificate|$CRT|truncate -s 0"
  "key cut in half|$KEY|half"
  "certificate cut in half|$CRT|half"
  "key of zeros|$KEY|zeros"
  "certificate with text inside|$CRT|text"
)
for d in "${DAMAGES[@]}"; do
  IFS='|' read -r name file how <<<"$d"
  cp crt.good "$CRT"
  cp key.good "$KEY"
  case $how in
    half) head -c "$(($(stat -c %s "$file") / 2))" "$file" >damaged && cat damaged >"$file" ;;
    zeros) head -c "$(stat -c %s "$file")" /dev/zero >damaged && cat damaged >"$file" ;;
    text) sed -i '3s/.*/this line is not base64/' "$file" ;;
    *) $how "$file" ;;
  esac
  touch "$file"
  rm -f "$TICKET"
  expect_clean_run "$name"
done

# ---- a full disk, and a kill, at the write of the key: the key is absent,
# and the next run derives it again and gets its ticket.
traced_run() {  # strace options...
  (cd "$WORK" && timeout 120 strace -o "$WORK/trace" -y -e trace=write "$@" "$VEZORAD_BIN" "$M" \
    </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
}
rm -f "$TICKET" "$CRT" "$KEY"
traced_run
N=$(grep '^write(' trace | grep -n "_test\.key" | head -n 1 | cut -d: -f1)
[[ -n $N ]] || { fail "no write of the key seen in the trace"; exit 1; }
[[ -s out/tamucae.csv ]] || fail "no result from the traced run"

for fault in "error=ENOSPC" "signal=SIGKILL"; do
  rm -f "$TICKET" "$CRT" "$KEY" "$VEZORAD_BOX_LOG" out/tamucae.csv out/tamuerro.txt
  traced_run -e "inject=write:$fault:when=$N"
  HIT=$(grep '^write(' trace | sed -n "${N}p")
  [[ $HIT == *_test.key* ]] || fail "the $fault did not hit the key's write: $HIT"
  if [[ $fault == signal=SIGKILL ]]; then
    assert_eq "+++ killed by SIGKILL +++" "$(tail -n 1 trace)" "end of the killed run"
  else
    [[ $HIT == *INJECTED* ]] || fail "no full disk injected: $HIT"
  fi
  assert_absent "$KEY"
  auth_expect_derived_whole "$fault at the key" "$CRT" "$KEY"
  assert_absent out/tamucae.csv
  if [[ $fault == error=ENOSPC ]]; then
    assert_eq "ERROR AL CREAR $KEY" "$(box_field 1 text)" "box of the full disk"
    assert_eq "$TITLE" "$(box_field 1 title)" "title of the full disk's box"
    assert_file_bytes out/tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - ERROR AL CREAR %s\r\n' "$KEY"
  fi
  expect_clean_run "run after the $fault at the key"
done
