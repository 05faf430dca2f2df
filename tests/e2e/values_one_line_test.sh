#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# One record, one line: a line break or another control character inside a
# value the service sends never splits a line of a result file or of the
# error file; it is written as a space, and every other byte of the value
# (commas included) stays. Numeric character references are resolved like
# the named ones first ("&#xD1;" is the 1252 letter, "&#13;" a space once
# written). Each hostile answer is a sample with one value changed: the
# result must be the sample's own result with that one value, as written,
# in its place.
#
# Also: CC's IVA columns (20 to 22 of its invoice line) hold the invoice's
# first IVA subtotal, never one of its other taxes.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
q_start --data-size 20

CR=$'\r'
LF=$'\n'

# hostile SAMPLE FROM TO NAME: a copy of SAMPLE (a sample's name, or a path)
# whose first FROM is TO (in UTF-8, as the answer's own text; "<NUL>" in TO
# stands for a NUL byte), as $WORK/NAME.
hostile() {
  local sample=$1 from=$2 to=$3 name=$4
  [[ $sample == /* ]] || sample=$SAMPLES_DIR/$sample
  python3 - "$sample" "$from" "$to" "$WORK/$name" <<'EOF'
import sys
src, old, new, out = sys.argv[1:5]
data = open(src, 'rb').read()
old_b = old.encode('utf-8')
new_b = new.encode('utf-8', 'surrogateescape').replace(b'<NUL>', b'\0')
assert old_b in data, 'sample lacks ' + old
open(out, 'wb').write(data.replace(old_b, new_b, 1))
EOF
}

# expect_as_sample FILE CLEAN FROM TO: FILE is CLEAN (the sample's own
# result) with its first FROM replaced by TO (a printf format), byte for byte.
expect_as_sample() {
  local file=$1 clean=$2 from=$3 to=$4
  [[ -f $file ]] || { fail "missing file $file"; return; }
  python3 - "$clean" "$from" "$to" "$WORK/expected.lines" <<'EOF'
import sys
src, old, new, out = sys.argv[1:5]
data = open(src, 'rb').read()
old_b = old.encode('cp1252')
new_b = new.encode('utf-8').decode('unicode_escape').encode('latin-1')
assert old_b in data, 'clean result lacks ' + old
open(out, 'wb').write(data.replace(old_b, new_b, 1))
EOF
  if ! cmp -s "$WORK/expected.lines" "$file"; then
    fail "$file is not the sample's result with the one value in place"
    echo "--- expected:" >&2
    od -c "$WORK/expected.lines" | head -30 >&2
    echo "--- actual:" >&2
    od -c "$file" | head -30 >&2
  fi
}

# ---- L2: an issuer name that carries a whole fake voucher after CR LF; a
# receiver name with numeric references (a letter, CR, LF, a character 1252
# lacks, and "&#0;", which names no character and stays as written); an
# authorisation code with a tab, a NUL and another control byte.
L2=out/tamugfc_listadocbtes.csv
sim_script "$SAMPLES_DIR/consultarComprobantes.ok.xml"
q_run S L2 R
cp "$L2" "$WORK/l2.clean"
hostile consultarComprobantes.ok.xml 'INSUMOS DEL LITORAL SA' \
  "ACME${CR}${LF}1,30999999999,FAKE SA,201,5,1,30444444440,X,E,1,2024-04-26,,,,9.99,PES" l2.name
sim_script "$WORK/l2.name"
q_run S L2 R
expect_as_sample "$L2" "$WORK/l2.clean" 'INSUMOS DEL LITORAL SA' \
  'ACME  1,30999999999,FAKE SA,201,5,1,30444444440,X,E,1,2024-04-26,,,,9.99,PES'
grep -q '^1,30999999999' "$L2" && fail "the issuer name's CR LF made a voucher line of its own"
assert_absent out/tamuerro.txt

hostile consultarComprobantes.ok.xml 'METALURGICA NORTE SRL' \
  'MU&#xD1;OZ&#13;&#10;HNOS&#9;&#x4E2D; &#0; S&#x41;' l2.references
sim_script "$WORK/l2.references"
q_run S L2 R
expect_as_sample "$L2" "$WORK/l2.clean" 'METALURGICA NORTE SRL' 'MU\xd1OZ  HNOS ? &#0; SA'
assert_absent out/tamuerro.txt

hostile consultarComprobantes.ok.xml '74183527796514' $'7418\t35\x01277\x7f9<NUL>6514\r' l2.controls
sim_script "$WORK/l2.controls"
q_run S L2 R
expect_as_sample "$L2" "$WORK/l2.clean" '74183527796514' '7418 35 277 9 6514'
assert_absent out/tamuerro.txt

# ---- CC: the counterpart's free-text justification of its rejection of the
# invoice carries a summary line with balance 0.00 after CR LF. The sample's
# invoice gets a rejection reason first (its note has one already).
CC=out/tamugfc_listadocuenta.csv
hostile consultarCtaCte.ok.xml '</fechaHoraAcep>' \
  '</fechaHoraAcep><arrayMotivosRechazo><motivoRechazo><codMotivo>2</codMotivo><descMotivo>Diferencia de precio</descMotivo><justificacion>Precio mal</justificacion></motivoRechazo></arrayMotivosRechazo>' \
  cc.base
sim_script "$WORK/cc.base"
q_run S CC 30222222223 201 5 1198
cp "$CC" "$WORK/cc.clean"
hostile "$WORK/cc.base" '<justificacion>Precio mal' \
  "<justificacion>Precio mal${CR}${LF}3,0.00,0.00,PES,1" cc.justification
sim_script "$WORK/cc.justification"
q_run S CC 30222222223 201 5 1198
expect_as_sample "$CC" "$WORK/cc.clean" 'Precio mal' 'Precio mal  3,0.00,0.00,PES,1'
assert_eq 1 "$(grep -c '^3,' "$CC")" "summary lines of CC"
assert_absent out/tamuerro.txt

# ---- M: an amount with CR LF and a second result after it.
M=out/tamucae.csv
sim_script "$SAMPLES_DIR/consultarMontoObligadoRecepcion.ok.xml"
q_run S M 30222222223 20240521
cp "$M" "$WORK/m.clean"
hostile consultarMontoObligadoRecepcion.ok.xml '4500000.00' \
  "4500000.00${CR}${LF}${E2E_CUIT},30222222223,N,0.00" m.amount
sim_script "$WORK/m.amount"
q_run S M 30222222223 20240521
expect_as_sample "$M" "$WORK/m.clean" '4500000.00' "4500000.00  ${E2E_CUIT},30222222223,N,0.00"
assert_eq 1 "$(wc -l <"$M" | tr -d ' ')" "lines of M's result"
assert_absent out/tamuerro.txt

# ---- Error-file lines built from the service's texts: an observation and
# the errors of a format check, each one line whatever its description holds.
hostile consultarCtasCtes.observacion.xml 'La búsqueda no ha arrojado' \
  "La búsqueda${CR}${LF}no ha arrojado" observation
sim_script "$WORK/observation"
q_run S L1 E
assert_file_bytes out/tamuerro.txt '%s\r\n' \
  "32767 - La b$(printf '\xfa')squeda  no ha arrojado resultados con los filtros indicados"

hostile consultarCtasCtes.erroresFormato.xml "del elemento 'estadoCtaCte'" \
  "del elemento${CR}${LF}'estadoCtaCte'&#13;&#10;" errors
sim_script "$WORK/errors"
q_run S L1 E
assert_eq 2 "$(tr -cd '\n' <out/tamuerro.txt | wc -c | tr -d ' ')" "error lines"
assert_contains out/tamuerro.txt \
  "cvc-type.3.1.3 - El valor 'Pendiente' del elemento  'estadoCtaCte'   no es v$(printf '\xe1')lido."

# ---- CC's IVA columns on the simulator's data: an invoice of the second
# block carries two IVA subtotals and two other taxes. Columns 20 to 22 are
# the first subtotalIVA of the invoice in the answer copy, and none of the
# other taxes.
q_run S CC 30267761104 206 2 20
COPY=in/respuestagfc_${E2E_CUIT}.xml
tr -d '\r\n' <"$COPY" | sed 's/<arrayNotasDCAsociadas>.*//' >"$WORK/invoice.xml"
[[ $(grep -o '<subtotalIVA>' "$WORK/invoice.xml" | wc -l) -ge 2 ]] ||
  fail "the invoice lacks a second IVA subtotal"
[[ $(grep -o '<otroTributo>' "$WORK/invoice.xml" | wc -l) -ge 2 ]] ||
  fail "the invoice lacks its other taxes"
# The code, base and amount of the invoice's first subtotalIVA.
first_iva=$(grep -o '<subtotalIVA>.*' "$WORK/invoice.xml" | sed 's:</subtotalIVA>.*::' |
  sed 's:.*<codigo>\([^<]*\)</codigo>.*<baseImponible>\([^<]*\)</baseImponible>.*<importe>\([^<]*\)</importe>.*:\1,\2,\3:')
[[ $first_iva =~ ^[0-9]+,[0-9.]+,[0-9.]+$ ]] || fail "no first IVA subtotal read from the copy: '$first_iva'"
assert_eq "$first_iva" "$(grep '^2,' out/tamugfc_listadocuenta.csv | cut -d, -f20-22)" "CC's IVA columns"
grep -o '<otroTributo>.*' "$WORK/invoice.xml" | sed 's:</arrayOtrosTributos>.*::' |
  sed 's:</otroTributo>:\n:g' |
  sed -n 's:.*<codigo>\([^<]*\)</codigo>.*<baseImponible>\([^<]*\)</baseImponible>.*<importe>\([^<]*\)</importe>.*:\1,\2,\3:p' \
    >"$WORK/other_taxes"
[[ -s $WORK/other_taxes ]] || fail "no other tax read from the copy"
if grep -qxF "$(grep '^2,' out/tamugfc_listadocuenta.csv | cut -d, -f20-22)" "$WORK/other_taxes"; then
  fail "CC's IVA columns hold an other tax"
fi
assert_absent out/tamuerro.txt
