# SPDX-License-Identifier: Apache-2.0
# Nothing the program waits for is unbounded: a certificate container or a
# derived file that is not a regular file (a FIFO nobody writes) is refused
# before any reader opens it, and a child process that does not end within
# the TIMEOUT setting is ended with every process it started, the run
# failing with the tool's cause line naming the time-out.
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
auth_setup --no-replay-check
CRT=${E2E_CUIT}_test.crt
KEY=${E2E_CUIT}_test.key
P=",,certif.pfx,S,,,$E2E_PASSWORD,M,20111111112,20261213"

# ---- a FIFO in the container's place, and in each derived file's place
mkfifo container.fifo
rm -f tamuerro.txt
run_vezorad ",,container.fifo,S,,,$E2E_PASSWORD,M,20111111112,20261213"
assert_file_bytes tamuerro.txt \
  'PROBLEMAS CON EL TICKET DE ACCESO - ERROR OPENSSL.EXE AL CREAR CRT Y KEY: container.fifo NO ES UN ARCHIVO REGULAR\r\n'
assert_absent tamucae.csv

run_vezorad "$P"
[[ -s tamucae.csv ]] || fail "no result of the plain run"
cp "$CRT" crt.good
cp "$KEY" key.good
for file in "$CRT" "$KEY"; do
  rm -f "$TICKET" tamuerro.txt tamucae.csv "$file"
  mkfifo "$file"
  run_vezorad "$P"
  assert_file_bytes tamuerro.txt 'PROBLEMAS CON EL TICKET DE ACCESO - %s NO ES UN ARCHIVO REGULAR\r\n' "$file"
  [[ -p $file ]] || fail "the FIFO $file was replaced"
  rm -f "$file"
  if [[ $file == *.crt ]]; then cp crt.good "$file"; else cp key.good "$file"; fi
done

# ---- a tool that never ends, and leaves a grandchild behind: both ended
# at the time-out, for the extraction and for the signature.
mkdir -p tools
cat >tools/openssl <<'TOOL'
#!/bin/sh
sleep 300 &
echo $! >"$WORK/grandchild.pid"
printf 'still working\n' >&2
exec sleep 300
TOOL
chmod +x tools/openssl
# what | files removed first | first words of the cause
STEPS=(
  "extraction|$CRT $KEY|ERROR OPENSSL.EXE AL CREAR CRT Y KEY"
  "signature||ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO"
)
for s in "${STEPS[@]}"; do
  IFS='|' read -r what removed action <<<"$s"
  [[ -z $removed ]] && { cp crt.good "$CRT"; cp key.good "$KEY"; }
  # shellcheck disable=SC2086
  rm -f "$TICKET" tamuerro.txt tamucae.csv grandchild.pid $removed
  WORK=$WORK VEZORAD_TIMEOUT=3 VEZORAD_OPENSSL=$WORK/tools/openssl run_vezorad "$P"
  assert_file_bytes tamuerro.txt \
    'PROBLEMAS CON EL TICKET DE ACCESO - %s: NO TERMINO DENTRO DEL TIMEOUT DE 3 SEGUNDOS: still working\r\n' "$action"
  PID=$(cat grandchild.pid 2>/dev/null)
  [[ -n $PID ]] || fail "the tool did not start ($what)"
  for _ in $(seq 50); do
    [[ -n $PID ]] && kill -0 "$PID" 2>/dev/null && [[ $(ps -o stat= -p "$PID") != Z* ]] || break
    sleep 0.1
  done
  if [[ -n $PID ]] && kill -0 "$PID" 2>/dev/null && [[ $(ps -o stat= -p "$PID") != Z* ]]; then
    fail "the tool's grandchild $PID still runs ($what)"
    kill "$PID"
  fi
done
