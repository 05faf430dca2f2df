#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# CSV_QUOTES=SI: every result file in RFC 4180 form. The service's texts get
# a comma and a double quote (`<text>, "Q"`); a standard CSV reader (Python's
# csv module) must then read every line of every result file with exactly
# the fields of the same answer without them, the changed fields whole.
# Without the setting the same answers give the lines as always: the values
# joined by bare commas, byte for byte the quoted lines without the quoting.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
sim_start --no-replay-check
mkdir -p in out answers

# Copies of the sample answers whose texts hold a comma and a double quote.
python3 - "$SAMPLES_DIR" answers <<'PY'
import re, sys, pathlib
samples, into = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
for f in samples.glob("*.ok.xml"):
    text = f.read_text(encoding="utf-8")
    text = re.sub(r"<(descripcion|descripcionJurisdiccion|denominacion|descMotivo|estado)>([^<]+)</",
                  lambda m: f'<{m.group(1)}>{m.group(2)}, "Q"</', text)
    (into / f.name).write_text(text, encoding="utf-8")
PY

# transaction values | answers, in the order asked | result files
CASES=(
  "T|consultarTiposFormasCancelacion consultarTiposMotivosRechazo consultarTiposAjustesOperacion consultarTiposRetenciones|tamugfc_tabla_formasdecancelacion.csv tamugfc_tabla_motivosderechazo.csv tamugfc_tabla_ajustesdeoperacion.csv tamugfc_tabla_tiposderetenciones.csv"
  "L1,E|consultarCtasCtes|tamugfc_listadoctasctes.csv"
  "L2,E|consultarComprobantes|tamugfc_listadocbtes.csv"
  "CC,30222222223,201,5,1198|consultarCtaCte|tamugfc_listadocuenta.csv"
  "CO|consultarCuentasComitente|tamugfc_tabla_cuentascomitente.csv"
)

run_case() {  # FROM-FOLDER VALUES ANSWERS KEEP-AS
  local from=$1 values=$2 answers=$3 keep=$4 a f
  for a in $answers; do sim_script "$from/$a.ok.xml"; done
  run_vezorad ",,certif.pfx,S,in,out,$E2E_PASSWORD,$values"
  assert_eq 0 "$RC" "exit status of $values"
  [[ -e out/tamuerro.txt ]] && { fail "$values ($keep): $(cat out/tamuerro.txt)"; }
  mkdir -p "$keep"
  for f in $results; do
    [[ -f out/$f ]] || { fail "$values ($keep): no $f"; continue; }
    cp "out/$f" "$keep/$f"
  done
}

for c in "${CASES[@]}"; do
  IFS='|' read -r values answers results <<<"$c"
  run_case "$SAMPLES_DIR" "$values" "$answers" plain
  run_case answers "$values" "$answers" unquoted
  VEZORAD_CSV_QUOTES=SI run_case answers "$values" "$answers" quoted
  for f in $results; do
    python3 - plain/"$f" unquoted/"$f" quoted/"$f" <<'PY' || fail "$values: $f"
import csv, io, sys
plain, unquoted, quoted = (open(p, "rb").read() for p in sys.argv[1:])
problems = []
# Encoding and line ends as always: 1252, CR LF.
rows_plain = [l.split(",") for l in plain.decode("cp1252").split("\r\n")[:-1]]
rows_quoted = list(csv.reader(io.StringIO(quoted.decode("cp1252"), newline="")))
if len(rows_plain) != len(rows_quoted):
    problems.append(f"{len(rows_quoted)} lines read, {len(rows_plain)} expected")
changed = 0
for n, (p, q) in enumerate(zip(rows_plain, rows_quoted), 1):
    if len(p) != len(q):
        problems.append(f"line {n}: {len(q)} fields, {len(p)} expected: {q}")
        continue
    for a, b in zip(p, q):
        if b == a + ', "Q"':
            changed += 1
        elif a != b:
            problems.append(f"line {n}: field {b!r} for {a!r}")
if changed == 0 and quoted != plain:
    # A layout without a text of the service (CO's) holds no such value:
    # its file must then be the plain one, byte for byte.
    problems.append("no value with a comma was read, yet the file changed")
# Without the setting: the same values joined by bare commas.
expected = "".join(",".join(r) + "\r\n" for r in rows_quoted).encode("cp1252")
if unquoted != expected:
    problems.append("the file without CSV_QUOTES is not the values joined by commas")
print(f"{sys.argv[3]}: {len(rows_quoted)} lines, {changed} values with a comma read whole")
for p in problems:
    print("  ", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
  done
done
echo "---- a quoted line:"
head -2 quoted/tamugfc_tabla_formasdecancelacion.csv
