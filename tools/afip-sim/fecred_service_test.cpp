// SPDX-License-Identifier: Apache-2.0
#include "fecred_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data_set.h"

#ifndef AFIP_SAMPLES_DIR
#error "AFIP_SAMPLES_DIR must name the folder of the answer samples"
#endif

namespace afipsim {
namespace {

constexpr int64_t kNow = 1716299920118LL;  // 2024-05-21T10:58:40.118-03:00
const std::string kCuit = "20000000001";

struct Fixture {
  TicketIssuer issuer{"secret"};
  FecredService service;
  Credentials cred;
  explicit Fixture(size_t size = kSmallSize, uint64_t seed = 1) : service(issuer, FecredSettings{seed, size}) {
    TicketGrant g{"SERIALNUMBER=CUIT 20000000001, CN=x", kCuit, "wsfecred", "1", kNow - 1000, kNow + 3600000};
    cred = issuer.issue(g);
  }
  HttpAnswer call(const std::string& op, const std::string& body, const std::string& cuit = kCuit,
                  const std::string* token = nullptr, const std::string* sign = nullptr) const {
    const std::string env =
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n   <soapenv:Header/>\r\n   <soapenv:Body>\r\n"
        "      <rem:" + op + "Request>\r\n         <authRequest>\r\n            <token>" +
        (token ? *token : cred.token) + "</token>\r\n            <sign>" + (sign ? *sign : cred.sign) +
        "</sign>\r\n            <cuitRepresentada>" + cuit + "</cuitRepresentada>\r\n         </authRequest>\r\n" +
        body + "      </rem:" + op + "Request>\r\n   </soapenv:Body>\r\n</soapenv:Envelope>\r\n";
    return service.handle(env, kNow);
  }
};

std::string sample(const std::string& name) {
  std::ifstream in(std::string(AFIP_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The answer with its informational header replaced by the sample's.
std::string with_sample_header(std::string body) {
  const size_t from = body.find("<S:Header>");
  const size_t to = body.find("</S:Header>");
  if (from == std::string::npos || to == std::string::npos) return body;
  return body.replace(from, to + 11 - from,
                      "<S:Header><info xmlns=\"https://ar.gob.afip.wsfecred/FECredService/\"><ambiente>Testing - "
                      "FI1</ambiente><fecha>2024-05-21T08:02:11</fecha><id>v1.0.0</id></info></S:Header>");
}

// Every <codAutorizacion> element of the text, in order.
std::string auth_codes(const std::string& text) {
  std::string out;
  const std::string open = "<codAutorizacion>", close = "</codAutorizacion>";
  for (size_t p = text.find(open); p != std::string::npos; p = text.find(open, p + 1)) {
    out += text.substr(p, text.find(close, p) + close.size() - p);
  }
  return out;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(FecredService, TablesMatchTheServicesAnswers) {
  const Fixture f;
  for (const char* op : {"consultarTiposFormasCancelacion", "consultarTiposMotivosRechazo",
                         "consultarTiposAjustesOperacion", "consultarTiposRetenciones"}) {
    SCOPED_TRACE(op);
    const HttpAnswer a = f.call(op, "");
    EXPECT_EQ(200, a.status);
    EXPECT_EQ("text/xml;charset=utf-8", a.content_type);
    EXPECT_EQ(sample(std::string(op) + ".ok.xml"), with_sample_header(a.full_body()));
  }
}

TEST(FecredService, EveryAnswerCarriesTheInfoHeader) {
  const Fixture f;
  const std::string body = f.call("consultarMontoObligadoRecepcion",
                                  "<cuitConsultada>30222222223</cuitConsultada><fechaEmision>2024-05-01</fechaEmision>")
                               .full_body();
  EXPECT_EQ("<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<S:Header><info xmlns=\"https://ar.gob.afip.wsfecred/FECredService/\"><ambiente>Simulador - FI1</ambiente>"
            "<fecha>2024-05-21T10:58:40</fecha><id>v1.0.0</id></info></S:Header><S:Body>"
            "<ns2:consultarMontoObligadoRecepcionResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
            "<consultarMontoObligadoRecepcionReturn><obligado>S</obligado><montoDesde>4500000.00</montoDesde>"
            "</consultarMontoObligadoRecepcionReturn></ns2:consultarMontoObligadoRecepcionResponse></S:Body>"
            "</S:Envelope>",
            body);
}

TEST(FecredService, RefusesTokensItDidNotIssue) {
  const Fixture f;
  const std::string bad_sign = f.cred.sign.substr(0, 168) + "AAAA";
  HttpAnswer a = f.call("consultarTiposFormasCancelacion", "", kCuit, nullptr, &bad_sign);
  EXPECT_EQ(500, a.status);
  EXPECT_EQ(sample("fault.xml"), with_sample_header(a.body));

  const std::string unknown = "PD94bWwgdmVyc2lvbj0iMS4wIj8+";
  a = f.call("consultarTiposFormasCancelacion", "", kCuit, &unknown);
  EXPECT_EQ(500, a.status);
  EXPECT_NE(std::string::npos, a.body.find("<faultcode>ns3: Receiver</faultcode><faultstring>[wscommon_003]"));

  // A ticket of another issuer (another PKI) is refused too.
  TicketIssuer other("other secret");
  const Credentials foreign = other.issue({"S", kCuit, "wsfecred", "1", kNow, kNow + 1000000});
  a = f.call("consultarTiposFormasCancelacion", "", kCuit, &foreign.token, &foreign.sign);
  EXPECT_NE(std::string::npos, a.body.find("[wscommon_007] La firma no corresponde al token enviado."));
}

TEST(FecredService, RefusesExpiredTokensWithTheServicesText) {
  const Fixture f;
  const Credentials old = f.issuer.issue({"S", kCuit, "wsfecred", "1", kNow - 7200000, kNow - 3600000});
  const HttpAnswer a = f.call("consultarTiposFormasCancelacion", "", kCuit, &old.token, &old.sign);
  EXPECT_EQ(500, a.status);
  EXPECT_NE(std::string::npos,
            a.body.find("<faultcode>ns3: Receiver</faultcode><faultstring>[wscommon_002] Token vencido Fecha y Hora "
                        "de Vencimiento del Token Enviado: 21-05-2024 09:58:40 - Fecha y Hora Actual del Servidor: "
                        "21-05-2024 10:58:40</faultstring>"))
      << a.body;
}

TEST(FecredService, RepresentedCuitMustBeTheCertificates) {
  const Fixture f;
  const HttpAnswer a = f.call("consultarCtasCtes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>", "30222222223");
  EXPECT_EQ(200, a.status);
  EXPECT_NE(std::string::npos,
            a.body.find("<consultarCtasCtesReturn><arrayErrores><codigoDescripcion><codigo>1001</codigo><descripcion>"
                        "La CUIT representada no se corresponde con la CUIT del certificado del token.</descripcion>"));
  EXPECT_EQ(std::string::npos, a.body.find("<infoCtaCte>"));
}

TEST(FecredService, BadInputGetsTheSchemaErrorList) {
  const Fixture f;
  const HttpAnswer a = f.call("consultarCtasCtes",
                              "<rolCUITRepresentada>Emisor</rolCUITRepresentada><estadoCtaCte>Pendiente</estadoCtaCte>");
  EXPECT_EQ(sample("consultarCtasCtes.erroresFormato.xml"), with_sample_header(a.full_body()));

  struct Case {
    const char* op;
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {"consultarComprobantes", "<rolCUITRepresentada>emisor</rolCUITRepresentada>",
       "<descripcion> El valor 'emisor' del elemento 'rolCUITRepresentada' no es válido.</descripcion>"},
      {"consultarComprobantes",
       "<rolCUITRepresentada>Emisor</rolCUITRepresentada><fecha><tipo>Emision</tipo><desde>2024-13-01</desde>"
       "<hasta>2024-12-31</hasta></fecha>",
       "<codigo>cvc-datatype-valid.1.2.1</codigo><descripcion> '2024-13-01' no es un valor válido para "
       "'date'.</descripcion>"},
      {"consultarComprobantes",
       "<rolCUITRepresentada>Emisor</rolCUITRepresentada><fecha><tipo>Alta</tipo><desde>2024-01-01</desde>"
       "<hasta>2024-12-31</hasta></fecha>",
       "<codigo>cvc-enumeration-valid</codigo>"},
      {"consultarComprobantes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada><codTipoCmp>A</codTipoCmp>",
       "<descripcion> 'A' no es un valor válido para 'short'.</descripcion>"},
      {"consultarCtasCtes",
       "<rolCUITRepresentada>Emisor</rolCUITRepresentada><CUITContraparte>30-1</CUITContraparte>",
       "<descripcion> '30-1' no es un valor válido para 'long'.</descripcion>"},
      {"consultarCtasCtes",
       "<rolCUITRepresentada>Emisor</rolCUITRepresentada><fecha><tipo>Emision</tipo><desde>2024-12-01</desde>"
       "<hasta>2024-01-01</hasta></fecha>",
       "<arrayErrores><codigoDescripcion><codigo>1013</codigo>"},
      {"consultarCtaCte",
       "<idCtaCte><idFactura><CUITEmisor></CUITEmisor><codTipoCmp></codTipoCmp><ptoVta></ptoVta><nroCmp></nroCmp>"
       "</idFactura></idCtaCte>",
       "<descripcion> '' no es un valor válido para 'long'.</descripcion>"},
      {"consultarCtasCtes", "", "<codigo>cvc-complex-type.2.4.b</codigo>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string body = f.call(c.op, c.body).full_body();
    EXPECT_NE(std::string::npos, body.find(c.expected)) << body;
    EXPECT_EQ(std::string::npos, body.find("<comprobante>"));
  }
}

TEST(FecredService, ListsHonourRoleCounterpartTypeStateAndDates) {
  const Fixture f(100, 4);
  const DataSet d(4, 100, kCuit);
  struct Case {
    std::string what;
    std::string body;
    std::function<bool(const Voucher&)> expected;
  };
  const std::string counterpart = d.voucher(1).issuer.cuit;
  const int type = d.voucher(0).id.type;
  const std::vector<Case> cases = {
      {"issuer", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>",
       [](const Voucher& v) { return v.represented_is_issuer; }},
      {"receiver", "<rolCUITRepresentada>Receptor</rolCUITRepresentada>",
       [](const Voucher& v) { return !v.represented_is_issuer; }},
      {"counterpart",
       "<rolCUITRepresentada>Receptor</rolCUITRepresentada><CUITContraparte>" + counterpart + "</CUITContraparte>",
       [&](const Voucher& v) { return !v.represented_is_issuer && v.issuer.cuit == counterpart; }},
      {"type", "<rolCUITRepresentada>Emisor</rolCUITRepresentada><codTipoCmp>" + std::to_string(type) + "</codTipoCmp>",
       [&](const Voucher& v) { return v.represented_is_issuer && v.id.type == type; }},
      {"state", "<rolCUITRepresentada>Receptor</rolCUITRepresentada><estadoCmp>Rechazado</estadoCmp>",
       [](const Voucher& v) { return !v.represented_is_issuer && v.state == "Rechazado"; }},
      {"dates",
       "<rolCUITRepresentada>Emisor</rolCUITRepresentada><fecha><tipo>Emision</tipo><desde>2024-03-01</desde>"
       "<hasta>2024-04-30</hasta></fecha>",
       [](const Voucher& v) {
         return v.represented_is_issuer && format_date(v.issued) >= "2024-03-01" && format_date(v.issued) <= "2024-04-30";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected;
    size_t n = 0;
    for (size_t i = 0; i < 100; ++i) {
      const Voucher v = d.voucher(i);
      if (!c.expected(v)) continue;
      ++n;
      expected += "<codAutorizacion>" + v.auth_code + "</codAutorizacion>";
    }
    ASSERT_GT(n, 0u);
    const std::string body = f.call("consultarComprobantes", c.body).full_body();
    const std::string got = auth_codes(body);
    EXPECT_EQ(expected, got);
  }
}

TEST(FecredService, AccountListFiltersByState) {
  const Fixture f(50);
  const std::string body =
      f.call("consultarCtasCtes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada><estadoCtaCte>Aceptada</estadoCtaCte>")
          .full_body();
  EXPECT_EQ(5u, count(body, "<infoCtaCte>"));  // one per block of ten
  EXPECT_EQ(5u, count(body, "<estado>Aceptada</estado>"));
  EXPECT_EQ(5u, count(body, "<CUITEmisor>20000000001</CUITEmisor>"));
}

TEST(FecredService, EmptyResultsAreTheObservation) {
  const Fixture f;
  const std::string body =
      f.call("consultarCtasCtes",
             "<rolCUITRepresentada>Emisor</rolCUITRepresentada><CUITContraparte>30000000007</CUITContraparte>")
          .full_body();
  EXPECT_EQ(sample("consultarCtasCtes.observacion.xml"), with_sample_header(body));
  const Fixture none(0);
  EXPECT_EQ(sample("consultarCuentasComitente.observacion.xml"),
            with_sample_header(none.call("consultarCuentasComitente", "").full_body()));
}

std::string id_lines(const VoucherId& id) {
  return "<idCtaCte><idFactura><CUITEmisor>" + id.cuit_emisor + "</CUITEmisor><codTipoCmp>" + std::to_string(id.type) +
         "</codTipoCmp><ptoVta>" + std::to_string(id.pos) + "</ptoVta><nroCmp>" + std::to_string(id.number) +
         "</nroCmp></idFactura></idCtaCte>";
}

TEST(FecredService, AccountDetailOfAnInvoice) {
  const Fixture f;
  const DataSet d(1, kSmallSize, kCuit);
  const Voucher inv = d.voucher(2), note = d.voucher(3);
  const Account a = d.account(2);
  const std::string body = f.call("consultarCtaCte", id_lines(inv.id)).full_body();
  EXPECT_NE(std::string::npos, body.find("<consultarCtaCteReturn><ctaCte><codCtaCte>1500002</codCtaCte><estadoCtaCte>"
                                         "<estado>Aceptada</estado>"));
  EXPECT_NE(std::string::npos, body.find("<factura><cuitEmisor>20000000001</cuitEmisor>"));
  EXPECT_NE(std::string::npos, body.find("<arrayNotasDCAsociadas><comprobante><cuitEmisor>20000000001</cuitEmisor>"));
  EXPECT_NE(std::string::npos, body.find("<codAutorizacion>" + note.auth_code + "</codAutorizacion>"));
  EXPECT_NE(std::string::npos, body.find("<importeInicial>" + format_amount(inv.total_cents) + "</importeInicial>"
                                         "<importeTotalNotasDC>-" + format_amount(note.total_cents) +
                                         "</importeTotalNotasDC><importeTotalRetPesos>" +
                                         format_amount(a.retention_cents) + "</importeTotalRetPesos><saldoAceptado>" +
                                         format_amount(*a.accepted_balance_cents) + "</saldoAceptado><saldo>" +
                                         format_amount(a.balance_cents) + "</saldo><codMoneda>PES</codMoneda>"
                                         "<cotizacionMonedaUlt>1</cotizacionMonedaUlt></ctaCte>"));
  // A note's identification, or an unknown one, is the observation.
  for (VoucherId id : {note.id, VoucherId{kCuit, 201, 1, 999}}) {
    const std::string obs = f.call("consultarCtaCte", id_lines(id)).full_body();
    EXPECT_NE(std::string::npos,
              obs.find("<consultarCtaCteReturn><arrayObservaciones><codigoDescripcion><codigo>32767</codigo>"));
  }
}

// A voucher of the second block lists both IVA subtotals and both other
// taxes, in its own arrays; a note still names its invoice in
// idComprobanteAsociado; the dollar account's last exchange rate is its own.
TEST(FecredService, SecondBlockAnswersCarryEveryTaxAndTheAccountsOwnRate) {
  const Fixture f(20);
  const DataSet d(1, 20, kCuit);
  const std::string list = f.call("consultarComprobantes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>")
                               .full_body();
  const Voucher note = d.voucher(13);
  // The represented company issued five vouchers of the second block.
  EXPECT_EQ(5u, count(list, "</subtotalIVA><subtotalIVA><codigo>4</codigo><baseImponible>"));
  EXPECT_EQ(5u, count(list, "<arrayOtrosTributos><otroTributo><codigo>7</codigo><detalle>Percepción de Ingresos "
                            "Brutos</detalle><baseImponible>"));
  EXPECT_EQ(5u, count(list, "</otroTributo><otroTributo><codigo>3</codigo><detalle>Tasa de seguridad e higiene"
                            "</detalle><baseImponible>"));
  EXPECT_NE(std::string::npos,
            list.find("<codTipoCmp>" + std::to_string(note.id.type) + "</codTipoCmp><ptovta>" +
                      std::to_string(note.id.pos) + "</ptovta><nroCmp>14</nroCmp>"));
  EXPECT_NE(std::string::npos, list.find("<idComprobanteAsociado><CUITEmisor>20000000001</CUITEmisor><codTipoCmp>" +
                                         std::to_string(d.voucher(12).id.type) + "</codTipoCmp><ptoVta>" +
                                         std::to_string(d.voucher(12).id.pos) + "</ptoVta><nroCmp>13</nroCmp>"));
  const TaxLine& second = note.iva[1];
  EXPECT_NE(std::string::npos, list.find("<subtotalIVA><codigo>4</codigo><baseImponible>" +
                                         format_amount(second.base_cents) + "</baseImponible><importe>" +
                                         format_amount(second.amount_cents) + "</importe></subtotalIVA>"));

  const std::string account = f.call("consultarCtaCte", id_lines(d.voucher(19).id)).full_body();
  EXPECT_NE(std::string::npos, account.find("<cotizacionMoneda>875.500000</cotizacionMoneda>"));
  EXPECT_NE(std::string::npos, account.find("<codMoneda>DOL</codMoneda><cotizacionMonedaUlt>912.250000"
                                            "</cotizacionMonedaUlt></ctaCte>"));
}

TEST(FecredService, ReportToTheAgent) {
  const Fixture f;
  const DataSet d(1, kSmallSize, kCuit);
  const auto& k = d.comitente_accounts().at(0);
  auto report = [&](const VoucherId& id, const std::string& account, const std::string& sub) {
    return f.call("informarFacturaAgtDptoCltv",
                  id_lines(id) + "<cuentaDepositante>" + account + "</cuentaDepositante><subcuentaComitente>" + sub +
                      "</subcuentaComitente>")
        .full_body();
  };
  const std::string ok = report(d.voucher(2).id, k.account, k.subaccount);
  EXPECT_NE(std::string::npos, ok.find("<operacionFECredReturn><resultado>A</resultado>" +
                                       std::string("<idCtaCte><idFactura><CUITEmisor>20000000001</CUITEmisor>")));
  EXPECT_EQ(std::string::npos, ok.find("arrayErrores"));

  const std::string state = report(d.voucher(0).id, k.account, k.subaccount);  // Modificable
  EXPECT_NE(std::string::npos, state.find("<resultado>R</resultado>"));
  EXPECT_NE(std::string::npos, state.find("<arrayErrores><codigoDescripcion><codigo>1108</codigo><descripcion>El estado "
                                          "actual no le permite realizar esta operación.</descripcion>"));
  const std::string account = report(d.voucher(2).id, k.account, "1");
  EXPECT_NE(std::string::npos, account.find("<codigo>6002</codigo><descripcion>Los datos de la cuenta en el agente no "
                                            "son válidos para la CUIT representada</descripcion>"));
  const std::string unknown = report(VoucherId{kCuit, 201, 1, 999}, k.account, k.subaccount);
  EXPECT_NE(std::string::npos, unknown.find("<resultado>O</resultado>"));
  EXPECT_NE(std::string::npos, unknown.find("<arrayObservaciones><codigoDescripcion><codigo>1200</codigo>"));
}

TEST(FecredService, InvoicesHeldByTheAgent) {
  const Fixture f(30);
  const std::string body = f.call("consultarFacturasAgtDptoCltv", "").full_body();
  EXPECT_EQ(3u, count(body, "<facturaInformada>"));  // voucher 5 of each block
  EXPECT_NE(std::string::npos, body.find("<consultarFacturasAgtDptoCltvReturn><arrayFacturasAgtDptoCltv>"
                                         "<facturaInformada><idFactura><CUITEmisor>20000000001</CUITEmisor>"));
  const DataSet d(1, 30, kCuit);
  const std::string one = f.call("consultarFacturasAgtDptoCltv", id_lines(d.voucher(15).id)).full_body();
  EXPECT_EQ(1u, count(one, "<facturaInformada>"));
  EXPECT_NE(std::string::npos, one.find("<nroCmp>16</nroCmp>"));
}

TEST(FecredService, LargeListsArriveInBoundedParts) {
  const Fixture f(20000);
  HttpAnswer a = f.call("consultarComprobantes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>");
  ASSERT_TRUE(static_cast<bool>(a.more));
  size_t parts = 0, largest = 0, vouchers = count(a.body, "<comprobante>");
  std::string part, last;
  while (a.more(part)) {
    ++parts;
    largest = std::max(largest, part.size());
    vouchers += count(part, "<comprobante>");
    last = part;
    part.clear();
  }
  EXPECT_EQ(10000u, vouchers);  // five of each ten are the represented company's
  EXPECT_GT(parts, 20u);
  EXPECT_LT(largest, 80u * 1024);
  const std::string end = "</arrayComprobantes></consultarCmpReturn></ns2:consultarComprobantesResponse></S:Body>"
                          "</S:Envelope>";
  EXPECT_EQ(end, last.substr(last.size() - end.size()));
}

TEST(FecredService, UnknownOperationsAndBrokenEnvelopesAreClientFaults) {
  const Fixture f;
  HttpAnswer a = f.call("consultarAlgo", "");
  EXPECT_EQ(500, a.status);
  EXPECT_NE(std::string::npos, a.body.find("<faultcode>S:Client</faultcode>"));
  a = f.service.handle("<soapenv:Envelope", kNow);
  EXPECT_EQ(500, a.status);
  EXPECT_NE(std::string::npos, a.body.find("<faultcode>S:Client</faultcode>"));
}

}  // namespace
}  // namespace afipsim
