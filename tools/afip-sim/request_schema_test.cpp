// SPDX-License-Identifier: Apache-2.0
#include "request_schema.h"

#include <gtest/gtest.h>

#include "wsdl_contract.h"

#ifndef AFIP_CONTRACT_V2
#error "AFIP_CONTRACT_V2 must name the current contract's WSDL"
#endif
#ifndef AFIP_CONTRACT_V1
#error "AFIP_CONTRACT_V1 must name the first contract's WSDL"
#endif

namespace afipsim {
namespace {

// A ticket in the required order of token, sign, cuitRepresentada; the checker never reads the
// values, only the element names and their order.
const std::string kAuth =
    "<authRequest><token>dG9rZW4=</token><sign>c2lnbg==</sign><cuitRepresentada>20000000001</cuitRepresentada>"
    "</authRequest>";
// The idFactura alternative of idCtaCte, with its four elements in order; it is used wherever a
// case names the account by invoice.
const std::string kId =
    "<idFactura><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta><nroCmp>1175</nroCmp>"
    "</idFactura>";
// The same identification type under the name idNota, as confirmarNota requires.
const std::string kNote =
    "<idNota><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>202</codTipoCmp><ptoVta>5</ptoVta><nroCmp>8</nroCmp>"
    "</idNota>";
// One complete motivoRechazo; cases repeat it to make a list of two.
const std::string kMotive =
    "<motivoRechazo><codMotivo>2</codMotivo><descMotivo>Diferencia de precio</descMotivo><justificacion>No "
    "corresponde el flete</justificacion></motivoRechazo>";
// The largest acceptance of the first contract: every list (two items where
// a list may hold more) and every optional element.
const std::string kAcceptAll =
    "<idCtaCte><codCtaCte>1500001</codCtaCte></idCtaCte><arrayConfirmarNotasDC><confirmarNota><acepta>S</acepta>" +
    kNote + "</confirmarNota><confirmarNota><acepta>N</acepta>" + kNote +
    "</confirmarNota></arrayConfirmarNotasDC><arrayFormasCancelacion><codigoDescripcion><codigo>1</codigo>"
    "<descripcion>Transferencia bancaria</descripcion></codigoDescripcion></arrayFormasCancelacion>"
    "<arrayRetenciones><retencion><codTipo>902</codTipo><importe>1500.00</importe><porcentaje>3.00</porcentaje>"
    "<descMotivo>Ingresos brutos</descMotivo></retencion><retencion><codTipo>1</codTipo><importe>20.5</importe>"
    "<porcentaje>2</porcentaje></retencion></arrayRetenciones><arrayAjustesOperacion><ajuste><codigo>1</codigo>"
    "<importe>-10.00</importe></ajuste></arrayAjustesOperacion><tipoCancelacion>PAR</tipoCancelacion>"
    "<importeCancelado>100.00</importeCancelado><importeTotalRetPesos>1520.50</importeTotalRetPesos>"
    "<importeEmbargoPesos>0.00</importeEmbargoPesos><saldoAceptado>48479.50</saldoAceptado><codMoneda>PES"
    "</codMoneda><cotizacionMonedaUlt>1</cotizacionMonedaUlt>";
// The two elements that only the current acceptance allows, appended after cotizacionMonedaUlt.
const std::string kCbu = "<informaCBU>S</informaCBU><CBUComprador>0110599520000001234567</CBUComprador>";
// The three children of a date filter, without the wrapper, so the same text fills both fecha and
// filtroFecha.
const std::string kDates = "<tipo>Emision</tipo><desde>2024-01-01</desde><hasta>2024-12-31</hasta>";

// The envelope the program sends (indented, CR LF), around `inner`.
std::string envelope(const std::string& request, const std::string& inner) {
  // Only the operation element carries the rem prefix, while the children in inner stay unprefixed
  // as the contract requires. The CR LF and the indentation become text nodes that the checker
  // skips.
  return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n   <soapenv:Header/>\r\n   <soapenv:Body>\r\n"
         "      <rem:" +
         request + ">\r\n         " + inner + "\r\n      </rem:" + request + ">\r\n   </soapenv:Body>\r\n</soapenv:Envelope>";
}

std::optional<FormatError> check(const std::string& request, const std::string& inner) {
  // A failed parse is recorded as a test failure and gives nullopt, so no check runs on it.
  const auto r = SoapRequest::parse(envelope(request, inner));
  EXPECT_TRUE(r.has_value());
  if (!r) return std::nullopt;
  // Uses the current contract's table, as the one-argument form does.
  return check_element_order(*r);
}

struct Case {
  // Names the case in the SCOPED_TRACE output.
  const char* what;
  const char* request;
  // The children of the operation element, which are placed inside the envelope.
  std::string inner;
  // Otherwise, the exact code and text (starting with a blank) that must come back.
  std::optional<FormatError> expected;  // nullopt: a sound request
};

// Sound requests of every operation the simulator serves, and near misses
// with the validator's code and text for each.
const std::vector<Case>& cases() {
  // Built once and shared by the first two tests, so each near miss is judged both by the table
  // and by the WSDL's own schema. Example, "acceptance without its balance": after idCtaCte the
  // scan starts at 2, passes the eight optional elements and stops at the required saldoAceptado.
  // codMoneda is then reported with the list from arrayConfirmarNotasDC to saldoAceptado.
  static const std::vector<Case> kCases = {
      {"tables", "consultarTiposRetencionesRequest", kAuth, std::nullopt},
      {"agent accounts", "consultarCuentasEnAgtDptoCltvRequest", kAuth, std::nullopt},
      {"obligation", "consultarMontoObligadoRecepcionRequest",
       kAuth + "<cuitConsultada>30222222223</cuitConsultada><fechaEmision>2024-05-01</fechaEmision>", std::nullopt},
      {"report by identification", "informarFacturaAgtDptoCltvRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><ctaAgente><cuitAgente>30555555551</cuitAgente><idCuenta>1045-220781"
               "</idCuenta></ctaAgente>",
       std::nullopt},
      {"report by account code, every agent element", "informarFacturaAgtDptoCltvRequest",
       kAuth + "<idCtaCte><codCtaCte>1500002</codCtaCte></idCtaCte><ctaAgente><cuitAgente>30555555551</cuitAgente>"
               "<razonSocialAgente>A</razonSocialAgente><idCuenta>1045-1</idCuenta><denominacion>Cuenta</denominacion>"
               "</ctaAgente>",
       std::nullopt},
      {"accounts, every filter", "consultarCtasCtesRequest",
       kAuth + "<rolCUITRepresentada>Emisor</rolCUITRepresentada><CUITContraparte>30222222223</CUITContraparte><fecha>" +
           kDates + "</fecha><estadoCtaCte>Aceptada</estadoCtaCte><nroPagina>2</nroPagina>"
                    "<opcionTransferencia>ADC</opcionTransferencia>",
       std::nullopt},
      {"vouchers, every filter", "consultarComprobantesRequest",
       kAuth + "<rolCUITRepresentada>Receptor</rolCUITRepresentada><CUITContraparte>30222222223</CUITContraparte>"
               "<codTipoCmp>201</codTipoCmp><estadoCmp>Aceptado</estadoCmp><fecha>" +
           kDates + "</fecha><codCtaCte>1500002</codCtaCte><estadoCtaCte>Aceptada</estadoCtaCte><nroPagina>3</nroPagina>",
       std::nullopt},
      {"vouchers, page alone", "consultarComprobantesRequest",
       kAuth + "<rolCUITRepresentada>Emisor</rolCUITRepresentada><nroPagina>2</nroPagina>", std::nullopt},
      {"account", "consultarCtaCteRequest", kAuth + "<idCtaCte>" + kId + "</idCtaCte>", std::nullopt},
      {"reported invoices, no filter", "consultarFacturasAgtDptoCltvRequest", kAuth, std::nullopt},
      {"reported invoices, both filters", "consultarFacturasAgtDptoCltvRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><filtroFecha>" + kDates + "</filtroFecha>", std::nullopt},

      {"acceptance, every element", "aceptarFECredRequest", kAuth + kAcceptAll + kCbu, std::nullopt},
      {"acceptance, required elements only", "aceptarFECredRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><saldoAceptado>1.00</saldoAceptado><codMoneda>PES</codMoneda>"
               "<cotizacionMonedaUlt>1</cotizacionMonedaUlt>",
       std::nullopt},
      {"rejection, two motives", "rechazarFECredRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><arrayMotivosRechazo>" + kMotive + kMotive + "</arrayMotivosRechazo>",
       std::nullopt},
      {"note rejection", "rechazarNotaDCRequest",
       kAuth + "<idComprobante><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>202</codTipoCmp><ptoVta>5</ptoVta>"
               "<nroCmp>8</nroCmp></idComprobante><arrayMotivosRechazo>" + kMotive + "</arrayMotivosRechazo>",
       std::nullopt},
      {"total cancellation", "informarCancelacionTotalFECredRequest",
       kAuth + "<idCtaCte><codCtaCte>1500004</codCtaCte></idCtaCte><arrayFormasCancelacion><codigoDescripcion>"
               "<codigo>1</codigo><descripcion>Transferencia</descripcion></codigoDescripcion><codigoDescripcion>"
               "<codigo>2</codigo><descripcion>Cheque</descripcion></codigoDescripcion></arrayFormasCancelacion>"
               "<importeCancelacion>5000.00</importeCancelacion>",
       std::nullopt},
      {"transfer option", "modificarOpcionTransferenciaRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><opcionTransferencia>SCA</opcionTransferencia>", std::nullopt},
      {"account history", "consultarHistorialEstadosCtaCteRequest",
       kAuth + "<idCtaCte><codCtaCte>1500004</codCtaCte></idCtaCte>", std::nullopt},
      {"voucher history", "consultarHistorialEstadosComprobanteRequest",
       kAuth + "<idComprobante><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta>"
               "<nroCmp>1</nroCmp></idComprobante>",
       std::nullopt},
      {"delivery notes", "obtenerRemitosRequest",
       kAuth + "<idComprobante><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta>"
               "<nroCmp>1</nroCmp></idComprobante>",
       std::nullopt},
      {"obligation to receive", "consultarObligadoRecepcionRequest",
       kAuth + "<cuitConsultada>30222222223</cuitConsultada>", std::nullopt},

      {"rejection without motives", "rechazarFECredRequest", kAuth + "<idCtaCte>" + kId + "</idCtaCte>",
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'rechazarFECredRequest' no está completo. Se esperaba uno de "
                   "'{arrayMotivosRechazo}'."}},
      {"empty list of motives", "rechazarFECredRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><arrayMotivosRechazo></arrayMotivosRechazo>",
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'arrayMotivosRechazo' no está completo. Se esperaba uno de "
                   "'{motivoRechazo}'."}},
      {"something else after the motives", "rechazarFECredRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><arrayMotivosRechazo>" + kMotive +
           "<codMotivo>1</codMotivo></arrayMotivosRechazo>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'codMotivo'. Se esperaba uno de "
                   "'{motivoRechazo}'."}},
      {"acceptance without its balance", "aceptarFECredRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><codMoneda>PES</codMoneda><cotizacionMonedaUlt>1</cotizacionMonedaUlt>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'codMoneda'. Se esperaba uno de "
                   "'{arrayConfirmarNotasDC, arrayFormasCancelacion, arrayRetenciones, arrayAjustesOperacion, "
                   "tipoCancelacion, importeCancelado, importeTotalRetPesos, importeEmbargoPesos, saldoAceptado}'."}},
      {"note rejection naming an account", "rechazarNotaDCRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><arrayMotivosRechazo>" + kMotive + "</arrayMotivosRechazo>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'idCtaCte'. Se esperaba uno de "
                   "'{idComprobante}'."}},
      {"cancellation without the amount", "informarCancelacionTotalFECredRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><arrayFormasCancelacion><codigoDescripcion><codigo>1</codigo>"
               "<descripcion>Transferencia</descripcion></codigoDescripcion></arrayFormasCancelacion>",
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'informarCancelacionTotalFECredRequest' no está completo. Se "
                   "esperaba uno de '{importeCancelacion}'."}},
      {"page before the state", "consultarCtasCtesRequest",
       kAuth + "<rolCUITRepresentada>Emisor</rolCUITRepresentada><nroPagina>2</nroPagina>"
               "<estadoCtaCte>Aceptada</estadoCtaCte>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'estadoCtaCte'. Se esperaba uno de "
                   "'{opcionTransferencia}'."}},
      {"page after the transfer option", "consultarCtasCtesRequest",
       kAuth + "<rolCUITRepresentada>Emisor</rolCUITRepresentada><opcionTransferencia>ADC</opcionTransferencia>"
               "<nroPagina>2</nroPagina>",
       FormatError{"cvc-complex-type.2.4.d",
                   " Se ha encontrado contenido no válido a partir del elemento 'nroPagina'. No se espera ningún "
                   "elemento secundario en este punto."}},
      {"role missing", "consultarComprobantesRequest", kAuth + "<nroPagina>2</nroPagina>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'nroPagina'. Se esperaba uno de "
                   "'{rolCUITRepresentada}'."}},
      {"nothing after the ticket", "consultarComprobantesRequest", kAuth,
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'consultarComprobantesRequest' no está completo. Se esperaba uno de "
                   "'{rolCUITRepresentada}'."}},
      {"the first contract's date filter", "consultarFacturasAgtDptoCltvRequest",
       kAuth + "<fecha>" + kDates + "</fecha>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'fecha'. Se esperaba uno de "
                   "'{idCtaCte, filtroFecha}'."}},
      {"filter before the identification", "consultarFacturasAgtDptoCltvRequest",
       kAuth + "<filtroFecha>" + kDates + "</filtroFecha><idCtaCte>" + kId + "</idCtaCte>",
       FormatError{"cvc-complex-type.2.4.d",
                   " Se ha encontrado contenido no válido a partir del elemento 'idCtaCte'. No se espera ningún "
                   "elemento secundario en este punto."}},
      {"account id before the agent", "informarFacturaAgtDptoCltvRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><ctaAgente><idCuenta>1045-1</idCuenta><cuitAgente>30555555551"
               "</cuitAgente></ctaAgente>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'idCuenta'. Se esperaba uno de "
                   "'{cuitAgente}'."}},
      {"account id missing", "informarFacturaAgtDptoCltvRequest",
       kAuth + "<idCtaCte>" + kId + "</idCtaCte><ctaAgente><cuitAgente>30555555551</cuitAgente>"
               "<razonSocialAgente>A</razonSocialAgente></ctaAgente>",
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'ctaAgente' no está completo. Se esperaba uno de "
                   "'{idCuenta}'."}},
      {"both ways of naming the account", "consultarCtaCteRequest",
       kAuth + "<idCtaCte><codCtaCte>1500002</codCtaCte>" + kId + "</idCtaCte>",
       FormatError{"cvc-complex-type.2.4.d",
                   " Se ha encontrado contenido no válido a partir del elemento 'idFactura'. No se espera ningún "
                   "elemento secundario en este punto."}},
      {"no way of naming the account", "consultarCtaCteRequest", kAuth + "<idCtaCte></idCtaCte>",
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'idCtaCte' no está completo. Se esperaba uno de "
                   "'{codCtaCte, idFactura}'."}},
      {"identification out of order", "consultarCtaCteRequest",
       kAuth + "<idCtaCte><idFactura><CUITEmisor>30222222223</CUITEmisor><ptoVta>5</ptoVta><codTipoCmp>201"
               "</codTipoCmp><nroCmp>1</nroCmp></idFactura></idCtaCte>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'ptoVta'. Se esperaba uno de "
                   "'{codTipoCmp}'."}},
      {"ticket out of order", "consultarTiposRetencionesRequest",
       "<authRequest><sign>c2lnbg==</sign><token>dG9rZW4=</token><cuitRepresentada>20000000001</cuitRepresentada>"
       "</authRequest>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'sign'. Se esperaba uno de "
                   "'{token}'."}},
      {"qualified child", "consultarTiposRetencionesRequest",
       "<rem:authRequest><token>dG9rZW4=</token><sign>c2lnbg==</sign><cuitRepresentada>20000000001"
       "</cuitRepresentada></rem:authRequest>",
       FormatError{"cvc-complex-type.2.4.a",
                   " Se ha encontrado contenido no válido a partir del elemento 'rem:authRequest'. Se esperaba uno "
                   "de '{authRequest}'."}},
      {"date filter incomplete", "consultarCtasCtesRequest",
       kAuth + "<rolCUITRepresentada>Emisor</rolCUITRepresentada><fecha><tipo>Emision</tipo><desde>2024-01-01"
               "</desde></fecha>",
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'fecha' no está completo. Se esperaba uno de '{hasta}'."}},
      {"element inside a value", "consultarMontoObligadoRecepcionRequest",
       kAuth + "<cuitConsultada><n>30222222223</n></cuitConsultada><fechaEmision>2024-05-01</fechaEmision>",
       FormatError{"cvc-type.3.1.2",
                   " El elemento 'cuitConsultada' es de tipo simple, por lo que no debe tener ningún elemento "
                   "secundario de información de elemento."}},
      {"obligation without its date", "consultarMontoObligadoRecepcionRequest",
       kAuth + "<cuitConsultada>30222222223</cuitConsultada>",
       FormatError{"cvc-complex-type.2.4.b",
                   " El contenido del elemento 'consultarMontoObligadoRecepcionRequest' no está completo. Se "
                   "esperaba uno de '{fechaEmision}'."}},
  };
  return kCases;
}

