#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# --help, -h, --version and -V alone: the help or the version on standard
# output, exit status 0, no lock, no box, and no file created, changed or
# deleted, whatever the settings ask for (a status file, exit statuses).
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
printf 'old\r\n' >tamucae.csv
printf 'old error\r\n' >tamuerro.txt
export VEZORAD_EXIT_STATUS=SI VEZORAD_STATUS_FILE=estado.json
# Every file and folder but the PKI and the run's own captured outputs.
listing() {
  (cd "$WORK" && find . -mindepth 1 \( -path ./pki -o -name stdout -o -name stderr -o -name .expected \) \
     -prune -o -printf '%p %s %T@\n' | LC_ALL=C sort)
}
run_vezorad -V   # the captured outputs exist before the first listing

for word in --help -h --version -V; do
  before=$(listing)
  run_vezorad "$word"
  assert_eq 0 "$RC" "exit status of $word"
  assert_eq "$before" "$(listing)" "files after $word"
  assert_eq "" "$(cat stderr)" "standard error of $word"
  assert_eq 0 "$(box_count)" "boxes of $word"
  assert_eq "" "$(ls -A run)" "lock files of $word"
  case $word in
    --version | -V)
      assert_file_bytes stdout 'vezorad 1.2\n' ;;
    *)
      head -1 stdout | grep -q '^Uso: vezorad \[modo uso\],' || fail "$word: first line"
      for code in T L1 L2 CC M MG I CO CF; do
        grep -q "^  $code " stdout || fail "$word: code $code missing"
      done
      for key in CUIT LOCK_WAIT EXIT_STATUS STATUS_FILE CSV_QUOTES; do
        grep -q " $key" stdout || fail "$word: setting $key missing"
      done
      grep -q 'producción' stdout || fail "$word: the help is not UTF-8" ;;
  esac
done
echo "---- vezorad --help:"
run_vezorad --help
cat stdout

# Position 1's own requests keep their boxes, and the other spellings are
# parameter lists as always.
run_vezorad /V
assert_eq "" "$(cat stdout)" "standard output of /V"
assert_eq plain "$(box_field 1 kind)" "the version box"
rm -f "$VEZORAD_BOX_LOG"
run_vezorad --HELP
assert_eq "" "$(cat stdout)" "standard output of --HELP"
assert_file_bytes tamuerro.txt 'TRANSACCION DESCONOCIDA: \r\n'
