#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The local simulator as a client sees it, with curl and openssl only:
# a ticket request signed by the test certificate gets a ticket, one signed
# by a certificate of another CA is refused, a second request while the
# ticket is valid is refused, WSFECRED refuses unknown, altered and expired
# tokens and answers from its data set honouring filters and sizes, and the
# fault modes and scripted answers reach the client as configured.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_setup
command -v curl >/dev/null || { echo "FAIL: curl is required" >&2; exit 1; }

# Time in Argentina (-03:00), shifted by $1 seconds.
ar_time() { date -u -d "@$(($(date +%s) + $1 - 3 * 3600))" +%Y-%m-%dT%H:%M:%S; }

# login_request CERT KEY GENERATION EXPIRATION [SERVICE] -> $WORK/login.xml
login_request() {
  local service=${5:-wsfecred}
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<loginTicketRequest version="1.0">\r\n  <header>\r\n    <destination>cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239</destination>\r\n    <uniqueId>1234</uniqueId>\r\n    <generationTime>%s</generationTime>\r\n    <expirationTime>%s</expirationTime>\r\n  </header>\r\n  <service>%s</service>\r\n</loginTicketRequest>\r\n' \
    "$3" "$4" "$service" >"$WORK/pedido.xml"
  openssl smime -sign -in "$WORK/pedido.xml" -out "$WORK/firmado.der" -signer "$1" -inkey "$2" \
    -outform DER -nodetach || fail "openssl smime -sign failed"
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\r\n<soap:Body>\r\n    <loginCms xmlns="http://wsaa.view.sua.dvadac.desein.afip.gov">\r\n    <in0>%s</in0>\r\n    </loginCms>\r\n</soap:Body>\r\n</soap:Envelope>\r\n' \
    "$(base64 -w0 "$WORK/firmado.der")" >"$WORK/login.xml"
}

# post PATH BODY-FILE [SOAPACTION] -> $WORK/answer, $STATUS
post() {
  STATUS=$(curl -sS --cacert "$VEZORAD_CA_FILE" -o "$WORK/answer" -w '%{http_code}' \
    -H "SOAPAction: ${3:-None}" -H 'Content-Type: text/xml;charset=UTF-8' \
    --data-binary @"$2" "https://$VEZORAD_WSAA_HOST_TEST$1")
}

login() { post "/ws/services/LoginCms" "$WORK/login.xml"; }

# Token and sign of the last WSAA answer, unescaped.
read_ticket() {
  sed -e 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g' "$WORK/answer" >"$WORK/ticket.xml"
  TOKEN=$(sed -n 's:.*<token>\(.*\)</token>.*:\1:p' "$WORK/ticket.xml")
  SIGN=$(sed -n 's:.*<sign>\(.*\)</sign>.*:\1:p' "$WORK/ticket.xml")
}

# fecred OPERATION BODY-LINES [TOKEN] [SIGN] [CUIT] -> $WORK/answer, $STATUS
fecred() {
  printf '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:rem="http://ar.gob.afip.wsfecred/FECredService/">\r\n   <soapenv:Header/>\r\n   <soapenv:Body>\r\n      <rem:%sRequest>\r\n         <authRequest>\r\n            <token>%s</token>\r\n            <sign>%s</sign>\r\n            <cuitRepresentada>%s</cuitRepresentada>\r\n         </authRequest>\r\n%s      </rem:%sRequest>\r\n   </soapenv:Body>\r\n</soapenv:Envelope>\r\n' \
    "$1" "${3-$TOKEN}" "${4-$SIGN}" "${5:-$E2E_CUIT}" "$2" "$1" >"$WORK/fecred.xml"
  post "/wsfecred/FECredService" "$WORK/fecred.xml" "http://ar.gob.afip.wsfecred/FECredService/$1Request"
}

count() { grep -o "$1" "$WORK/answer" | wc -l | tr -d ' '; }

PKI=$WORK/pki
sim_start --data-size small

