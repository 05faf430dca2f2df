#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fault matrix: every fault the simulator can play, on each side, for T, M,
# L1 and L2, silent and interactive, as one table.
#
# Sides: WSAA, asked because there is no ticket; WSFECRED, asked with the
# cached ticket. Faults: an empty answer, an HTML error page, the service's
# own SOAP fault (500), the masked plain line of AFIP's gateway, an answer
# slower than TIMEOUT, a connection closed halfway through the body, a body
# cut in half; and, on each side, a host name that does not resolve, a port
# where nothing listens and a certificate the CA_FILE does not trust.
#
# Before each faulty run a clean run leaves the transaction's result (so a
# stale result would be seen); the faulty run must end (never the time-out's
# status 124), leave exactly the boxes and error-file lines the program
# defines for the fault's class, at least one line, no result file, nothing
# but the error file (and the untouched cached ticket) in the output folder,
# no temporary secret in the working folder, and no request after the one
# that failed (the simulator's log); the clean run after it must succeed,
# with the same result as the first, without anyone deleting a file.
# Questions are answered No.
#
# The figures (runs per class) go to standard output; ctest -V shows them.
set -u
source "${E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" || exit 1
e2e_setup
mkdir -p in out ref
# WSAA remembers the tickets it issued, also those it could not deliver
# (close, truncate, slow): without the replay check a login that follows a
# lost ticket is answered, as it is once the real service's lapse has passed.
sim_start --no-replay-check

TITLE="VEZORAD 1.2"
TICKET=out/tamugfc_${E2E_CUIT}_test.tkt
RETRY=$'\r\n\r\n\xc2\xbfDesea Reintentar?'
CRLF=$'\r\n'
printf 'N\n' >no.txt
SIM_HOST=$VEZORAD_WSFECRED_HOST_TEST
UNRESOLVED_HOST=vezorad-e2e.invalid
REFUSED_HOST=127.0.0.1:1

# ---- The transactions: their values and result files.
declare -A VALUES=([T]="T" [M]="M,30222222223,20240521" [L1]="L1,E" [L2]="L2,E")
declare -A RESULTS=(
  [T]="tamugfc_tabla_formasdecancelacion.csv tamugfc_tabla_motivosderechazo.csv tamugfc_tabla_ajustesdeoperacion.csv tamugfc_tabla_tiposderetenciones.csv"
  [M]="tamucae.csv"
  [L1]="tamugfc_listadoctasctes.csv"
  [L2]="tamugfc_listadocbtes.csv"
)
# Boxes of a clean interactive run: M shows its warning and its result.
declare -A CLEAN_BOXES=([T]=0 [M]=2 [L1]=0 [L2]=0)

# ---- The faults: how each is made, for the side it is on.
SIDES="wsfecred wsaa"
FAULTS="empty html 500 masked slow close truncate unresolved refused untrusted"

# inject SIDE FAULT: queues the simulator's control line, or sets FAULT_ENV
# (installation settings for the faulty run alone).
inject() {
  local side=$1 fault=$2 host_setting=VEZORAD_WSFECRED_HOST_TEST
  [[ $side == wsaa ]] && host_setting=VEZORAD_WSAA_HOST_TEST
  FAULT_ENV=()
  case $fault in
    slow) sim_control "target=$side fault=slow:3"; FAULT_ENV=(VEZORAD_TIMEOUT=1) ;;
    unresolved) FAULT_ENV=("$host_setting=$UNRESOLVED_HOST") ;;
    refused) FAULT_ENV=("$host_setting=$REFUSED_HOST") ;;
    untrusted) FAULT_ENV=("VEZORAD_CA_FILE=$WORK/pki/unknown-ca.pem") ;;
    *) sim_control "target=$side fault=$fault" ;;
  esac
}

# The host a failed send names: the one the request was for.
failed_host() {  # SIDE FAULT
  case $2 in
    unresolved) echo "$UNRESOLVED_HOST" ;;
    refused) echo "$REFUSED_HOST" ;;
    *) if [[ $1 == wsaa ]]; then echo "$VEZORAD_WSAA_HOST_TEST"; else echo "$SIM_HOST"; fi ;;
  esac
}

