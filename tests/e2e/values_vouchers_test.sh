#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# L2 loses nothing: one IVA line per subtotalIVA and one other-tax line per
# otroTributo of a voucher, in the answer's order, and a credit or debit note
# keeps its own type, point of sale and number although the identification of
# its associated invoice follows it inside the voucher.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start --data-size 20

FILE=out/tamugfc_listadocbtes.csv

# ---- A scripted answer, line for line: an invoice with two IVA rates and two
# other taxes, then a credit note naming its invoice after its own number.
{
  printf '%s' "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
  printf '%s' '<ns2:consultarComprobantesResponse xmlns:ns2="http://ar.gob.afip.wsfecred/FECredService/"><consultarCmpReturn><arrayComprobantes>'
  printf '%s' '<comprobante><cuitEmisor>30222222223</cuitEmisor><codTipoCmp>201</codTipoCmp><ptovta>5</ptovta><nroCmp>1198</nroCmp><importeTotal>1249.00</importeTotal>'
  printf '%s' '<arraySubtotalesIVA><subtotalIVA><codigo>5</codigo><baseImponible>600.00</baseImponible><importe>126.00</importe></subtotalIVA>'
  printf '%s' '<subtotalIVA><codigo>4</codigo><baseImponible>400.00</baseImponible><importe>42.00</importe></subtotalIVA></arraySubtotalesIVA>'
  printf '%s' '<arrayOtrosTributos><otroTributo><codigo>7</codigo><detalle>Percepción de Ingresos Brutos</detalle><baseImponible>1000.00</baseImponible><importe>30.00</importe></otroTributo>'
  printf '%s' '<otroTributo><codigo>3</codigo><baseImponible>1000.00</baseImponible><importe>51.00</importe></otroTributo></arrayOtrosTributos>'
  printf '%s' '<codCtaCte>1500047</codCtaCte><estado><estado>Aceptado</estado><fechaHoraEstado>2024-04-29T16:02:10.000-03:00</fechaHoraEstado></estado></comprobante>'
  printf '%s' '<comprobante><cuitEmisor>30222222223</cuitEmisor><codTipoCmp>203</codTipoCmp><ptovta>5</ptovta><nroCmp>41</nroCmp><importeTotal>121.00</importeTotal>'
  printf '%s' '<esAnulacion>N</esAnulacion><idComprobanteAsociado><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta><nroCmp>1198</nroCmp></idComprobanteAsociado>'
  printf '%s' '<arraySubtotalesIVA><subtotalIVA><codigo>5</codigo><baseImponible>100.00</baseImponible><importe>21.00</importe></subtotalIVA></arraySubtotalesIVA>'
  printf '%s' '<codCtaCte>1500047</codCtaCte><estado><estado>Aceptado</estado><fechaHoraEstado>2024-04-30T10:00:00.000-03:00</fechaHoraEstado></estado></comprobante>'
  printf '%s' '</arrayComprobantes></consultarCmpReturn></ns2:consultarComprobantesResponse></S:Body></S:Envelope>'
} >"$WORK/taxes.xml"
sim_script "$WORK/taxes.xml"
q_run N L2 R
assert_file_bytes "$FILE" '%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n' \
  1,30222222223,,201,5,1198,,,,,,,,,1249.00,,,,,,1500047,Aceptado,2024-04-29T16:02:10.000-03:00,,,,,filler \
  2,5,600.00,126.00 \
  2,4,400.00,42.00 \
  "3,7,Percepci$(printf '\xf3')n de Ingresos Brutos,1000.00,30.00" \
  3,3,,1000.00,51.00 \
  1,30222222223,,203,5,41,,,,,,,,,121.00,,N,,,,1500047,Aceptado,2024-04-30T10:00:00.000-03:00,,,,,filler \
  2,5,100.00,21.00
q_check_boxes
assert_absent out/tamuerro.txt

# ---- The simulator's data: its second block carries two IVA rates and two
# other taxes per voucher, and its notes name their invoices. From the answer
# copy (one element per line), every voucher's own type, point of sale and
# number and every tax entry, in order; from the file, the same projection.
q_run S L2 E
COPY=in/respuestagfc_${E2E_CUIT}.xml
[[ $(grep -c '<otroTributo>' "$COPY") -ge 10 ]] || fail "the data set lacks the vouchers with other taxes"
[[ $(grep -c '<idComprobanteAsociado>' "$COPY") -ge 2 ]] || fail "the data set lacks notes of its own"
tr -d '\r' <"$COPY" | awk '
  function value(line) { sub(/^<[^>]*>/, "", line); sub(/<\/.*$/, "", line); return line }
  /^<comprobante>$/ { type = pos = number = taxes = ""; next }
  /^<idComprobanteAsociado>$/ { skip = 1; next }
  /^<\/idComprobanteAsociado>$/ { skip = 0; next }
  skip { next }
  /^<codTipoCmp>/ { type = value($0) }
  /^<ptovta>/ { pos = value($0) }
  /^<nroCmp>/ { number = value($0) }
  /^<subtotalIVA>$/ { entry = "2"; names = "codigo baseImponible importe"; delete v; next }
  /^<otroTributo>$/ { entry = "3"; names = "codigo detalle baseImponible importe"; delete v; next }
  /^<(codigo|detalle|baseImponible|importe)>/ { n = $0; sub(/^</, "", n); sub(/>.*$/, "", n); v[n] = value($0) }
  /^<\/(subtotalIVA|otroTributo)>$/ {
    line = entry; k = split(names, list, " ")
    for (i = 1; i <= k; i++) line = line "," v[list[i]]
    taxes = taxes line "\n"; next
  }
  /^<\/comprobante>$/ { printf "1,%s,%s,%s\n%s", type, pos, number, taxes }
' >"$WORK/expected.projection"
tr -d '\r' <"$FILE" | awk -F, '$1 == 1 { print "1," $4 "," $5 "," $6; next } { print }' >"$WORK/actual.projection"
[[ -s $WORK/expected.projection ]] || fail "no voucher read from the answer copy"
if ! cmp -s "$WORK/expected.projection" "$WORK/actual.projection"; then
  fail "the voucher lines do not carry every tax entry and each voucher's own identity"
  diff "$WORK/expected.projection" "$WORK/actual.projection" | head -20 >&2
fi
assert_eq "$(grep -c '<subtotalIVA>' "$COPY")" "$(grep -c '^2,' "$FILE")" "IVA lines"
assert_eq "$(grep -c '<otroTributo>' "$COPY")" "$(grep -c '^3,' "$FILE")" "other-tax lines"
q_check_boxes
assert_absent out/tamuerro.txt