# --- WSAA ---------------------------------------------------------------
login_request "$PKI/unknown.pem" "$PKI/unknown.key" "$(ar_time -600)-03:00" "$(ar_time 600)-03:00"
login
assert_eq 500 "$STATUS" "status for a certificate of an unknown CA"
assert_contains "$WORK/answer" '<faultcode xmlns:ns1="http://xml.apache.org/axis/">ns1:cms.cert.untrusted</faultcode>'

login_request "$PKI/company.pem" "$PKI/company.key" "$(ar_time -600)" "$(ar_time 600)" wsfe
login
assert_eq 500 "$STATUS" "status for an unknown service"
assert_contains "$WORK/answer" 'ns1:wsn.notFound'

# Times without offset are read as Argentina's: UTC clock times read so lie
# three hours in the future.
login_request "$PKI/company.pem" "$PKI/company.key" "$(date -u -d '-10 min' +%Y-%m-%dT%H:%M:%S)" \
  "$(date -u -d '+10 min' +%Y-%m-%dT%H:%M:%S)"
login
assert_eq 500 "$STATUS" "status for offset-less UTC times"
assert_contains "$WORK/answer" 'ns1:xml.generationTime.invalid</faultcode><faultstring>generationTime posee formato o dato inv&#xE1;lido (ej: en el futuro o m&#xE1;s de 24 horas de antig&#xFC;edad)</faultstring>'