# The HTTP client's code for a send that could not complete.
declare -A SEND_CODE=([slow]=28 [close]=18 [unresolved]=6 [refused]=7 [untrusted]=60)

# The answers of the simulator that the ticket question shows: as received,
# each "><" split by a line break.
WSAA_HTML="<html>${CRLF}<head>${CRLF}<title>503 Service Unavailable</title>${CRLF}</head>${CRLF}<body>${CRLF}<h1>Service Unavailable</h1>${CRLF}<p>The server is temporarily unable to service your request due to maintenance downtime or capacity problems. Please try again later.</p>${CRLF}</body>${CRLF}</html>"
WSAA_500="<?xml version=\"1.0\" encoding=\"UTF-8\"?>${CRLF}<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">${CRLF}<soapenv:Body>${CRLF}<soapenv:Fault>${CRLF}<faultcode xmlns:ns1=\"http://xml.apache.org/axis/\">ns1:wsaa.unavailable</faultcode>${CRLF}<faultstring>El servicio de autenticaci&#xF3;n no est&#xE1; disponible</faultstring>${CRLF}<detail>${CRLF}<ns2:exceptionName xmlns:ns2=\"http://xml.apache.org/axis/\">gov.afip.desein.dvadac.sua.view.wsaa.LoginFault</ns2:exceptionName>${CRLF}<ns3:hostname xmlns:ns3=\"http://xml.apache.org/axis/\">afip-sim</ns3:hostname>${CRLF}</detail>${CRLF}</soapenv:Fault>${CRLF}</soapenv:Body>${CRLF}</soapenv:Envelope>"

# expect SIDE FAULT SILENT: the outcome the program defines. Sets
#   CLASS      answer | service | send | ticket (for the figures)
#   EXP_BOX    "kind|title|how|text" per box; how is "=" (the text word for
#              word) or "~" (an extended regular expression: a part the
#              simulator makes up per answer)
#   EXP_LINES  the error file's lines, without their CR LF (1252)
#   REQUESTS   "<WSAA requests> <WSFECRED requests>" the simulator logs
# A failed send's box and line are checked by check_send_failure.
expect() {
  local side=$1 fault=$2 silent=$3
  EXP_BOX=()
  EXP_LINES=()
  case $fault in
    unresolved | refused | untrusted) REQUESTS="0 0" ;;
    *) if [[ $side == wsaa ]]; then REQUESTS="1 0"; else REQUESTS="0 1"; fi ;;
  esac
  if [[ -n ${SEND_CODE[$fault]:-} ]]; then
    CLASS=send
    return
  fi
  local empty_box="plain||=|Error;cRespuesta esta VACIO"
  if [[ $side == wsfecred ]]; then
    CLASS=answer
    local unexpected="ERROR INDETERMINADO... REVISAR XML RESPUESTA"
    case $fault in
      empty) EXP_BOX=("$empty_box") ;;
      500)
        CLASS=service
        [[ $silent == S ]] || EXP_BOX=("plain|$TITLE|=|ERROR : ns3: Receiver${CRLF}[wscommon_999] Error interno del servicio. Reintente más tarde.")
        EXP_LINES=($'ns3: Receiver - [wscommon_999] Error interno del servicio. Reintente m\xe1s tarde.')
        return ;;
    esac
    [[ $silent == S ]] || EXP_BOX+=("plain|$TITLE|=|$unexpected")
    EXP_LINES=("$unexpected")
    return
  fi
  # WSAA: the question (also when silent: no ticket, nothing to do), then
  # the ticket problem's box and line.
  CLASS=ticket
  local question cause="TICKET DE ACCESO INCORRECTO"
  case $fault in
    empty)
      EXP_BOX=("$empty_box")
      question="question|$TITLE|=|TICKET DE ACCESO INCORRECTO${CRLF}$RETRY"
      cause="WSAA NO ENVIO RESPUESTA" ;;
    html) question="question|$TITLE|=|TICKET DE ACCESO INCORRECTO${CRLF}$WSAA_HTML$RETRY" ;;
    500)
      question="question|$TITLE|=|TICKET DE ACCESO INCORRECTO${CRLF}$WSAA_500$RETRY"
      cause=$'ns1:wsaa.unavailable - El servicio de autenticaci\xf3n no est\xe1 disponible' ;;
    masked)
      question="question|$TITLE|~|^TICKET DE ACCESO INCORRECTO${CRLF}BL[0-9]{13} [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} 500${RETRY/\?/\\?}\$" ;;
    truncate)
      # The first half of a ticket's answer: the token cut short is masked
      # to the end, never shown.
      question="question|$TITLE|~|^TICKET DE ACCESO INCORRECTO${CRLF}<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>${CRLF}<soapenv:Envelope .*<loginTicketResponse version=\"1.0\">.*<token>\\*{8}${RETRY/\?/\\?}\$" ;;
  esac
  EXP_BOX+=("$question" "warning|$TITLE|=|PROBLEMAS CON EL TICKET DE ACCESO...${CRLF}NO SE PUEDE CONTINUAR...")
  EXP_LINES=("PROBLEMAS CON EL TICKET DE ACCESO - $cause")
}

