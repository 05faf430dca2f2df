#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The simulator speaking the current contract, started by start-sim.sh with
# the options passed through, as a client sees it with curl: the voucher
# list in pages of the size asked for (nroPagina, hayMas), page 0 refused
# with error 12011, the first contract's removed operation answered with the
# gateway's masked fault, elements out of order answered with the format
# error, and several requests served over one connection.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/paging_common.sh"
e2e_setup
command -v curl >/dev/null || { echo "FAIL: curl is required" >&2; exit 1; }
mkdir -p "$WORK/in" "$WORK/out"

START_SIM=$(dirname "$PKI_SCRIPT")/start-sim.sh
eval "$("$START_SIM" --dir "$WORK/pki" --contract v2 --page-size 3)" || { echo "FAIL: start-sim.sh" >&2; exit 1; }
SIM_PID=$AFIP_SIM_PID
export VEZORAD_WSFECRED_CONTRACT=v2

# A ticket from the program (T), its token and sign for curl.
run_vezorad "$Q_PARAMS_HEAD,S,in,out,$E2E_PASSWORD,T"
assert_eq 0 "$RC" "exit status of T"
ticket=$WORK/out/tamugfc_${E2E_CUIT}_test.tkt
TOKEN=$(tr -d '\r\n' <"$ticket" | sed -n 's:.*<token>\([^<]*\)</token>.*:\1:p')
SIGN=$(tr -d '\r\n' <"$ticket" | sed -n 's:.*<sign>\([^<]*\)</sign>.*:\1:p')
if [[ -z $TOKEN || -z $SIGN ]]; then
  fail "no ticket from T"
  cat "$WORK/out/tamuerro.txt" "$WORK/stderr" >&2 2>/dev/null
fi

URL=https://$VEZORAD_WSFECRED_HOST_TEST/wsfecred/FECredService

# request FILE OPERATION BODY: a request envelope of the current contract.
request() {
  printf '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:rem="http://ar.gob.afip.wsfecred/FECredService/"><soapenv:Body><rem:%sRequest><authRequest><token>%s</token><sign>%s</sign><cuitRepresentada>%s</cuitRepresentada></authRequest>%s</rem:%sRequest></soapenv:Body></soapenv:Envelope>' \
    "$2" "$TOKEN" "$SIGN" "$E2E_CUIT" "$3" "$2" >"$1"
}

# post OPERATION BODY -> $WORK/answer, $STATUS, $TYPE
post() {
  request "$WORK/request.xml" "$1" "$2"
  read -r STATUS TYPE < <(curl -sS --cacert "$VEZORAD_CA_FILE" -o "$WORK/answer" \
    -w '%{http_code} %{content_type}\n' -H "SOAPAction: $V2_NAMESPACE$1" \
    -H 'Content-Type: text/xml;charset=UTF-8' --data-binary @"$WORK/request.xml" "$URL")
}

count() { grep -o "$1" "$WORK/answer" | wc -l | tr -d ' '; }
ROLE='<rolCUITRepresentada>Emisor</rolCUITRepresentada>'

# ---- Pages of three: the issuer's five vouchers of the small data set.
post consultarComprobantes "$ROLE"
assert_eq 200 "$STATUS" "status of page 1"
assert_eq 3 "$(count '<comprobante>')" "vouchers on page 1"
assert_contains "$WORK/answer" '</comprobante></arrayComprobantes><nroPagina>1</nroPagina><hayMas>S</hayMas></consultarCmpReturn>'
assert_contains "$WORK/answer" '<id>WS-2.1.6</id>'
post consultarComprobantes "$ROLE<nroPagina>2</nroPagina>"
assert_eq 2 "$(count '<comprobante>')" "vouchers on page 2"
assert_contains "$WORK/answer" '<nroPagina>2</nroPagina><hayMas>N</hayMas>'
post consultarCtasCtes "$ROLE<nroPagina>2</nroPagina>"
assert_eq 1 "$(count '<infoCtaCte>')" "accounts on page 2"  # four invoices
assert_contains "$WORK/answer" '<opcionTransferencia>SCA</opcionTransferencia></infoCtaCte></arrayInfosCtaCte><nroPagina>2</nroPagina><hayMas>N</hayMas>'

# ---- Page 0: the service's error 12011.
post consultarComprobantes "$ROLE<nroPagina>0</nroPagina>"
assert_eq 200 "$STATUS" "status of page 0"
assert_contains "$WORK/answer" "<consultarCmpReturn><arrayErrores><codigoDescripcion><codigo>12011</codigo><descripcion>El n$(printf '\xc3\xba')mero de p$(printf '\xc3\xa1')gina debe ser mayor a 0.</descripcion></codigoDescripcion></arrayErrores></consultarCmpReturn>"

# ---- The first contract's operation: the masked fault, whatever the ticket.
post consultarCuentasComitente ""
assert_eq 200 "$STATUS" "status of the removed operation"
assert_eq "" "$TYPE" "content type of the masked fault"
assert_eq 39 "$(wc -c <"$WORK/answer" | tr -d ' ')" "length of the masked fault"
grep -qE '^BL[0-9]{13} [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} 500$' "$WORK/answer" ||
  fail "masked fault: $(cat "$WORK/answer")"
# Its replacement answers.
post consultarCuentasEnAgtDptoCltv ""
assert_eq 3 "$(count '<cuentaEnAgente>')" "accounts at the agents"

# ---- Elements out of order: the format error.
post consultarComprobantes "<nroPagina>2</nroPagina>$ROLE"
assert_contains "$WORK/answer" "<consultarCmpReturn><arrayErroresFormato><codigoDescripcionString><codigo>cvc-complex-type.2.4.a</codigo><descripcion> Se ha encontrado contenido no v$(printf '\xc3\xa1')lido a partir del elemento 'nroPagina'. Se esperaba uno de '{rolCUITRepresentada}'.</descripcion></codigoDescripcionString></arrayErroresFormato></consultarCmpReturn>"

# ---- Three pages over one connection.
request "$WORK/p1.xml" consultarCtasCtes "$ROLE"
request "$WORK/p2.xml" consultarCtasCtes "$ROLE<nroPagina>2</nroPagina>"
request "$WORK/p3.xml" consultarCtasCtes "$ROLE<nroPagina>3</nroPagina>"
args=()
for page in 1 2 3; do
  ((page > 1)) && args+=(--next)
  args+=(-sS --cacert "$VEZORAD_CA_FILE" -o "$WORK/page$page" -w '%{num_connects}\n'
    -H 'Content-Type: text/xml;charset=UTF-8' --data-binary @"$WORK/p$page.xml" "$URL")
done
assert_eq 1 "$(curl "${args[@]}" | awk '{ n += $1 } END { print n }')" "connections for three pages"
assert_contains "$WORK/page3" '<codigo>32767</codigo>'  # past the last page
assert_eq 1 "$(jq -r 'select(.service == "wsfecred") | .connection' "$WORK/pki/requests.jsonl" | tail -n 3 | sort -u |
  wc -l | tr -d ' ')" "connections logged for the last three requests"

# The requests carry the ticket's token and sign: none is left behind.
rm -f "$WORK/request.xml" "$WORK"/p[123].xml
