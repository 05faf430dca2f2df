#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The start-up of the real program, without any service: the help box of an
# empty command line, the clean-up and the missing certificate, and a second
# copy started while the first waits at a question. Every run ends with
# status 0. Self-contained: its own temporary folder, console boxes, a box log.
set -u

BIN=${VEZORAD_BIN:?VEZORAD_BIN must name the program}
WORK=$(mktemp -d /tmp/vezorad-e2e-startup-XXXXXX)
FAILURES=0
FIRST_PID=

cleanup() {
  [[ -n $FIRST_PID ]] && kill "$FIRST_PID" 2>/dev/null
  exec 3>&- 2>/dev/null
  rm -rf "$WORK"
  if ((FAILURES > 0)); then
    echo "$FAILURES failure(s)" >&2
    exit 1
  fi
  echo "all start-up checks passed"
}
trap cleanup EXIT

fail() {
  FAILURES=$((FAILURES + 1))
  # The line of the test itself, below any helper.
  echo "FAIL (line ${BASH_LINENO[${#BASH_LINENO[@]} - 2]}): $*" >&2
}

# assert_eq EXPECTED ACTUAL WHAT
assert_eq() {
  if [[ "$1" != "$2" ]]; then
    fail "$3: expected [$(printf '%q' "$1")], got [$(printf '%q' "$2")]"
  fi
}

# assert_bytes FILE FORMAT [ARGS...]: FILE holds exactly what printf makes.
assert_bytes() {
  local file=$1
  shift
  if [[ ! -f $file ]]; then
    fail "$file is missing"
    return
  fi
  # shellcheck disable=SC2059
  if ! cmp -s "$file" <(printf "$@"); then
    fail "$file holds [$(od -c "$file" | head -20)]"
  fi
}

listing() { (cd "$1" && LC_ALL=C ls -A | tr '\n' ' '); }

# The program is copied to its own folder, as an installation would be; no
# vezorad.ini beside it, console boxes, locks in a private runtime folder.
mkdir -p "$WORK/bin" "$WORK/bin2" "$WORK/run" "$WORK/logs"
cp "$BIN" "$WORK/bin/vezorad"
cp "$BIN" "$WORK/bin2/vezorad"
export XDG_RUNTIME_DIR=$WORK/run
export VEZORAD_UI=console
unset DEBUG NOVERSIONCHECK VEZORAD_CUIT VEZORAD_BOX_LOG
PROGRAM=$WORK/bin/vezorad

# run_in FOLDER BOXLOG ARGS...: runs the program there with stdin empty.
run_in() {
  local folder=$1 log=$2
  shift 2
  (cd "$folder" && VEZORAD_BOX_LOG=$log timeout 60 "$PROGRAM" "$@" </dev/null \
    >"$WORK/logs/stdout" 2>"$WORK/logs/stderr")
  RC=$?
}

# ---------------------------------------------------------------- no arguments
mkdir -p "$WORK/help"
printf 'old\r\n' >"$WORK/help/tamucae.csv"
printf 'old error\r\n' >"$WORK/help/tamuerro.txt"
run_in "$WORK/help" "$WORK/logs/help.jsonl"
assert_eq 0 "$RC" "exit status without arguments"
assert_eq "tamucae.csv tamuerro.txt " "$(listing "$WORK/help")" "files after the help box"
assert_bytes "$WORK/help/tamucae.csv" 'old\r\n'
assert_bytes "$WORK/help/tamuerro.txt" 'old error\r\n'
line=$(head -n 1 "$WORK/logs/help.jsonl")
assert_eq 1 "$(wc -l <"$WORK/logs/help.jsonl")" "boxes without arguments"
stamp=$(sed -n 's/.*COMPILACION \([0-9]\{8\}-[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\)".*/\1/p' <<<"$line")
[[ -n $stamp ]] || fail "no build stamp in the help box: $line"
help_text='\r\nSINTAXIS DE USO:\r\nvezorad [modo uso],[no usado],[archivo certificado],[modo silencioso],\r\n[path archivos de entrada],[path archivos de salida],[password certificado],[transaccion],[parámetros varios]\r\n\r\nModo de uso: 0=prueba  1=producción  DEFAULT=0\r\nArchivo Certificado: DEFAULT=certif.pfx\r\nModo silencioso: S=si  N=no  DEFAULT=S\r\nPath archivos de entrada: DEFAULT=carpeta corriente\r\nPath archivos de salida: DEFAULT=carpeta corriente\r\nVERSION VEZORAD 1.2\r\nCOMPILACION '"$stamp"'\r\n'
assert_eq "{\"kind\":\"plain\",\"title\":\"VEZORAD  VERSION VEZORAD 1.2  COMPILACION $stamp\",\"text\":\"$help_text\",\"answer\":null}" \
  "$line" "help box in the box log"
assert_eq "[plain] VEZORAD  VERSION VEZORAD 1.2  COMPILACION $stamp" "$(head -n 1 "$WORK/logs/stderr")" \
  "help box on the console"
assert_eq "" "$(cat "$WORK/logs/stdout")" "standard output without arguments"

