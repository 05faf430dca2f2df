#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A paged list (L1, L2) whose third page fails: the rows of pages 1 and 2
# stay in the result file, exactly as a whole run writes them; no page after
# the failed one is asked for; the error file holds the failure's own line
# and one line that names the page and says the earlier pages are kept (box
# too when interactive). Failures: the gateway's masked fault, the service's
# SOAP fault, an observation instead of the list, and a connection dropped
# midway (the unexpected failure, which ends the run).
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/paging_common.sh"
q_start
v2_sim --data-size 1000 --page-size 100

PAGE_LINE='LISTADO INCOMPLETO: ERROR EN LA PAGINA 3; SE CONSERVAN LAS PAGINAS ANTERIORES'
INDETERMINATE='ERROR INDETERMINADO... REVISAR XML RESPUESTA'
FAULT_LINE="ns3: Receiver - [wscommon_999] Error interno del servicio. Reintente m$(printf '\xe1')s tarde."
OBSERVATION_LINE="32767 - La b$(printf '\xfa')squeda no ha arrojado resultados con los filtros indicados"

# code | result file | entries of a whole run (issuer of 1,000 vouchers)
LISTS=("L2|tamugfc_listadocbtes.csv|500" "L1|tamugfc_listadoctasctes.csv|400")
# control line for page 3 | error file lines, "^" between them ("SEND" for
# the unexpected failure's line, checked apart)
FAILURES=(
  "fault=masked|$INDETERMINATE^$PAGE_LINE"
  "fault=500|$FAULT_LINE^$PAGE_LINE"
  "file=$SAMPLES_DIR/consultarCtasCtes.observacion.xml|$OBSERVATION_LINE^$PAGE_LINE"
  "fault=close|$PAGE_LINE^SEND"
)

for list in "${LISTS[@]}"; do
  IFS='|' read -r code file entries <<<"$list"
  q_run S "$code" E
  assert_eq "$entries" "$(lines_starting "out/$file" 1,)" "$code: entries of the whole run"
  # Pages 1 and 2: every line before the 201st entry.
  awk '/^1,/ { n++ } n > 200 { exit } { print }' "out/$file" >"$WORK/two-pages.csv"
  assert_eq 200 "$(lines_starting "$WORK/two-pages.csv" 1,)" "$code: entries of two pages"

  for failure in "${FAILURES[@]}"; do
    control=${failure%%|*}
    lines=${failure#*|}
    sim_control "fault=none" "fault=none" "$control"
    q_run S "$code" E
    assert_eq 3 "$(q_posted)" "$code, $control: requests (none after the failed page)"
    cmp -s "$WORK/two-pages.csv" "out/$file" || fail "$code, $control: the result file is not pages 1 and 2"
    if [[ $lines == *SEND ]]; then
      # The send's report: a stop box also when silent, its description in
      # the error file's last line, after the page's.
      n=$(box_count)
      assert_eq 1 "$n" "$code, $control: boxes"
      assert_eq "Program Error" "$(box_field "$n" title)" "$code, $control: box title"
      description=$(box_field "$n" text | sed -n 's/^Description: \(.*\)\r$/\1/p')
      [[ -n $description ]] || fail "$code, $control: no description in the box"
      assert_file_bytes out/tamuerro.txt '%s\r\n%s\r\n' "$PAGE_LINE" \
        "ERROR INESPERADO - $description - $VEZORAD_WSFECRED_HOST_TEST"
      rm -f ErrorLog.htm
    else
      assert_file_bytes out/tamuerro.txt '%s\r\n%s\r\n' "${lines%%^*}" "${lines#*^}"
      q_check_boxes
    fi
  done

  # Interactive: the failure's box, then the page's.
  sim_control "fault=none" "fault=none" "fault=masked"
  q_run N "$code" E
  cmp -s "$WORK/two-pages.csv" "out/$file" || fail "$code, interactive: the result file is not pages 1 and 2"
  assert_file_bytes out/tamuerro.txt '%s\r\n%s\r\n' "$INDETERMINATE" "$PAGE_LINE"
  q_check_boxes "plain|VEZORAD 1.2|$INDETERMINATE" "plain|VEZORAD 1.2|$PAGE_LINE"
done
