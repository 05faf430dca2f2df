#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every run that ends without its result says why in the error file, in
# place of whatever an earlier run left; a run asked to stop ends like a
# failed page; a run killed outright leaves no list under its result name.
#
#  - an answer whose error list holds no error;
#  - a settings file beside the program that exists but cannot be read;
#  - the debug question answered No (UI=none answers No);
#  - the CUIT setting invalid;
#  - a TZ that gives an offset no zone has (nothing is sent);
#  - a CR inside position 8 or a value (cut there, never in a line or result);
#  - a standard error whose reader is gone (the error line is still written);
#  - SIGTERM, SIGHUP and SIGINT during a paged list, and SIGKILL, each
#    followed by a run that completes the list.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/paging_common.sh"
q_start

UNEXPECTED='ERROR INDETERMINADO... REVISAR XML RESPUESTA'
LIST=out/tamugfc_listadocbtes.csv

# What a previous run left, which every stop before the transaction removes.
put_previous_run() {
  printf 'old\r\n' >out/tamucae.csv
  printf 'old\r\n' >out/tamuerro.txt
  printf '1,old\r\n' >"$LIST"
  printf '1,old\r\n' >out/tamugfc_listadoctasctes.csv
}

# ---- An error list without an error is a failure with its line.
cat >empty-errors.xml <<'EOF'
<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S="http://schemas.xmlsoap.org/soap/envelope/"><S:Body><ns2:consultarMontoObligadoRecepcionResponse xmlns:ns2="http://ar.gob.afip.wsfecred/FECredService/"><respuestaConsultarMontoObligadoRecepcion><arrayErrores></arrayErrores></respuestaConsultarMontoObligadoRecepcion></ns2:consultarMontoObligadoRecepcionResponse></S:Body></S:Envelope>
EOF
for silent in S N; do
  sim_script "$WORK/empty-errors.xml"
  q_run "$silent" M 30222222223 20240521
  assert_file_bytes out/tamuerro.txt '%s\r\n' "$UNEXPECTED"
  assert_absent out/tamucae.csv
  if [[ $silent == N ]]; then
    q_check_boxes "plain|VEZORAD 1.2|$UNEXPECTED"
  else
    assert_eq 0 "$(box_count)" "boxes of the silent run with an empty error list"
  fi
done

# ---- A settings file beside the program that cannot be read stops the run
# (a folder under that name cannot be read by anyone, root included).
mkdir -p prog/vezorad.ini
cp "$VEZORAD_BIN" prog/vezorad
put_previous_run
rm -f "$VEZORAD_BOX_LOG"
(cd "$WORK" && VEZORAD_CUIT=$E2E_CUIT prog/vezorad "0,,certif.pfx,S,in,out,$E2E_PASSWORD,L2,E" \
  </dev/null >stdout 2>stderr)
LINE="NO SE PUEDE LEER $WORK/prog/vezorad.ini - Is a directory"
assert_file_bytes out/tamuerro.txt '%s\r\n' "$LINE"
assert_absent out/tamucae.csv
assert_absent "$LIST"
assert_eq "1,old" "$(tr -d '\r' <out/tamugfc_listadoctasctes.csv)" "another transaction's list"
assert_eq "stop|VEZORAD 1.2|$LINE" "$(jq -j '"\(.kind)|\(.title)|\(.text)"' "$VEZORAD_BOX_LOG")" "the box"
rm -rf prog

# ---- The debug question answered No (UI=none answers every question No).
put_previous_run
rm -f "$VEZORAD_BOX_LOG"
(cd "$WORK" && DEBUG=SI VEZORAD_UI=none "$VEZORAD_BIN" "0,,certif.pfx,S,in,out,$E2E_PASSWORD,L2,E" \
  </dev/null >stdout 2>stderr)
assert_file_bytes out/tamuerro.txt '%s\r\n' 'EJECUCION CANCELADA EN LA CONFIRMACION DE DEBUG'
assert_absent out/tamucae.csv
assert_absent "$LIST"

# ---- The CUIT setting invalid: the transaction's earlier list goes too.
put_previous_run
(cd "$WORK" && VEZORAD_CUIT=123 "$VEZORAD_BIN" "0,,certif.pfx,S,in,out,$E2E_PASSWORD,L2,E" \
  </dev/null >stdout 2>stderr)
assert_file_bytes out/tamuerro.txt '%s\r\n' 'FALTA CONFIGURAR LA CUIT REPRESENTADA'
assert_absent "$LIST"

# ---- A TZ whose offset no zone has: nothing is sent, the line names TZ.
put_previous_run
before=$(sim_requests /)
(cd "$WORK" && TZ=XYZ+24:59 "$VEZORAD_BIN" "0,,certif.pfx,S,in,out,$E2E_PASSWORD,L2,E" \
  </dev/null >stdout 2>stderr)