# ------------------------------------------------- clean-up, missing certificate
mkdir -p "$WORK/clean"
printf 'old\r\n' >"$WORK/clean/tamucae.csv"
printf 'old error\r\n' >"$WORK/clean/tamuerro.txt"
printf '<old/>' >"$WORK/clean/xmlresponse.xml"
printf 'kept\r\n' >"$WORK/clean/tamugfc_tablas.csv"
run_in "$WORK/clean" "$WORK/logs/clean.jsonl" ,,,
assert_eq 0 "$RC" "exit status of ,,,"
# The output folder's lock file stays beside the results.
assert_eq "tamuerro.txt tamugfc_tablas.csv vezorad.lock " "$(listing "$WORK/clean")" "files after ,,,"
assert_bytes "$WORK/clean/tamuerro.txt" 'FALTA ARCHIVO CERTIFICADO\r\n'
assert_bytes "$WORK/clean/tamugfc_tablas.csv" 'kept\r\n'
assert_bytes "$WORK/logs/clean.jsonl" '%s\n' \
  '{"kind":"warning","title":"VEZORAD 1.2","text":"FALTA ARCHIVO CERTIFICADO\r\ncertif.pfx","answer":null}'

# ------------------------------------ a second copy while the first one waits
mkdir -p "$WORK/first" "$WORK/second" "$WORK/other"
for f in first second other; do
  printf 'old\r\n' >"$WORK/$f/tamucae.csv"
  printf 'old error\r\n' >"$WORK/$f/tamuerro.txt"
done
mkfifo "$WORK/answers"
(cd "$WORK/first" && DEBUG=SI VEZORAD_BOX_LOG=$WORK/logs/first.jsonl timeout 120 "$PROGRAM" ,,, \
  <"$WORK/answers" >"$WORK/logs/first.out" 2>"$WORK/logs/first.err") &
FIRST_PID=$!
exec 3>"$WORK/answers"   # held open: the first copy waits at its question
for _ in $(seq 1 600); do
  grep -q '\[S/N\]: ' "$WORK/logs/first.err" 2>/dev/null && break
  kill -0 "$FIRST_PID" 2>/dev/null || break
  sleep 0.1
done
grep -q '\[S/N\]: ' "$WORK/logs/first.err" || fail "the first copy never asked: $(cat "$WORK/logs/first.err")"

run_in "$WORK/second" "$WORK/logs/second.jsonl" ,,,
assert_eq 0 "$RC" "exit status of the second copy"
assert_bytes "$WORK/logs/second.jsonl" '%s\n' \
  '{"kind":"stop","title":"","text":"Program Already Running","answer":null}'
assert_bytes "$WORK/second/tamucae.csv" 'old\r\n'
assert_bytes "$WORK/second/tamuerro.txt" 'old error\r\n'
assert_eq "tamucae.csv tamuerro.txt " "$(listing "$WORK/second")" "files of the second copy"
assert_eq "[stop] " "$(head -n 1 "$WORK/logs/stderr")" "stop box on the console"

# A copy installed at another path is another program: it runs.
PROGRAM=$WORK/bin2/vezorad run_in "$WORK/other" "$WORK/logs/other.jsonl" ,,,
assert_eq 0 "$RC" "exit status of the copy at another path"
assert_bytes "$WORK/other/tamuerro.txt" 'FALTA ARCHIVO CERTIFICADO\r\n'

# The first copy is answered No: it ends there, in place of the previous
# run's files its own line (the second copy touched none of them).
printf 'N\n' >&3
exec 3>&-
wait "$FIRST_PID"
assert_eq 0 "$?" "exit status of the first copy"
FIRST_PID=
[[ -e $WORK/first/tamucae.csv ]] && fail "the first copy left the previous run's tamucae.csv"
assert_bytes "$WORK/first/tamuerro.txt" 'EJECUCION CANCELADA EN LA CONFIRMACION DE DEBUG\r\n'
assert_eq 3 "$(wc -l <"$WORK/logs/first.jsonl")" "boxes of the first copy"
assert_eq '{"kind":"plain","title":"","text":"MODO DEBUG","answer":null}' \
  "$(sed -n 2p "$WORK/logs/first.jsonl")" "debug box of the first copy"
confirmation='MODO                : \r\nCERTIFICADO         : certif.pfx\r\nMODO SILENCIOSO     : S\r\nPATH ENTRADA        : \r\nPATH SALIDA         : \r\nPASSWORD CERTIF.    : \r\nCOMANDO             : A\r\n'
assert_eq "{\"kind\":\"question\",\"title\":\"DEBUG... ¿CONTINUA?\",\"text\":\"$confirmation\",\"answer\":false}" \
  "$(sed -n 3p "$WORK/logs/first.jsonl")" "debug confirmation of the first copy"

# With the first copy gone, the lock is free again.
run_in "$WORK/second" "$WORK/logs/third.jsonl" ,,,
assert_eq 0 "$RC" "exit status after the first copy ended"
assert_bytes "$WORK/second/tamuerro.txt" 'FALTA ARCHIVO CERTIFICADO\r\n'
assert_eq "tamuerro.txt vezorad.lock " "$(listing "$WORK/second")" "files after the lock is free"