// Compares the code and the text for every case; for a sound case, any error is a failure.
TEST(RequestSchema, FindsTheFirstElementOutOfPlace) {
  // Example, "the first contract's date filter": fecha matches neither idCtaCte nor filtroFecha,
  // which are both optional. The scan runs off the end, and both are listed from next 1.
  for (const Case& c : cases()) {
    // Adds the case's name to any failure message inside the loop.
    SCOPED_TRACE(c.what);
    // Example, "page before the state": after rolCUITRepresentada the scan passes the optional
    // CUITContraparte, fecha and estadoCtaCte and matches nroPagina, so next becomes 6.
    // estadoCtaCte then finds only opcionTransferencia ahead, does not match it, and is reported
    // against {opcionTransferencia}.
    const auto got = check(c.request, c.inner);
    // Example, "qualified child": rem:authRequest is compared whole against authRequest and fails.
    // Since authRequest is required and unseen, the scan stops at index 0 and reports
    // {authRequest}.
    if (!c.expected) {
      // The streamed message is only built when the expectation fails, that is when got holds an
      // error, so got is dereferenced only then.
      EXPECT_FALSE(got.has_value()) << got->code << got->description;
    } else {
      // ASSERT_TRUE returns from the test on failure, which ends the loop and skips the remaining
      // cases, but it keeps the next two lines from reading an empty optional.
      ASSERT_TRUE(got.has_value());
      // Example, "empty list of motives": arrayMotivosRechazo is checked against its list type
      // with no children, so next stays 0 and the required motivoRechazo is unseen. The message
      // therefore names arrayMotivosRechazo, not the operation.
      EXPECT_EQ(c.expected->code, got->code);
      // Example, "both ways of naming the account": idCtaCte is a choice, and codCtaCte takes it.
      // The idFactura that follows is unexpected with from past the end, which gives
      // cvc-complex-type.2.4.d and its text.
      EXPECT_EQ(c.expected->description, got->description);
    }
  }
}