# ---- Checks. Each run's box log is read once (jq is slow to start, and
# there are some 330 runs): BOX_KIND, BOX_TITLE, BOX_TEXT, BOX_ANSWER.
read_boxes() {
  BOX_KIND=() BOX_TITLE=() BOX_TEXT=() BOX_ANSWER=()
  [[ -f $VEZORAD_BOX_LOG ]] || return 0
  local fields i
  mapfile -d '' fields < <(jq -j '.kind, "\u0000", .title, "\u0000", .text, "\u0000",
    (.answer | tojson), "\u0000"' "$VEZORAD_BOX_LOG")
  for ((i = 0; i + 3 < ${#fields[@]}; i += 4)); do
    BOX_KIND+=("${fields[i]}")
    BOX_TITLE+=("${fields[i + 1]}")
    BOX_TEXT+=("${fields[i + 2]}")
    BOX_ANSWER+=("${fields[i + 3]}")
  done
}

# The console (standard error) shows the boxes of the box log, in order.
check_console() {  # WHAT
  local shown="" logged="" line i
  while IFS= read -r line; do
    # A box after a question starts on the prompt's line.
    while [[ $line == '[S/N]: '* ]]; do line=${line#'[S/N]: '}; done
    [[ $line =~ ^\[(plain|warning|question|stop)\]\  ]] && shown+="${line%$'\r'}|"
  done <"$WORK/stderr"
  for ((i = 0; i < ${#BOX_KIND[@]}; i++)); do logged+="[${BOX_KIND[i]}] ${BOX_TITLE[i]}|"; done
  assert_eq "$logged" "$shown" "boxes on the console ($1)"
}

check_boxes() {  # WHAT
  local what=$1 i=0 box kind title how text rest
  assert_eq "${#EXP_BOX[@]}" "${#BOX_KIND[@]}" "number of boxes ($what)"
  for box in "${EXP_BOX[@]}"; do
    kind=${box%%|*} rest=${box#*|}
    title=${rest%%|*} rest=${rest#*|}
    how=${rest%%|*} text=${rest#*|}
    assert_eq "$kind" "${BOX_KIND[i]:-}" "kind of box $((i + 1)) ($what)"
    assert_eq "$title" "${BOX_TITLE[i]:-}" "title of box $((i + 1)) ($what)"
    if [[ $how == = ]]; then
      [[ ${BOX_TEXT[i]:-} == "$text" ]] || fail "text of box $((i + 1)) ($what): [${BOX_TEXT[i]:-}]"
    else
      [[ ${BOX_TEXT[i]:-} =~ $text ]] || fail "text of box $((i + 1)) ($what) does not match: [${BOX_TEXT[i]:-}]"
    fi
    [[ $kind == question ]] && assert_eq false "${BOX_ANSWER[i]:-}" "answer of box $((i + 1)) ($what)"
    i=$((i + 1))
  done
}

check_lines() {  # WHAT
  if [[ ${#EXP_LINES[@]} -eq 0 ]]; then fail "no expected line ($1)"; return; fi
  assert_file_bytes out/tamuerro.txt '%s\r\n' "${EXP_LINES[@]}"
}

# A send that could not complete: the one stop box "Program Error" (also
# when silent), whose description the error-file line repeats with the host,
# and one more report in ErrorLog.htm.
check_send_failure() {  # WHAT SIDE FAULT REPORTS-BEFORE
  local what=$1 side=$2 fault=$3 before=$4 code=${SEND_CODE[$3]} operation=LLAMARALWSNEG
  local text description=""
  [[ $side == wsaa ]] && operation=LLAMARALWSAA
  assert_eq 1 "${#BOX_KIND[@]}" "number of boxes ($what)"
  assert_eq stop "${BOX_KIND[0]:-}" "kind of the box ($what)"
  assert_eq "Program Error" "${BOX_TITLE[0]:-}" "title of the box ($what)"
  text=${BOX_TEXT[0]:-}
  local line_re=$'\r\nDescription: ([^\r\n]*)\r\n'
  [[ $text =~ $line_re ]] && description=${BASH_REMATCH[1]}
  # The description is the HTTP client's: its own words, the code, and the
  # details after a colon.
  [[ $description =~ ^[^\(]+\ \($code\):\ .+$ ]] || fail "description ($what): [$description]"
  assert_eq "Subsystem: HTTP client${CRLF}Code: $code${CRLF}Description: $description${CRLF}Operation: $operation" \
    "$text" "text of the box ($what)"
  assert_file_bytes out/tamuerro.txt '%s\r\n' "ERROR INESPERADO - $description - $(failed_host "$side" "$fault")"
  assert_eq $((before + 1)) "$(error_reports)" "reports in ErrorLog.htm ($what)"
}

error_reports() {
  if [[ -f ErrorLog.htm ]]; then grep -c '^<hr>' ErrorLog.htm; else echo 0; fi
}

# The requests the simulator logged after its first $1 lines: "WSAA WSFECRED".
requests_since() {
  awk -v n="$1" 'NR > n && /"service":"wsaa"/ { a++ } NR > n && /"service":"wsfecred"/ { f++ }
    END { print a + 0, f + 0 }' sim.jsonl
}

# The files of a folder, sorted, on one line.
folder_files() {  # FOLDER
  local LC_COLLATE=C f list=""
  for f in "$1"/* "$1"/.[!.]*; do [[ -f $f ]] && list+="${f#"$1"/} "; done
  echo "$list"
}

# Temporary secrets and partial tickets that must never stay behind.
check_no_leftovers() {  # WHAT
  local f left=""
  for f in pedido_ticket.xml firmado.tmp tempcrt.pem ./*.tmp[0-9]* in/*.tmp[0-9]* out/*.tmp[0-9]*; do
    [[ -e $f ]] && left+="$f "
  done
  assert_eq "" "$left" "files left over ($1)"
}

run_tx() {  # SILENT TX [SETTING=VALUE...]
  local silent=$1 tx=$2 a
  shift 2
  for a in "$@"; do local -x "${a%%=*}=${a#*=}"; done
  rm -f "$VEZORAD_BOX_LOG"
  run_vezorad ",,certif.pfx,$silent,in,out,$E2E_PASSWORD,${VALUES[$tx]}" no.txt
  RUNS=$((RUNS + 1))
  read_boxes
}

# A clean run: the whole result, equal to the first one, nothing else.
clean_run() {  # SILENT TX WHAT
  local silent=$1 tx=$2 what=$3 f boxes=0
  run_tx "$silent" "$tx"
  assert_eq 0 "$RC" "exit status ($what)"
  assert_absent out/tamuerro.txt
  assert_eq "${EXPECTED_FILES[$tx]}" "$(folder_files out)" "output folder ($what)"
  for f in ${RESULTS[$tx]}; do
    if [[ ! -f ref/$f ]]; then
      [[ -s out/$f ]] || fail "empty result out/$f ($what)"
      cp "out/$f" "ref/$f"
    elif ! cmp -s "ref/$f" "out/$f"; then
      fail "out/$f differs from the first clean run's ($what)"
    fi
  done
  [[ $silent == N ]] && boxes=${CLEAN_BOXES[$tx]}
  assert_eq "$boxes" "${#BOX_KIND[@]}" "boxes ($what)"
  check_console "$what"
  check_no_leftovers "$what"
}

faulty_run() {  # SILENT TX SIDE FAULT
  local silent=$1 tx=$2 side=$3 fault=$4
  local what="$tx ${side} $fault silent=$silent" log_before reports_before
  [[ $side == wsaa ]] && rm -f "$TICKET"   # this side is asked when no ticket is cached
  [[ -f $TICKET ]] && cp "$TICKET" ticket.before
  log_before=$(wc -l <sim.jsonl)
  reports_before=$(error_reports)
  inject "$side" "$fault"
  CLASS=
  expect "$side" "$fault" "$silent"
  run_tx "$silent" "$tx" "${FAULT_ENV[@]}"
  [[ $RC -eq 124 ]] && fail "no end within the time-out ($what)"
  assert_eq 0 "$RC" "exit status ($what)"
  if [[ $CLASS == send ]]; then
    check_send_failure "$what" "$side" "$fault" "$reports_before"
  else
    check_boxes "$what"
    check_lines "$what"
    assert_eq "$reports_before" "$(error_reports)" "reports in ErrorLog.htm ($what)"
  fi
  check_console "$what"
  [[ -s out/tamuerro.txt ]] || fail "no error line ($what)"
  # No result, stale or partial; the cached ticket untouched; nothing else.
  if [[ $side == wsaa ]]; then
    assert_eq "tamuerro.txt vezorad.lock " "$(folder_files out)" "output folder ($what)"
  else
    assert_eq "tamuerro.txt ${TICKET#out/} vezorad.lock " "$(folder_files out)" "output folder ($what)"
    cmp -s ticket.before "$TICKET" || fail "the cached ticket changed ($what)"
  fi
  check_no_leftovers "$what"
  assert_eq "$REQUESTS" "$(requests_since "$log_before")" "requests (WSAA WSFECRED) ($what)"
  assert_eq "" "$(<sim.control)" "control lines not taken ($what)"
  FAULTY=$((FAULTY + 1))
  COUNT[$CLASS]=$((${COUNT[$CLASS]:-0} + 1))
}

# ---- The matrix.
RUNS=0
FAULTY=0
# What a clean run leaves in the output folder: the results and the ticket.
declare -A EXPECTED_FILES=()
for tx in "${!RESULTS[@]}"; do
  # shellcheck disable=SC2086 # the names, one word each
  # The output folder's lock file stays beside the results and the ticket.
  EXPECTED_FILES[$tx]=$(printf '%s\n' ${RESULTS[$tx]} "${TICKET#out/}" vezorad.lock | LC_ALL=C sort | tr '\n' ' ')
done
declare -A COUNT=()
for tx in T M L1 L2; do
  # Each transaction starts with the ticket alone in the output folder: the
  # results of the one before are not its own.
  find out -type f ! -name "${TICKET#out/}" ! -name vezorad.lock -delete
  for silent in N S; do
    clean_run "$silent" "$tx" "$tx first clean run silent=$silent"
    for side in $SIDES; do
      for fault in $FAULTS; do
        faulty_run "$silent" "$tx" "$side" "$fault"
        clean_run "$silent" "$tx" "$tx clean run after $side $fault silent=$silent"
      done
    done
  done
done

echo "fault matrix: $RUNS runs, $FAULTY faulty ($(for c in answer service ticket send; do
  printf '%s %s, ' "$c" "${COUNT[$c]:-0}"; done | sed 's/, $//')), $(error_reports) reports in ErrorLog.htm"