assert_file_bytes out/tamuerro.txt '%s\r\n' 'ZONA HORARIA INVALIDA (TZ=XYZ+24:59): DESPLAZAMIENTO -24:59'
assert_absent "$LIST"
assert_eq "$before" "$(sim_requests /)" "requests sent with an impossible offset"
# The widest real offsets still run.
for tz in Pacific/Kiritimati Etc/GMT+12; do
  TZ=$tz q_run S M 30222222223 20240521
  [[ -s out/tamucae.csv ]] || fail "TZ=$tz: no result"
done

# ---- A CR inside position 8 or a value ends it there.
q_run S $'M\rX' $'30222222223\r9' 20240521
assert_absent out/tamuerro.txt
[[ -s out/tamucae.csv ]] || fail "M with a CR after its code gave no result"
assert_eq 1 "$(tr -cd '\r' <out/tamucae.csv | wc -c | tr -d ' ')" "CRs of tamucae.csv (its one line's end)"
assert_eq 1 "$(wc -l <out/tamucae.csv | tr -d ' ')" "lines of tamucae.csv"
grep -q $'\r9' out/tamucae.csv && fail "the value after the CR reached tamucae.csv"
q_run S $'ZZ\r\n1'
assert_file_bytes out/tamuerro.txt '%s\r\n' 'TRANSACCION DESCONOCIDA: ZZ'

# ---- A standard error whose reader is gone: the run still writes its line
# (the box goes to standard error first).
exec {closed}> >(exit 0)
sleep 0.5
(cd "$WORK" && "$VEZORAD_BIN" "0,,missing.pfx,S,in,out,,M" </dev/null >stdout 2>&"$closed")
exec {closed}>&-
assert_file_bytes out/tamuerro.txt '%s\r\n' 'FALTA ARCHIVO CERTIFICADO'

# ---- Signals during a paged list of a page per voucher: the
# run stops asking, keeps the pages it has and says so; SIGKILL leaves the
# list only under its temporary name, which the next start removes.
v2_sim --data-size 300 --page-size 1
L2_PARAMS="0,,certif.pfx,S,in,out,$E2E_PASSWORD,L2,E"
q_run S L2 E
assert_absent out/tamuerro.txt
PAGES=$(q_posted)
assert_eq "$PAGES" "$(lines_starting "$LIST" 1,)" "vouchers of the whole list, one a page"
((PAGES >= 100)) || fail "only $PAGES pages"
cp "$LIST" complete.csv
PAGE_RE='^LISTADO INCOMPLETO: ERROR EN LA PAGINA ([0-9]+); SE CONSERVAN LAS PAGINAS ANTERIORES$'
for sig in TERM HUP INT KILL; do
  before=$(sim_requests FECredService)
  (cd "$WORK" && exec "$VEZORAD_BIN" "$L2_PARAMS" </dev/null >stdout 2>stderr) &
  pid=$!
  # Into the list: some pages asked for.
  for _ in $(seq 400); do
    (($(sim_requests FECredService) >= before + 20)) && break
    sleep 0.025
  done
  kill -"$sig" "$pid"
  wait "$pid"
  status=$?
  number=$(kill -l "$sig")
  tmp=$(find out -name 'tamugfc_listadocbtes.csv.tmp*')
  if [[ $sig == KILL ]]; then
    assert_eq $((128 + 9)) "$status" "status of the killed run"
    assert_absent "$LIST"
    assert_absent out/tamuerro.txt
    [[ -n $tmp ]] || fail "SIGKILL: no temporary of the list"
  else
    assert_eq 0 "$status" "status of the run ended by SIG$sig"
    [[ -z $tmp ]] || fail "SIG$sig: temporary left: $tmp"
    mapfile -t lines < <(tr -d '\r' <out/tamuerro.txt)
    assert_eq 2 "${#lines[@]}" "lines of the error file after SIG$sig"
    assert_eq "EJECUCION INTERRUMPIDA - SEÑAL $number" "$(printf '%s' "${lines[1]:-}" | iconv -f CP1252 -t UTF-8)" \
      "SIG$sig line"
    if [[ ${lines[0]:-} =~ $PAGE_RE ]]; then
      page=${BASH_REMATCH[1]}
      # The pages before the one not had, whole and in order.
      assert_eq "$((page - 1))" "$(lines_starting "$LIST" 1,)" \
        "SIG$sig: vouchers kept before page $page"
      head -c "$(stat -c %s "$LIST")" complete.csv | cmp -s - "$LIST" || fail "SIG$sig: the pages kept differ"
      asked=$(($(sim_requests FECredService) - before))
      ((asked <= page)) || fail "SIG$sig: $asked pages asked for, stopped at page $page"
    else
      fail "SIG$sig: first line '${lines[0]:-}'"
    fi
  fi
  # The next run is whole, and nothing is left over.
  q_run S L2 E
  assert_absent out/tamuerro.txt
  cmp -s complete.csv "$LIST" || fail "the run after SIG$sig is not the whole list"
  assert_eq "" "$(find out -name '*.tmp*')" "temporaries after the run that followed SIG$sig"
done
