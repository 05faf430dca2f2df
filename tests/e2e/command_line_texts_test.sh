#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The command line as callers really write it: the help names all eight
# positions, the certificate password among them; a one-character folder is a
# folder (its separator is added); a CR, LF or tab left at the end of the
# parameter list (a line end of the caller's) never reaches a value.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check

# ---- Help: the call syntax, word for word, in the box log and on the console.
run_vezorad ""
assert_eq 0 "$RC" "exit status of the help run"
assert_eq 1 "$(box_count)" "boxes of the help run"
stamp=$(box_field 1 title | sed -n 's/^VEZORAD  VERSION VEZORAD 1.2  COMPILACION \([0-9]\{8\}-[0-9:]\{8\}\)$/\1/p')
[[ -n $stamp ]] || fail "help box title: $(box_field 1 title)"
help_text=$'\r\nSINTAXIS DE USO:\r\nvezorad [modo uso],[no usado],[archivo certificado],[modo silencioso],\r\n[path archivos de entrada],[path archivos de salida],[password certificado],[transaccion],[parámetros varios]\r\n\r\nModo de uso: 0=prueba  1=producción  DEFAULT=0\r\nArchivo Certificado: DEFAULT=certif.pfx\r\nModo silencioso: S=si  N=no  DEFAULT=S\r\nPath archivos de entrada: DEFAULT=carpeta corriente\r\nPath archivos de salida: DEFAULT=carpeta corriente\r\nVERSION VEZORAD 1.2\r\nCOMPILACION '"$stamp"$'\r\n'
text=$(box_field 1 text; echo x)
assert_eq "$help_text" "${text%x}" "help box text"
assert_eq "[path archivos de entrada],[path archivos de salida],[password certificado],[transaccion],[parámetros varios]" \
  "$(sed -n 5p "$WORK/stderr")" "syntax line on the console"
rm -f "$VEZORAD_BOX_LOG"

# ---- One-character folders: "i" and "o" are the folders i/ and o/.
mkdir -p i o
sim_script "$SAMPLES_DIR/consultarMontoObligadoRecepcion.ok.xml"
run_vezorad ",,certif.pfx,S,i,o,$E2E_PASSWORD,M,30222222223,20240521"
assert_eq 0 "$RC" "exit status with one-character folders"
assert_file_bytes o/tamucae.csv '20000000001,30222222223,S,4500000.00,20240521\r\n'
[[ -f o/tamugfc_${E2E_CUIT}_test.tkt ]] || fail "no ticket in the output folder o/"
[[ -f i/pedidogfc_${E2E_CUIT}.xml ]] || fail "no request copy in the input folder i/"
[[ -f i/respuestagfc_${E2E_CUIT}.xml ]] || fail "no answer copy in the input folder i/"
assert_absent otamucae.csv
assert_absent ipedidogfc_${E2E_CUIT}.xml
assert_absent tamucae.csv
assert_eq 0 "$(box_count)" "boxes with one-character folders"

# ---- A line end after the last value: the date stays a date in the line.
for ending in $'\r' $'\r\n' $'\t' $' \r\n\t'; do
  sim_script "$SAMPLES_DIR/consultarMontoObligadoRecepcion.ok.xml"
  run_vezorad ",,certif.pfx,S,i,o,$E2E_PASSWORD,M,30222222223,20240521$ending"
  assert_file_bytes o/tamucae.csv '20000000001,30222222223,S,4500000.00,20240521\r\n'
  assert_absent o/tamuerro.txt
done

# ... and an "E" stays the issuer's role.
sim_script "$SAMPLES_DIR/consultarCtasCtes.ok.xml"
before=$(wc -l <"$WORK/sim.jsonl")
run_vezorad ",,certif.pfx,S,i,o,$E2E_PASSWORD,L1,E"$'\r\n'
assert_eq 0 "$RC" "exit status of L1"
sim_request_body "$((before + 1))" >"$WORK/l1.request"
grep -qF '<rolCUITRepresentada>Emisor</rolCUITRepresentada>' "$WORK/l1.request" ||
  fail "L1 with a trailing line end: not the issuer's role: $(grep -a rolCUIT "$WORK/l1.request")"
[[ -s o/tamugfc_listadoctasctes.csv ]] || fail "L1 wrote no list"
grep -q $'\r.' o/tamugfc_listadoctasctes.csv && fail "a CR inside a line of the list"
assert_absent o/tamuerro.txt