// The table agrees with the contract itself: a request is sound exactly
// when the WSDL's own schema accepts it.
TEST(RequestSchema, AgreesWithTheContractsSchema) {
  // AFIP_CONTRACT_V2 names the current WSDL, whose own schema judges every case here; only the
  // valid-or-not verdict is compared, not the code or the text.
  const vezorad::contract::WsdlContract contract(AFIP_CONTRACT_V2);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // The same envelope text that the table check parsed.
    const auto verdict = contract.Check(envelope(c.request, c.inner));
    // Stops the test unless the contract saw a SOAP envelope; the cases' errors concern only the
    // elements inside it.
    ASSERT_TRUE(verdict.soap_envelope);
    std::string messages;
    // The schema's messages are joined so that a disagreement shows why the schema decided as it
    // did.
    for (const auto& m : verdict.errors) messages += m + "\n";
    // Sound cases must be valid, and every near miss must be invalid.
    EXPECT_EQ(!c.expected.has_value(), verdict.valid) << messages;
  }
}

// The first contract's acceptance ends at cotizacionMonedaUlt: the current
// contract's informaCBU and CBUComprador are refused, as the first
// contract's own schema refuses them; the older operations stay unchecked.
TEST(RequestSchema, FirstContractTableForTheOperationsWithState) {
  // The first contract's WSDL judges the same requests, so the first table is checked against it
  // as well.
  const vezorad::contract::WsdlContract first(AFIP_CONTRACT_V1);
  struct FirstCase {
    const char* what;
    const char* request;
    std::string inner;
    // Only the code is compared here; nullopt means a sound request.
    std::optional<std::string> code;
  };
  // Example, "acceptance with the buyer's CBU": the first table's acceptance ends at
  // cotizacionMonedaUlt, so next is past the end when informaCBU comes, and the answer is
  // cvc-complex-type.2.4.d. With the current table, the same request is sound.
  const std::vector<FirstCase> table = {
      {"acceptance, every element", "aceptarFECredRequest", kAuth + kAcceptAll, std::nullopt},
      {"acceptance with the buyer's CBU", "aceptarFECredRequest", kAuth + kAcceptAll + kCbu,
       "cvc-complex-type.2.4.d"},
      {"rejection without motives", "rechazarFECredRequest", kAuth + "<idCtaCte>" + kId + "</idCtaCte>",
       "cvc-complex-type.2.4.b"},
  };
  for (const FirstCase& c : table) {
    SCOPED_TRACE(c.what);
    const auto r = SoapRequest::parse(envelope(c.request, c.inner));
    ASSERT_TRUE(r.has_value());
    // Contract::v1 selects the first contract's table.
    const auto got = check_element_order(*r, Contract::v1);
    // An error must come back exactly when a code is expected.
    EXPECT_EQ(c.code.has_value(), got.has_value());
    // The code is compared only when both sides have one; a mismatch in presence was already
    // reported on the line above.
    if (got && c.code) {
      EXPECT_EQ(*c.code, got->code);
    }
    // The first WSDL's schema must accept exactly the requests that the first table lets through.
    EXPECT_EQ(!c.code.has_value(), first.Check(envelope(c.request, c.inner)).valid);
  }
  // An older operation out of order is left alone with the first contract.
  const auto old = SoapRequest::parse(envelope("consultarCtasCtesRequest", kAuth + "<nroPagina>2</nroPagina>"));
  ASSERT_TRUE(old.has_value());
  // The first table lacks the operation, so no order check happens.
  EXPECT_FALSE(check_element_order(*old, Contract::v1).has_value());
  // The current table reports nroPagina against the required {rolCUITRepresentada}.
  EXPECT_TRUE(check_element_order(*old, Contract::v2).has_value());
}

// Operations outside the table are neither checked nor known.
TEST(RequestSchema, LeavesOperationsItDoesNotServeAlone) {
  // The first contract's operation the current one removed.
  EXPECT_FALSE(check("consultarCuentasComitenteRequest", "<whatever/>").has_value());
  // knows_request asks only the current table.
  EXPECT_FALSE(knows_request("consultarCuentasComitenteRequest"));
  EXPECT_TRUE(knows_request("aceptarFECredRequest"));
  // Held only by the current table, since add_shared does not add it.
  EXPECT_TRUE(knows_request("modificarOpcionTransferenciaRequest"));
  // Found although the first table lacks it, because knows_request ignores that table.
  EXPECT_TRUE(knows_request("consultarCuentasEnAgtDptoCltvRequest"));
}

}  // namespace
}  // namespace afipsim
