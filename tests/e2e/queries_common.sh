# SPDX-License-Identifier: Apache-2.0
# Helpers shared by the transaction tests (queries_*_test.sh); sourced after
# lib.sh. Every transaction runs in $WORK with input folder "in" and output
# folder "out", against the simulator started by q_start.

Q_PARAMS_HEAD="0,,certif.pfx"

q_start() {
  e2e_setup
  mkdir -p "$WORK/in" "$WORK/out"
  sim_start "$@"
}

# q_run SILENT CODE [VALUES...]: one run of transaction CODE with silent mode
# S or N and the given positional values (positions 9 onward); standard input
# from the file $Q_STDIN when set. The box log is emptied first.
q_run() {
  local silent=$1 code=$2
  shift 2
  local params="$Q_PARAMS_HEAD,$silent,in,out,$E2E_PASSWORD,$code"
  local v
  for v in "$@"; do params+=",$v"; done
  rm -f "$VEZORAD_BOX_LOG"
  Q_LOG_BEFORE=0
  [[ -f $WORK/sim.jsonl ]] && Q_LOG_BEFORE=$(wc -l <"$WORK/sim.jsonl")
  run_vezorad "$params" "${Q_STDIN:-/dev/null}"
  assert_eq 0 "$RC" "exit status of $code"
}

# Bodies of the WSFECRED requests of the last q_run, one file each:
# $WORK/posted.1, $WORK/posted.2, ...; prints how many there were.
q_posted() {
  rm -f "$WORK"/posted.*
  local n=0 line
  while IFS= read -r line; do
    n=$((n + 1))
    jq -j .body <<<"$line" >"$WORK/posted.$n"
  done < <(tail -n +"$((Q_LOG_BEFORE + 1))" "$WORK/sim.jsonl" |
    jq -c 'select(.path | contains("FECredService"))')
  echo "$n"
}

# The expected request: the common head, the body lines given as one printf
# format (already with \r\n), the common tail; token and sign as TOKEN and
# SIGN (default: eight asterisks).
q_envelope() {
  local request=$1 body=$2 token=${3:-********} sign=${4:-********}
  printf '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:rem="http://ar.gob.afip.wsfecred/FECredService/">\r\n   <soapenv:Header/>\r\n   <soapenv:Body>\r\n      <rem:%s>\r\n         <authRequest>\r\n            <token>%s</token>\r\n            <sign>%s</sign>\r\n            <cuitRepresentada>%s</cuitRepresentada>\r\n         </authRequest>\r\n' \
    "$request" "$token" "$sign" "$E2E_CUIT"
  # shellcheck disable=SC2059
  printf -- "$body"
  printf '      </rem:%s>\r\n   </soapenv:Body>\r\n</soapenv:Envelope>\r\n' "$request"
}

# q_check_request N REQUEST BODY-FORMAT: the N-th posted body of the last run
# is the expected envelope carrying the cached ticket's token and sign, and
# (for the last exchange) the request copy is the same with both masked.
q_check_request() {
  local n=$1 request=$2 body=$3
  local ticket=$WORK/out/tamugfc_${E2E_CUIT}_test.tkt
  local token sign
  token=$(tr -d '\r\n' <"$ticket" | sed -n 's:.*<token>\([^<]*\)</token>.*:\1:p')
  sign=$(tr -d '\r\n' <"$ticket" | sed -n 's:.*<sign>\([^<]*\)</sign>.*:\1:p')
  [[ -n $token && -n $sign ]] || fail "no token or sign in $ticket"
  q_envelope "$request" "$body" "$token" "$sign" >"$WORK/expected.request"
  if ! cmp -s "$WORK/expected.request" "$WORK/posted.$n"; then
    fail "posted request $n ($request) differs"
    diff <(tr -d '\r' <"$WORK/expected.request" | cut -c1-120) \
      <(tr -d '\r' <"$WORK/posted.$n" | cut -c1-120) >&2
  fi
}

q_check_request_copy() {
  local request=$1 body=$2
  q_envelope "$request" "$body" >"$WORK/expected.copy"
  if ! cmp -s "$WORK/expected.copy" "$WORK/in/pedidogfc_${E2E_CUIT}.xml"; then
    fail "request copy differs from the masked envelope of $request"
  fi
}

# q_check_boxes [BOX...]: the box log holds exactly these boxes, each given
# as "kind|title|text" with the text as a printf format (\r\n for CR LF).
q_check_boxes() {
  assert_eq "$#" "$(box_count)" "number of boxes"
  local i=0 box kind title text rest
  for box in "$@"; do
    i=$((i + 1))
    kind=${box%%|*}
    rest=${box#*|}
    title=${rest%%|*}
    text=${rest#*|}
    assert_eq "$kind" "$(box_field "$i" kind)" "kind of box $i"
    assert_eq "$title" "$(box_field "$i" title)" "title of box $i"
    # shellcheck disable=SC2059
    if ! cmp -s <(printf -- "$text") <(box_field "$i" text); then
      fail "text of box $i: $(box_field "$i" text | od -c | head -8)"
    fi
  done
}
