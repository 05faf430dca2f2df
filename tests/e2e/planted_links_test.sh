#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# No file is written through a planted link. Three runs (a debug M from a
# fresh state, a plain M, one whose service cannot be reached) name every
# file the program writes; then a symbolic link is planted at each of those names,
# pointing outside the folders, and the same runs are made again: every
# target stays as it was, and a link to a missing file creates nothing. A
# whole file written replaces the link; an appended one refuses it.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out outside
params=",,certif.pfx,S,in,out,$E2E_PASSWORD,M,30222222223,20240521"
printf 'S\n' >continue.txt
good_host=$VEZORAD_WSFECRED_HOST_TEST

# The test's own files, the simulator's and the locks are not the program's
# output here (a link at a lock is refused; see below).
own_files() {
  find . -path ./pki -prune -o -path ./outside -prune -o -path ./run -prune -o -type f -print -o -type l -print |
    sed 's|^\./||' | grep -vE '^(certif\.pfx|sim\..*|boxes\.jsonl|stdout|stderr|continue\.txt|\.expected|names\.txt|out/vezorad\.lock)$' |
    LC_ALL=C sort
}

# three_runs [collect]: with collect, the names every run leaves are added
# to names.txt (a later run deletes some of what an earlier one wrote).
three_runs() {
  rm -f out/tamugfc_*.tkt in/*_test.crt in/*_test.key in/*_test.source
  DEBUG=SI run_vezorad "$params" continue.txt
  [[ ${1:-} == collect ]] && own_files >>"$WORK/names.txt"
  run_vezorad "$params"
  [[ ${1:-} == collect ]] && own_files >>"$WORK/names.txt"
  VEZORAD_WSFECRED_HOST_TEST=127.0.0.1:1 run_vezorad "$params"
  [[ ${1:-} == collect ]] && own_files >>"$WORK/names.txt"
  return 0
}

# 1. The names written (a debug M from a fresh state, a plain M, a failing M).
: >"$WORK/names.txt"
three_runs collect
LC_ALL=C sort -u -o "$WORK/names.txt" "$WORK/names.txt"
for must in in/pedidogfc_${E2E_CUIT}.xml in/respuestagfc_${E2E_CUIT}.xml ErrorLog.htm out/tamuerro.txt \
  out/tamucae.csv out/tamugfc_${E2E_CUIT}_test.tkt rawresponse.txt; do
  grep -qxF "$must" "$WORK/names.txt" || fail "the runs did not write $must"
done
echo "names written: $(tr '\n' ' ' <"$WORK/names.txt")"

# plant KIND: a link at every name, to outside/<name> holding a known text
# (KIND target) or to a name that does not exist (KIND dangling).
plant() {
  local name flat
  while IFS= read -r name; do
    rm -f "$name"
    flat=${name//\//_}
    if [[ $1 == target ]]; then
      printf 'precious %s\n' "$name" >"outside/$flat"
      ln -s "$WORK/outside/$flat" "$name"
    else
      ln -s "$WORK/outside/missing_$flat" "$name"
    fi
  done <"$WORK/names.txt"
}

# 2. Links to files outside the folders.
plant target
three_runs
while IFS= read -r name; do
  flat=${name//\//_}
  assert_file_bytes "outside/$flat" 'precious %s\n' "$name"
done <"$WORK/names.txt"
# The copies and the ticket are whole files again; the error log refuses the
# link (the report says so on standard error) and keeps it.
for name in in/pedidogfc_${E2E_CUIT}.xml in/respuestagfc_${E2E_CUIT}.xml out/tamugfc_${E2E_CUIT}_test.tkt; do
  [[ -f $name && ! -L $name ]] || fail "$name is not a file of its own after the run"
done
[[ -L ErrorLog.htm ]] || fail "the link at ErrorLog.htm was not refused"
assert_contains "$WORK/stderr" "NO SE PUDO GRABAR ErrorLog.htm - Too many levels of symbolic links"

# 3. Links to names that do not exist: nothing is created outside.
rm -f outside/*
plant dangling
three_runs
assert_eq "" "$(ls outside)" "files created through dangling links"

# 4. A link at the output folder's lock: the run is refused like a second
# copy, and the link's target is untouched.
printf 'precious lock\n' >outside/lock
rm -f out/vezorad.lock
ln -s "$WORK/outside/lock" out/vezorad.lock
run_vezorad "$params"
grep -q 'Program Already Running' "$WORK/stderr" || fail "a link at the output folder's lock was followed"
assert_file_bytes outside/lock 'precious lock\n'
