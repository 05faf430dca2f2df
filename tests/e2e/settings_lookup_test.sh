#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Which vezorad.ini a run reads: the one beside the program file whenever
# something of that name stands there, else the system's shared
# /etc/vezorad/vezorad.ini; never both. The program is copied into a folder
# of its own, so the file beside it is the test's; the system calls that name
# a settings file are traced (strace), since the test may not write /etc.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
command -v strace >/dev/null || { fail "strace is required (Debian package strace)"; exit 1; }
e2e_setup
mkdir -p bin
cp "$VEZORAD_BIN" bin/vezorad
beside=$WORK/bin/vezorad.ini
shared=/etc/vezorad/vezorad.ini

# (A box text is read with a dot after it, so that its final CR LF is kept.)
# Runs T (a query, which needs the represented CUIT) with no VEZORAD_CUIT,
# under strace; leaves in $WORK/names the settings files named, in order.
traced_t_run() {
  rm -f "$VEZORAD_BOX_LOG" tamuerro.txt trace
  (unset VEZORAD_CUIT; timeout 120 strace -f -o "$WORK/trace" -e trace=%file \
    "$WORK/bin/vezorad" ",,certif.pfx,S,,,$E2E_PASSWORD,T" </dev/null >stdout 2>stderr)
  grep -o '"[^"]*vezorad\.ini"' trace | tr -d '"' | uniq >names
}

# ---- Nothing beside the program: the shared file is looked for, after the
# one beside it.
rm -rf "$beside"
traced_t_run
assert_eq "$beside"$'\n'"$shared" "$(cat names)" "settings files named without one beside"

# ---- A file beside the program: it is read, the shared one never looked at.
printf 'CUIT=12345\n' >"$beside"
traced_t_run
assert_eq "$beside" "$(cat names)" "settings files named with one beside"
grep -q "openat(AT_FDCWD, \"$beside\", O_RDONLY" trace || fail "the file beside the program was not opened"
# Its value is the one the run took.
assert_eq warning "$(box_field 1 kind)" "box kind with CUIT=12345 beside"
assert_eq $'FALTA CONFIGURAR LA CUIT REPRESENTADA\r\n12345.' "$(box_field 1 text; printf .)" \
  "box text with CUIT=12345 beside"
assert_file_bytes tamuerro.txt '%s\r\n' "FALTA CONFIGURAR LA CUIT REPRESENTADA"

# ---- Something beside that cannot be read (here a folder): still that
# installation's own, so the shared file is not read; the run stops, saying
# which file it could not read and why, instead of going on with defaults.
rm -f "$beside"
mkdir "$beside"
traced_t_run
assert_eq "$beside" "$(cat names)" "settings files named with a folder beside"
assert_eq stop "$(box_field 1 kind)" "box kind with an unreadable file beside"
assert_eq "NO SE PUEDE LEER $beside - Is a directory." "$(box_field 1 text; printf .)" \
  "box text with an unreadable file beside"
assert_file_bytes tamuerro.txt '%s\r\n' "NO SE PUEDE LEER $beside - Is a directory"