login_request "$PKI/company.pem" "$PKI/company.key" "$(ar_time -600)-03:00" "$(ar_time 600)-03:00"
login
assert_eq 200 "$STATUS" "status for the test certificate"
assert_contains "$WORK/answer" '<loginCmsResponse xmlns="http://wsaa.view.sua.dvadac.desein.afip.gov"><loginCmsReturn>&lt;?xml version=&quot;1.0&quot;'
read_ticket
assert_contains "$WORK/ticket.xml" '<destination>SERIALNUMBER=CUIT 20000000001, CN=vezorad-prueba, O=EMPRESA DE PRUEBA SA, C=AR</destination>'
[[ ${#TOKEN} -ge 600 ]] || fail "token of ${#TOKEN} characters is shorter than a real one"
assert_eq 172 "${#SIGN}" "sign length"
size=$(wc -c <"$WORK/ticket.xml")
[[ $size -gt 1200 ]] || fail "stored ticket of $size bytes is not over 1200"
gen=$(sed -n 's:.*<generationTime>\(.*\)</generationTime>.*:\1:p' "$WORK/ticket.xml")
exp=$(sed -n 's:.*<expirationTime>\(.*\)</expirationTime>.*:\1:p' "$WORK/ticket.xml")
[[ $exp == *.[0-9][0-9][0-9]-03:00 ]] || fail "expiration time '$exp' lacks milliseconds and -03:00"
assert_eq 43200 $(($(date -d "$exp" +%s) - $(date -d "$gen" +%s))) "ticket lifetime in seconds"
GOOD_TOKEN=$TOKEN GOOD_SIGN=$SIGN

login
assert_eq 500 "$STATUS" "status for a second request while the ticket is valid"
assert_contains "$WORK/answer" '<faultcode xmlns:ns1="http://xml.apache.org/axis/">ns1:coe.alreadyAuthenticated</faultcode><faultstring>El CEE ya posee un TA valido para el acceso al WSN solicitado</faultstring>'

# --- WSFECRED: tokens -------------------------------------------------------
fecred consultarTiposFormasCancelacion "" "$GOOD_TOKEN" "${GOOD_SIGN%????}AAAA"
assert_eq 500 "$STATUS" "status for an altered sign"
assert_contains "$WORK/answer" '<faultcode>ns3: Receiver</faultcode><faultstring>[wscommon_007] La firma no corresponde al token enviado.</faultstring>'
fecred consultarTiposFormasCancelacion "" "UNKNOWNTOKEN" "$GOOD_SIGN"
assert_eq 500 "$STATUS" "status for an unknown token"
assert_contains "$WORK/answer" '<faultcode>ns3: Receiver</faultcode><faultstring>[wscommon_003]'

TOKEN=$GOOD_TOKEN SIGN=$GOOD_SIGN
fecred consultarTiposFormasCancelacion "" "$TOKEN" "$SIGN" 30222222223
assert_eq 200 "$STATUS" "status for another represented CUIT"
assert_contains "$WORK/answer" '<arrayErrores><codigoDescripcion><codigo>1001</codigo>'

# --- WSFECRED: answers and filters ---------------------------------------------
fecred consultarTiposFormasCancelacion ""
assert_eq 200 "$STATUS" "status of a table"
assert_contains "$WORK/answer" "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Header><info xmlns=\"https://ar.gob.afip.wsfecred/FECredService/\">"
assert_contains "$WORK/answer" '<ns2:consultarTiposFormasCancelacionResponse xmlns:ns2="http://ar.gob.afip.wsfecred/FECredService/"><codigoDescripcionReturn><arrayCodigoDescripcion><codigoDescripcion><codigo>1</codigo><descripcion>Transferencia bancaria</descripcion>'

fecred consultarCtasCtes $'         <rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n'
assert_eq 200 "$STATUS" "status of the account list"
assert_eq 4 "$(count '<infoCtaCte>')" "accounts of the receiver in the small data set"
assert_eq 0 "$(count "<CUITEmisor>$E2E_CUIT</CUITEmisor>")" "accounts issued by the represented CUIT among the received"

fecred consultarComprobantes $'<rolCUITRepresentada>Emisor</rolCUITRepresentada><estadoCmp>Aceptado</estadoCmp>\r\n'
assert_eq 200 "$STATUS" "status of the voucher list"
n=$(count '<comprobante>')
[[ $n -gt 0 ]] || fail "no accepted vouchers issued"
assert_eq "$n" "$(count "<cuitEmisor>$E2E_CUIT</cuitEmisor>")" "issued vouchers all by the represented CUIT"
assert_eq "$n" "$(count '<estado><estado>Aceptado</estado>')" "accepted vouchers all accepted"

fecred consultarCtasCtes $'<rolCUITRepresentada>Emisor</rolCUITRepresentada><estadoCtaCte>Pendiente</estadoCtaCte>\r\n'
assert_contains "$WORK/answer" "<arrayErroresFormato><codigoDescripcionString><codigo>cvc-enumeration-valid</codigo><descripcion> El valor 'Pendiente' no es de faceta válida con respecto a la enumeración '[Modificable, Aceptada, Rechazada, CanceladaTotal, InformadaAgDpto]'. Debe ser un valor de la enumeración.</descripcion></codigoDescripcionString><codigoDescripcionString><codigo>cvc-type.3.1.3</codigo><descripcion> El valor 'Pendiente' del elemento 'estadoCtaCte' no es válido.</descripcion></codigoDescripcionString></arrayErroresFormato>"

fecred consultarComprobantes $'<rolCUITRepresentada>Emisor</rolCUITRepresentada><fecha><tipo>Emision</tipo><desde>2030-01-01</desde><hasta>2030-12-31</hasta></fecha>\r\n'
assert_contains "$WORK/answer" '<consultarCmpReturn><arrayObservaciones><codigoDescripcion><codigo>32767</codigo><descripcion>La búsqueda no ha arrojado resultados con los filtros indicados</descripcion></codigoDescripcion></arrayObservaciones></consultarCmpReturn>'

# --- fault modes and scripted answers ------------------------------------------
sim_control "fault=masked"
fecred consultarTiposFormasCancelacion ""
assert_eq 200 "$STATUS" "status of the masked fault"
grep -qE '^BL[0-9]{13} [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} 500$' "$WORK/answer" ||
  fail "masked body: $(cat "$WORK/answer")"
assert_eq 39 "$(wc -c <"$WORK/answer" | tr -d ' ')" "masked body length"

sim_script "$SAMPLES_DIR/consultarCtasCtes.ok.xml"
sim_control "fault=empty" "fault=500"
fecred consultarCtasCtes $'<rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n'
cmp -s "$SAMPLES_DIR/consultarCtasCtes.ok.xml" "$WORK/answer" || fail "the scripted answer is not the file's bytes"
fecred consultarCtasCtes $'<rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n'
assert_eq 200 "$STATUS" "status of the empty answer"
assert_eq 0 "$(wc -c <"$WORK/answer" | tr -d ' ')" "empty answer length"
fecred consultarCtasCtes $'<rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n'
assert_eq 500 "$STATUS" "status of the 500 fault"
assert_contains "$WORK/answer" '<faultcode>ns3: Receiver</faultcode>'

# A connection closed midway fails the transfer; a truncated answer is
# well-formed HTTP carrying the first half of the normal body.
fecred consultarTiposRetenciones ""
cp "$WORK/answer" "$WORK/full"
full=$(wc -c <"$WORK/full" | tr -d ' ')
sim_control "fault=close" "fault=truncate"
fecred consultarTiposRetenciones "" 2>/dev/null
[[ $(wc -c <"$WORK/answer") -lt $full ]] || fail "a closed connection delivered the whole answer"
fecred consultarTiposRetenciones ""
assert_eq $((full / 2)) "$(wc -c <"$WORK/answer" | tr -d ' ')" "truncated answer length"
# The header's time may differ by a second between the two answers.
no_header() { sed 's:<S\:Header>.*</S\:Header>::' "$1"; }
cmp -s <(no_header "$WORK/answer") <(head -c $((full / 2)) "$WORK/full" | no_header /dev/stdin) ||
  fail "the truncated answer is not the normal one's first half"

# A WSAA-only line leaves WSFECRED requests alone.
sim_control "target=wsaa fault=html"
fecred consultarTiposMotivosRechazo ""
assert_eq 200 "$STATUS" "WSFECRED answer with a WSAA fault queued"
login
assert_eq 503 "$STATUS" "status of the HTML page"
assert_contains "$WORK/answer" '<title>503 Service Unavailable</title>'

assert_eq 'fault=masked,fault=empty,fault=500,fault=close,fault=truncate,fault=html' \
  "$(jq -r 'select(.answer | startswith("fault=")) | .answer' "$WORK/sim.jsonl" | paste -sd,)" "fault modes logged"
logged=$(sim_requests /wsfecred/FECredService)
[[ $logged -ge 10 ]] || fail "only $logged WSFECRED requests logged"
last=$(wc -l <"$WORK/sim.jsonl" | tr -d ' ')
assert_eq "None" "$(sim_request_header "$last" SOAPAction)" "SOAPAction of the last logged request"
sim_request_body "$last" | grep -q '<loginCms xmlns=' || fail "logged body of the last request"

# --- sizes, seeds and expiry ----------------------------------------------------
sim_stop
sim_start --data-size 250 --data-seed 7 --ticket-hours 0.0005
login_request "$PKI/company.pem" "$PKI/company.key" "$(ar_time -60)-03:00" "$(ar_time 600)-03:00"
login
read_ticket
fecred consultarComprobantes $'<rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n'
issued=$(count '<comprobante>')
fecred consultarComprobantes $'<rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n'
received=$(count '<comprobante>')
assert_eq 250 $((issued + received)) "vouchers of a data set of 250"
sleep 2
fecred consultarTiposFormasCancelacion ""
assert_eq 500 "$STATUS" "status for an expired token"
grep -qE '<faultstring>\[wscommon_002\] Token vencido Fecha y Hora de Vencimiento del Token Enviado: [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8} - Fecha y Hora Actual del Servidor: [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8}</faultstring>' "$WORK/answer" ||
  fail "expired-token fault: $(cat "$WORK/answer")"
