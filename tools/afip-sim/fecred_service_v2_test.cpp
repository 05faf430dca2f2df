// SPDX-License-Identifier: Apache-2.0
// The simulated WSFECRED speaking the current contract: the answers' shapes
// (held to the samples of real answers and to the contract's schema), the
// pages of the two long lists, the masked fault for the first contract's
// requests, the check of the order of elements, and the depositary
// operations by the current names.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <set>
#include <sstream>

#include "data_set.h"
#include "fecred_service.h"
#include "wsdl_contract.h"

#ifndef AFIP_SAMPLES_DIR
#error "AFIP_SAMPLES_DIR must name the folder of the answer samples"
#endif
#ifndef AFIP_CONTRACT_V2
#error "AFIP_CONTRACT_V2 must name the current contract's WSDL"
#endif

namespace afipsim {
namespace {

// Every request is handled at this one instant in milliseconds, so ticket validity, answer dates
// and the masked fault's expected body (which repeats these digits) stay the same from run to run.
constexpr int64_t kNow = 1716299920118LL;  // 2024-05-21T10:58:40.118-03:00
// The represented company: the ticket is issued for it and every request names it as
// cuitRepresentada.
const std::string kCuit = "20000000001";

// A simulated service with a ticket of its own. The issuer is declared before the service, so it
// is built first and can be passed to the service's constructor. The credentials are filled in
// only in the constructor body, after both exist.
struct Service {
  // The issuer that signs the tickets; the service is given this same object when it is built.
  TicketIssuer issuer{"secret"};
  // Built over the issuer and the settings from the constructor.
  FecredService service;
  // The ticket issued in the constructor; call() sends its token and sign unless a token is passed
  // in.
  Credentials cred;
  // size is the number of vouchers, page_size the number of entries per page of the long lists,
  // and endless makes paging never end. The tests build DataSet(1, size, kCuit) beside a Service
  // of the same size and look for its vouchers in the answers, so the leading 1 and the size must
  // match those data sets.
  explicit Service(size_t size = kSmallSize, size_t page_size = 100, bool endless = false,
                   Contract contract = Contract::v2)
      : service(issuer, FecredSettings{1, size, contract, page_size, endless}) {
    // The ticket runs from one second before kNow to an hour after it (kNow + 3,600,000 ms), so
    // every call at kNow finds it valid.
    cred = issuer.issue({"SERIALNUMBER=CUIT 20000000001, CN=x", kCuit, "wsfecred", "1", kNow - 1000, kNow + 3600000});
  }
  // The request as the program writes it (indented, CR LF), with this
  // ticket's token and sign unless others are given.
  HttpAnswer call(const std::string& op, const std::string& body, const std::string* token = nullptr) const {
    // The operation's fields go between authRequest and the closing Request tag. The current
    // contract checks element order, so each body passed in must already be in the schema's order.
    const std::string env =
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n   <soapenv:Header/>\r\n   <soapenv:Body>\r\n"
        "      <rem:" + op + "Request>\r\n         <authRequest>\r\n            <token>" +
        (token ? *token : cred.token) + "</token>\r\n            <sign>" + cred.sign +
        "</sign>\r\n            <cuitRepresentada>" + kCuit + "</cuitRepresentada>\r\n         </authRequest>\r\n" +
        body + "      </rem:" + op + "Request>\r\n   </soapenv:Body>\r\n</soapenv:Envelope>\r\n";
    // Handled at kNow, inside the ticket's window set in the constructor.
    return service.handle(env, kNow);
  }
  // Draws every part of the answer through full_body(), so long paged answers compare as whole
  // strings.
  std::string text(const std::string& op, const std::string& body) const { return call(op, body).full_body(); }
};

// Reads a sample answer in binary mode, so CR LF and the exact bytes are kept. A missing file
// gives an empty string rather than an error, which the shapes test catches with ASSERT_FALSE on
// the parsed paths.
std::string sample(const std::string& name) {
  std::ifstream in(std::string(AFIP_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Swaps the answer's S:Header for the one the samples carry, so the table answers can be compared
// with the samples byte for byte. 11 is the length of "</S:Header>": with from = 100 and to = 300,
// the 211 characters up to and including the closing tag are replaced. Without both tags the body
// comes back unchanged.
std::string with_sample_header(std::string body) {
  const size_t from = body.find("<S:Header>");
  const size_t to = body.find("</S:Header>");
  if (from == std::string::npos || to == std::string::npos) return body;
  return body.replace(from, to + 11 - from,
                      "<S:Header><info xmlns=\"https://ar.gob.afip.wsfecred/FECredService/\"><ambiente>Testing - "
                      "FI1</ambiente><fecha>2024-05-21T08:02:11</fecha><id>v1.0.0</id></info></S:Header>");
}

// Counts occurrences of what, overlapping ones included, because each search resumes one character
// after the last hit: "aa" is found 3 times in "aaaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Every <name> element's text, in order, joined by blanks.
std::string values(const std::string& text, const std::string& name) {
  // With no <name> element the result is an empty string, which the filter cases use to mean
  // "nothing listed". Nested elements of the same name are listed too, as the note that repeats
  // its invoice number shows.
  std::string out;
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  for (size_t p = text.find(open); p != std::string::npos; p = text.find(open, p + 1)) {
    const size_t from = p + open.size();
    if (!out.empty()) out += ' ';
    out += text.substr(from, text.find(close, from) - from);
  }
  return out;
}

// The paths of every element below the Body's element ("a/b/c").
std::set<std::string> element_paths(const std::string& answer) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(answer.c_str()));
  std::set<std::string> paths;
  // The node names keep their prefixes as written, so this relies on the Body being spelled S:Body
  // both in the samples and in the answers.
  const pugi::xml_node response = doc.first_child().child("S:Body").first_child();
  struct Item {
    pugi::xml_node node;
    std::string path;
  };
  // An explicit stack walks the tree depth-first. The visiting order does not matter because the
  // results go into a set.
  std::vector<Item> stack{{response, ""}};
  while (!stack.empty()) {
    // The item is copied before pop_back, because a reference into the vector would dangle once it
    // is popped and more items are pushed.
    const Item item = stack.back();
    stack.pop_back();
    for (pugi::xml_node c = item.node.first_child(); c; c = c.next_sibling()) {
      // Text, comment and other non-element nodes are skipped, so only element structure is
      // compared.
      if (c.type() != pugi::node_element) continue;
      const std::string path = item.path.empty() ? c.name() : item.path + "/" + c.name();
      paths.insert(path);
      stack.push_back({c, path});
    }
  }
  return paths;
}

// The idCtaCte filter by invoice identification, with its children in the schema's order
// (CUITEmisor, codTipoCmp, ptoVta, nroCmp), which the current contract enforces.
std::string id_lines(const VoucherId& id) {
  return "<idCtaCte><idFactura><CUITEmisor>" + id.cuit_emisor + "</CUITEmisor><codTipoCmp>" + std::to_string(id.type) +
         "</codTipoCmp><ptoVta>" + std::to_string(id.pos) + "</ptoVta><nroCmp>" + std::to_string(id.number) +
         "</nroCmp></idFactura></idCtaCte>";
}

// ctaAgente with cuitAgente before idCuenta. The out-of-order report case swaps these two to draw
// the format error.
std::string agent_lines(const std::string& cuit, const std::string& id) {
  return "<ctaAgente><cuitAgente>" + cuit + "</cuitAgente><idCuenta>" + id + "</idCuenta></ctaAgente>";
}

// A function-local static, so the WSDL is loaded once on first use and then shared by every test.
// Its initialization is thread-safe under C++11.
const vezorad::contract::WsdlContract& contract() {
  static const vezorad::contract::WsdlContract kContract(AFIP_CONTRACT_V2);
  return kContract;
}

// On failure, prints every schema error on its own line, then the first 600 characters of the
// answer.
void expect_valid(const std::string& answer) {
  const auto verdict = contract().Check(answer);
  std::string messages;
  for (const auto& m : verdict.errors) messages += m + "\n";
  EXPECT_TRUE(verdict.valid) << messages << answer.substr(0, 600);
}

// ------------------------------------------------------------------ shapes

// Every element path a sample of the current service's answers shows, the
// simulator shows too (over a data set with every kind of voucher); the
// tables and the obligation keep the first contract's answers.
TEST(FecredServiceV2, AnswersShowEveryShapeOfTheSamples) {
  // A page size of 1000 keeps each of the long lists of 200 vouchers on a single page, so one
  // answer shows every shape.
  const Service s(200, 1000);
  const DataSet d(1, 200, kCuit);
  struct Case {
    const char* sample;
    std::vector<std::pair<std::string, std::string>> calls;  // operation, request body
  };
  // consultarCtaCte is called for both voucher 2 and voucher 6, and the paths of both answers are
  // merged. A shape that only one of them shows still counts as shown.
  const std::vector<Case> cases = {
      {"v2/consultarComprobantes.ok.xml",
       {{"consultarComprobantes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>"}}},
      {"v2/consultarCtasCtes.ok.xml", {{"consultarCtasCtes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>"}}},
      {"v2/consultarCtaCte.ok.xml",
       {{"consultarCtaCte", id_lines(d.voucher(2).id)}, {"consultarCtaCte", id_lines(d.voucher(6).id)}}},
      {"v2/consultarFacturasAgtDptoCltv.ok.xml", {{"consultarFacturasAgtDptoCltv", ""}}},
      {"v2/consultarCuentasEnAgtDptoCltv.ok.xml", {{"consultarCuentasEnAgtDptoCltv", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const std::set<std::string> wanted = element_paths(sample(c.sample));
    // Guards against a missing or unparsable sample, which would otherwise make the subset check
    // below pass vacuously.
    ASSERT_FALSE(wanted.empty());
    std::set<std::string> shown;
    for (const auto& [op, body] : c.calls) {
      const std::string answer = s.text(op, body);
      expect_valid(answer);
      for (const std::string& p : element_paths(answer)) shown.insert(p);
    }
    // Only a subset check: the simulator may show more paths than the sample does.
    for (const std::string& p : wanted) EXPECT_TRUE(shown.count(p)) << p;
  }
  for (const char* op : {"consultarTiposFormasCancelacion", "consultarTiposMotivosRechazo",
                         "consultarTiposAjustesOperacion", "consultarTiposRetenciones"}) {
    SCOPED_TRACE(op);
    const std::string answer = s.text(op, "");
    // The version id is checked in the answer's own header, before with_sample_header replaces
    // that header with the sample's.
    EXPECT_NE(std::string::npos, answer.find("<id>WS-2.1.6</id>"));
    EXPECT_EQ(sample(std::string(op) + ".ok.xml"), with_sample_header(answer));
  }
  // The obligation answer is only held to the schema and to one expected fragment, not to a
  // sample.
  const std::string obligation =
      s.text("consultarMontoObligadoRecepcion",
             "<cuitConsultada>30222222223</cuitConsultada><fechaEmision>2024-05-01</fechaEmision>");
  expect_valid(obligation);
  EXPECT_NE(std::string::npos, obligation.find("<obligado>S</obligado><montoDesde>4500000.00</montoDesde>"));
}

// The first contract's tail of a voucher gives way to the current one's:
// the transfer option of an invoice, and the agent's report inside
// infoTransferencia.
TEST(FecredServiceV2, VouchersCarryTheTransferOptionAndTheAgentsReport) {
  // The defaults: kSmallSize vouchers and pages of 100, as in every test that builds a bare
  // Service.
  const Service s;
  const DataSet d(1, kSmallSize, kCuit);
  const Voucher v = d.voucher(5);
  // The test expects the account at index comitente % 3 in voucher 5's report. This ties each
  // voucher to one of the three agent accounts by that rule.
  const AgentAccount& a = d.agent_accounts()[v.comitente % 3];
  const std::string list = s.text("consultarComprobantes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>");
  // Neither of the first contract's tail elements may appear anywhere in the current contract's
  // list.
  EXPECT_EQ(0u, count(list, "infoAgDtpoCltv"));
  EXPECT_EQ(0u, count(list, "CBUdePago"));
  EXPECT_EQ("ADC ADC ADC SCA", values(list, "opcionTransferencia"));  // vouchers 0, 2, 5, 8; the note 3 has none
  // The expected report for voucher 5. razonSocialAgente and denominacion appear only when the
  // account has them; the third account has neither, as the account list test shows. recibida is S
  // or N from agent_received.
  std::string report = "<opcionTransferencia>ADC</opcionTransferencia><infoTransferencia><infoAgtDptoCltv><fechaInfo>" +
                       format_date(*v.informed_day) + "</fechaInfo><ctaAgente><cuitAgente>" + a.agent_cuit +
                       "</cuitAgente>";
  if (!a.agent_name.empty()) report += "<razonSocialAgente>" + a.agent_name + "</razonSocialAgente>";
  report += "<idCuenta>" + a.id + "</idCuenta>";
  if (!a.denomination.empty()) report += "<denominacion>" + a.denomination + "</denominacion>";
  report += std::string("</ctaAgente><recibida>") + (v.agent_received ? "S" : "N") + "</recibida>";
  EXPECT_NE(std::string::npos, list.find(report)) << list;

  // As Receptor, the company's invoices in each block of ten are 1, 4, 6 and 9, so the order of
  // the options differs from the Emisor list above.
  const std::string accounts = s.text("consultarCtasCtes", "<rolCUITRepresentada>Receptor</rolCUITRepresentada>");
  EXPECT_EQ("SCA ADC ADC ADC", values(accounts, "opcionTransferencia"));  // invoices 1, 4, 6, 9
  // opcionTransferencia closes infoCtaCte, right after codMoneda.
  EXPECT_NE(std::string::npos, accounts.find("</codMoneda><opcionTransferencia>SCA</opcionTransferencia></infoCtaCte>"));

  // Voucher 2 is an invoice with option ADC, so its account shows the option as the last child of
  // factura.
  const std::string account = s.text("consultarCtaCte", id_lines(d.voucher(2).id));
  EXPECT_NE(std::string::npos, account.find("<opcionTransferencia>ADC</opcionTransferencia></factura>"));
}

// The agent's report as each of its states shows it: accepted (with the
// payment), refused (with the reason), not yet received.
TEST(FecredServiceV2, ReportedInvoicesByTheCurrentNames) {
  // 300 vouchers give 30 reported invoices, one per block of ten (indexes 5, 15, …, 295).
  const Service s(300);
  const DataSet d(1, 300, kCuit);
  const std::string all = s.text("consultarFacturasAgtDptoCltv", "");
  expect_valid(all);
  EXPECT_EQ(30u, count(all, "<facturaInformada>"));
  EXPECT_EQ(0u, count(all, "ctaComitente"));
  size_t accepted = 0, refused = 0, unread = 0;
  // Walks indexes 5, 15, …, 295, that is 30 vouchers. Each is listed with nroCmp one above its
  // index: voucher 5 is nroCmp 6.
  for (size_t i = 5; i < 300; i += 10) {
    const Voucher v = d.voucher(i);
    std::string tail;
    if (!v.agent_received) {
      tail = "<recibida>N</recibida></infoAgtDptoCltv></facturaInformada>";
      ++unread;
    } else if (v.agent_accepted) {
      // An accepted report shows the read date as the informed day and the receipt date one day
      // later (Day number + 1), then the payment id and CBU.
      tail = "<recibida>S</recibida><fechaLectura>" + format_date(*v.informed_day) + "</fechaLectura><fechaRecep>" +
             format_date(Day{v.informed_day->number + 1}) + "</fechaRecep><aceptada>S</aceptada><idPagoAgtDptoCltv>" +
             v.payment_id + "</idPagoAgtDptoCltv><CBUAgtDptoCltv>" + v.payment_cbu +
             "</CBUAgtDptoCltv></infoAgtDptoCltv>";
      ++accepted;
    } else {
      // The refused tail starts at aceptada, so it holds however the elements before it look.
      tail = "<aceptada>N</aceptada><motivoRechazo>Cuenta comitente inhabilitada</motivoRechazo></infoAgtDptoCltv>";
      ++refused;
    }
    EXPECT_NE(std::string::npos, all.find("<nroCmp>" + std::to_string(i + 1) + "</nroCmp></idFactura>"));
    EXPECT_NE(std::string::npos, all.find(tail)) << i;
  }
  // Each of the three states must occur in the data set, or one branch above would have checked
  // nothing.
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(refused, 0u);
  EXPECT_GT(unread, 0u);
}

// Each filter alone, both together, by account code; the first contract's
// date element is out of place.
TEST(FecredServiceV2, ReportedInvoicesHonourEachFilter) {
  // 30 vouchers: the reported ones are 5, 15 and 25, listed as nroCmp 6, 16 and 26, which the
  // "none" case expects.
  const Service s(30);
  const DataSet d(1, 30, kCuit);
  const Voucher v15 = d.voucher(15);
  // The dates filter runs from voucher 15's informed day to the same day. The case expects only
  // invoice 16, so vouchers 5 and 25 are informed on other days.
  const std::string day = format_date(*v15.informed_day);
  const std::string dates = "<filtroFecha><tipo>InfoAgDptoCltv</tipo><desde>" + day + "</desde><hasta>" + day +
                            "</hasta></filtroFecha>";
  struct Case {
    const char* what;
    std::string body;
    std::string numbers;  // nroCmp of each invoice listed
  };
  // Filters combine with AND: "both, disjoint" pairs voucher 25's identification with voucher 15's
  // day and lists nothing. Voucher 2 is never reported, so filtering by it also lists nothing.
  const std::vector<Case> cases = {
      {"none", "", "6 16 26"},
      {"identification", id_lines(v15.id), "16"},
      {"account code", "<idCtaCte><codCtaCte>1500025</codCtaCte></idCtaCte>", "26"},
      {"dates", dates, "16"},
      {"both", id_lines(v15.id) + dates, "16"},
      {"both, disjoint", id_lines(d.voucher(25).id) + dates, ""},
      {"dates, none", "<filtroFecha><tipo>Emision</tipo><desde>1990-01-01</desde><hasta>1990-12-31</hasta></filtroFecha>",
       ""},
      {"an invoice not reported", id_lines(d.voucher(2).id), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = s.text("consultarFacturasAgtDptoCltv", c.body);
    expect_valid(answer);
    EXPECT_EQ(c.numbers, values(answer, "nroCmp"));
    // Every empty result carries observation code 32767 rather than an empty array.
    if (c.numbers.empty()) {
      EXPECT_NE(std::string::npos, answer.find("<arrayObservaciones><codigoDescripcion><codigo>32767</codigo>"));
    }
  }
  // The first contract's element name fecha is rejected with the format error that names the
  // elements allowed at that point. The answer is still held to the schema.
  const std::string v1_filter = s.text("consultarFacturasAgtDptoCltv",
                                       "<fecha><tipo>InfoAgDptoCltv</tipo><desde>" + day + "</desde><hasta>" + day +
                                           "</hasta></fecha>");
  EXPECT_NE(std::string::npos,
            v1_filter.find("<consultarFacturasAgtDptoCltvReturn><arrayErroresFormato><codigoDescripcionString><codigo>"
                           "cvc-complex-type.2.4.a</codigo><descripcion> Se ha encontrado contenido no válido a partir "
                           "del elemento 'fecha'. Se esperaba uno de '{idCtaCte, filtroFecha}'.</descripcion>"))
      << v1_filter;
  expect_valid(v1_filter);
}

// ---------------------------------------------------------- agent accounts

TEST(FecredServiceV2, AgentAccountsListEveryAccount) {
  // Data set sizes are not needed here: the accounts come from the data set, not from the
  // vouchers.
  const Service s;
  const DataSet d(1, kSmallSize, kCuit);
  const auto& a = d.agent_accounts();
  const std::string answer = s.text("consultarCuentasEnAgtDptoCltv", "");
  // All three accounts in order. The first two carry the agent's name and a denomination, the
  // third only its agent CUIT and id.
  EXPECT_NE(std::string::npos,
            answer.find("<consultarCuentasEnAgtDptoCltvReturn><arrayCuentasEnAgente><cuentaEnAgente><cuitAgente>" +
                        a[0].agent_cuit + "</cuitAgente><razonSocialAgente>AGENTE DE DEPOSITO COLECTIVO SA"
                        "</razonSocialAgente><idCuenta>" + a[0].id + "</idCuenta><denominacion>EMPRESA DE PRUEBA SA - "
                        "CUENTA PRINCIPAL</denominacion></cuentaEnAgente><cuentaEnAgente><cuitAgente>" +
                        a[1].agent_cuit + "</cuitAgente><razonSocialAgente>AGENTE DE DEPOSITO COLECTIVO SA"
                        "</razonSocialAgente><idCuenta>" + a[1].id + "</idCuenta><denominacion>EMPRESA DE PRUEBA SA - "
                        "CUENTA DOLARES</denominacion></cuentaEnAgente><cuentaEnAgente><cuitAgente>" +
                        a[2].agent_cuit + "</cuitAgente><idCuenta>" + a[2].id +
                        "</idCuenta></cuentaEnAgente></arrayCuentasEnAgente></consultarCuentasEnAgtDptoCltvReturn>"))
      << answer;
  expect_valid(answer);
  // An empty data set has no accounts, so the list becomes observation 32767 and no
  // arrayCuentasEnAgente.
  const Service none(0);
  const std::string empty = none.text("consultarCuentasEnAgtDptoCltv", "");
  EXPECT_NE(std::string::npos,
            empty.find("<consultarCuentasEnAgtDptoCltvReturn><arrayObservacion><codigoDescripcion><codigo>32767"
                       "</codigo><descripcion>La búsqueda no ha arrojado resultados con los filtros indicados"));
  expect_valid(empty);
}

// The report names the account as ctaAgente; the verdicts are the first
// contract's, the account must be one of the company's at that agent.
TEST(FecredServiceV2, ReportToTheAgentByItsAccount) {
  // Each report is sent to a fresh body against the same service.
  const Service s;
  const DataSet d(1, kSmallSize, kCuit);
  const AgentAccount& k = d.agent_accounts()[0];
  // Used only for its id, paired with k's agent CUIT to build an account that is not the company's
  // at that agent.
  const AgentAccount& other = d.agent_accounts()[2];
  struct Case {
    const char* what;
    std::string body;
    std::string expected;
  };
  // An accepted report echoes resultado A and then the identification exactly as sent.
  const std::string echo2 = "<resultado>A</resultado>" + id_lines(d.voucher(2).id);
  // Voucher 0's state draws 1108 with resultado R. Voucher 4 is an invoice the company received,
  // not one it issued, so it draws 6001. An unknown number 999 is only an observation (resultado
  // O, code 1200). An idCuenta of length 2 breaks minLength 3 and draws two format entries.
  const std::vector<Case> cases = {
      {"accepted", id_lines(d.voucher(2).id) + agent_lines(k.agent_cuit, k.id),
       "<operacionFECredReturn>" + echo2 + "</operacionFECredReturn>"},
      {"by account code", "<idCtaCte><codCtaCte>1500002</codCtaCte></idCtaCte>" + agent_lines(k.agent_cuit, k.id),
       "<operacionFECredReturn><resultado>A</resultado><idCtaCte><codCtaCte>1500002</codCtaCte></idCtaCte>"
       "</operacionFECredReturn>"},
      {"account of another agent", id_lines(d.voucher(2).id) + agent_lines(k.agent_cuit, other.id),
       "<arrayErrores><codigoDescripcion><codigo>6002</codigo><descripcion>Los datos de la cuenta en el agente no "
       "son válidos para la CUIT representada</descripcion>"},
      {"state", id_lines(d.voucher(0).id) + agent_lines(k.agent_cuit, k.id),
       "<resultado>R</resultado>" + id_lines(d.voucher(0).id) +
           "<arrayErrores><codigoDescripcion><codigo>1108</codigo>"},
      {"not the issuer", id_lines(d.voucher(4).id) + agent_lines(k.agent_cuit, k.id), "<codigo>6001</codigo>"},
      {"unknown invoice", id_lines(VoucherId{kCuit, 201, 1, 999}) + agent_lines(k.agent_cuit, k.id),
       "<resultado>O</resultado>" + id_lines(VoucherId{kCuit, 201, 1, 999}) +
           "<arrayObservaciones><codigoDescripcion><codigo>1200</codigo>"},
      {"account id too short", id_lines(d.voucher(2).id) + agent_lines(k.agent_cuit, "12"),
       "<resultado>R</resultado>" + id_lines(d.voucher(2).id) +
           "<arrayErroresFormato><codigoDescripcionString><codigo>cvc-minLength-valid</codigo><descripcion> El valor "
           "'12' con la longitud = '2' no es de faceta válida con respecto a minLength '3' para el tipo "
           "'IdCuentaAgenteSimpleType'.</descripcion></codigoDescripcionString><codigoDescripcionString><codigo>"
           "cvc-type.3.1.3</codigo><descripcion> El valor '12' del elemento 'idCuenta' no es válido.</descripcion>"},
      {"agent CUIT not a number", id_lines(d.voucher(2).id) + agent_lines("30-5", k.id),
       "<descripcion> '30-5' no es un valor válido para 'long'.</descripcion>"},
      {"elements out of order", id_lines(d.voucher(2).id) + "<ctaAgente><idCuenta>" + k.id +
                                    "</idCuenta><cuitAgente>" + k.agent_cuit + "</cuitAgente></ctaAgente>",
       "<operacionFECredReturn><resultado>R</resultado><arrayErroresFormato><codigoDescripcionString><codigo>"
       "cvc-complex-type.2.4.a</codigo><descripcion> Se ha encontrado contenido no válido a partir del elemento "
       "'idCuenta'. Se esperaba uno de '{cuitAgente}'.</descripcion></codigoDescripcionString></arrayErroresFormato>"
       "</operacionFECredReturn>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = s.text("informarFacturaAgtDptoCltv", c.body);
    EXPECT_NE(std::string::npos, answer.find(c.expected)) << answer;
    // The out-of-order case is left out of the schema check.
    if (std::string(c.what) != "elements out of order") expect_valid(answer);
  }
}

// -------------------------------------------------- the first contract's

// A request of the first contract that the current one removed gets what
// AFIP's gateway sends for the service's fault, before the ticket is even
// looked at; the same request to the first contract is answered.
TEST(FecredServiceV2, FirstContractRequestsGetTheMaskedFault) {
  // Both contracts run over the same data, so each report names the same voucher 2 and comitente
  // account.
  const Service v2;
  const Service v1(kSmallSize, 100, false, Contract::v1);
  const DataSet d(1, kSmallSize, kCuit);
  const ComitenteAccount& k = d.comitente_accounts()[0];
  // The first contract's flat account fields, and below them the same fields nested in
  // ctaComitente. The current contract gets the masked answer for both forms.
  const std::string v1_report = id_lines(d.voucher(2).id) + "<cuentaDepositante>" + k.account +
                                "</cuentaDepositante><subcuentaComitente>" + k.subaccount + "</subcuentaComitente>";
  const std::string v1_nested = id_lines(d.voucher(2).id) + "<ctaComitente><cuentaDepositante>" + k.account +
                                "</cuentaDepositante><subcuentaComitente>" + k.subaccount +
                                "</subcuentaComitente></ctaComitente>";
  // Sent instead of the ticket's token in one case, to show the masked answer comes whatever the
  // token is.
  const std::string bad_token = "bm90IGEgdG9rZW4=";
  struct Case {
    const char* what;
    std::string op, body;
    const std::string* token;
  };
  const std::vector<Case> cases = {
      {"removed operation", "consultarCuentasComitente", "", nullptr},
      {"removed operation, foreign token", "consultarCuentasComitente", "", &bad_token},
      {"report with the first contract's account", "informarFacturaAgtDptoCltv", v1_report, nullptr},
      {"report with the first contract's nested account", "informarFacturaAgtDptoCltv", v1_nested, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets the same plain answer: status 200, no Content-Type header, and a body that is
    // neither XML nor SOAP.
    const HttpAnswer a = v2.call(c.op, c.body, c.token);
    EXPECT_EQ(200, a.status);
    EXPECT_EQ("", a.content_type);
    // Only the sample's length is compared, not its bytes.
    EXPECT_EQ(sample("fault.f5-masked.txt").size(), a.body.size());
    EXPECT_EQ("BL1716299920118 2024-05-21 10:58:40 500", a.body);
  }
  // The first contract answers both requests normally: the account list and an accepted report.
  EXPECT_NE(std::string::npos, v1.text("consultarCuentasComitente", "").find("<arrayCtasComitente>"));
  EXPECT_NE(std::string::npos, v1.text("informarFacturaAgtDptoCltv", v1_report).find("<resultado>A</resultado>"));
  // The current contract's operation is unknown to the first.
  const HttpAnswer unknown = v1.call("consultarCuentasEnAgtDptoCltv", "");
  // The unknown operation is a SOAP client fault with HTTP status 500, unlike the masked answer's
  // 200.
  EXPECT_EQ(500, unknown.status);
  EXPECT_NE(std::string::npos,
            unknown.body.find("<faultcode>S:Client</faultcode><faultstring>Cannot find dispatch method for "
                              "{http://ar.gob.afip.wsfecred/FECredService/}consultarCuentasEnAgtDptoCltvRequest"));
  // The first contract never looks at the order of elements.
  EXPECT_NE(std::string::npos,
            v1.text("consultarCtasCtes", "<estadoCtaCte>Aceptada</estadoCtaCte><rolCUITRepresentada>Emisor"
                                         "</rolCUITRepresentada>")
                .find("<infoCtaCte>"));
}

// The same request that the first contract accepts above. Here estadoCtaCte comes before
// rolCUITRepresentada, so it draws the format error.
TEST(FecredServiceV2, ElementsOutOfOrderGetTheFormatError) {
  const Service s;
  const std::string answer =
      s.text("consultarCtasCtes", "<estadoCtaCte>Aceptada</estadoCtaCte><rolCUITRepresentada>Emisor"
                                  "</rolCUITRepresentada>");
  EXPECT_NE(std::string::npos,
            answer.find("<S:Body><ns2:consultarCtasCtesResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/"
                        "FECredService/\"><consultarCtasCtesReturn><arrayErroresFormato><codigoDescripcionString>"
                        "<codigo>cvc-complex-type.2.4.a</codigo><descripcion> Se ha encontrado contenido no válido a "
                        "partir del elemento 'estadoCtaCte'. Se esperaba uno de '{rolCUITRepresentada}'."
                        "</descripcion></codigoDescripcionString></arrayErroresFormato></consultarCtasCtesReturn>"))
      << answer;
  // The format-error answer must itself match the schema.
  expect_valid(answer);
}

// ------------------------------------------------------------------- pages

struct ListCase {
  // The list operation's name.
  const char* op;
  // The array element that the page number follows directly.
  const char* array;
  // The item's opening tag, used to count entries per page.
  const char* item;
  const char* key;  // an element each item carries once
  std::string body;
  // As Emisor the company has 5 list entries per ten vouchers (0, 2, 3, 5, 8); as Receptor it has
  // 4 accounts (1, 4, 6, 9).
  size_t per_ten;   // entries in each block of ten vouchers
};

// Built once on first use and shared by the paging tests.
const std::vector<ListCase>& list_cases() {
  static const std::vector<ListCase> kCases = {
      {"consultarComprobantes", "arrayComprobantes", "<comprobante>", "codAutorizacion",
       "<rolCUITRepresentada>Emisor</rolCUITRepresentada>", 5},
      {"consultarCtasCtes", "arrayInfosCtaCte", "<infoCtaCte>", "codCtaCte",
       "<rolCUITRepresentada>Receptor</rolCUITRepresentada>", 4},
  };
  return kCases;
}

// A page of 0 or below leaves out nroPagina entirely, which is how the first request of a walk is
// sent.
std::string page_body(const ListCase& c, int page) {
  return c.body + (page > 0 ? "<nroPagina>" + std::to_string(page) + "</nroPagina>" : "");
}

// The pages of a list, walked until hayMas is not S, hold the whole list in
// order: the same entries as one answer of all of them, and as the first
// contract's unpaged list; every page but the last is full.
TEST(FecredServiceV2, PagesHoldTheWholeListInOrder) {
  // 125 or 100 vouchers, 100 or 80 accounts: a short last page, or none.
  for (const size_t size : {250u, 200u}) {
    // Each list is checked at both sizes.
    for (const ListCase& c : list_cases()) {
      SCOPED_TRACE(std::string(c.op) + " " + std::to_string(size));
      // Three services over the same data: pages of 25, pages so large that the whole list is one
      // page, and the first contract's unpaged list.
      const Service paged(size, 25), one(size, 1000000), first(size, 100, false, Contract::v1);
      const std::string v1 = values(first.text(c.op, c.body), c.key);
      const std::string whole = one.text(c.op, c.body);
      EXPECT_EQ(v1, values(whole, c.key));
      // A single-page answer still says page 1 and no more pages.
      EXPECT_NE(std::string::npos, whole.find("<nroPagina>1</nroPagina><hayMas>N</hayMas>"));

      std::string walked;
      int page = 1;
      std::vector<size_t> sizes;
      for (;; ++page) {
        // The first request carries no page number, as the program's.
        const std::string answer = paged.text(c.op, page_body(c, page == 1 ? 0 : page));
        expect_valid(answer);
        sizes.push_back(count(answer, c.item));
        if (!walked.empty()) walked += ' ';
        walked += values(answer, c.key);
        const std::string more = values(answer, "hayMas");
        EXPECT_EQ(std::to_string(page), values(answer, "nroPagina"));
        // nroPagina comes directly after the array's closing tag.
        EXPECT_NE(std::string::npos, answer.find(std::string("</") + c.array + "><nroPagina>"));
        if (more != "S") {
          EXPECT_EQ("N", more);
          break;
        }
        // Stops a walk whose hayMas never turns N from looping forever.
        ASSERT_LT(page, 20);
      }
      EXPECT_EQ(v1, walked);
      // For size 200 and accounts: 200 / 10 × 4 = 80 entries, (80 + 24) / 25 = 4 pages, three full
      // pages and a last one of 80 − 75 = 5.
      const size_t entries = size / 10 * c.per_ten;
      EXPECT_EQ((entries + 24) / 25, sizes.size());
      for (size_t k = 0; k + 1 < sizes.size(); ++k) EXPECT_EQ(25u, sizes[k]);
      EXPECT_EQ(entries - 25 * (sizes.size() - 1), sizes.back());
      // Past the last page: no results.
      EXPECT_NE(std::string::npos, paged.text(c.op, page_body(c, page + 1)).find("<codigo>32767</codigo>"));
    }
  }
}

// A page asked for out of order is the same page as in a walk.
TEST(FecredServiceV2, PagesAskedInAnyOrderAreTheSame) {
  for (const ListCase& c : list_cases()) {
    SCOPED_TRACE(c.op);
    // Two services with the same settings: answers are compared across them, and walk is asked
    // again afterwards. This shows that no order of requests changes a page. With pages of 20, the
    // 100 accounts fill 5 pages, so pages 6 and 7 compare the no-results answer.
    const Service walk(250, 20), jump(250, 20);
    std::vector<std::string> in_order;
    for (int page = 1; page <= 7; ++page) in_order.push_back(walk.text(c.op, page_body(c, page)));
    for (int page : {5, 2, 7, 1, 5}) EXPECT_EQ(in_order[page - 1], jump.text(c.op, page_body(c, page))) << page;
    for (int page = 1; page <= 7; ++page) EXPECT_EQ(in_order[page - 1], walk.text(c.op, page_body(c, page)));
  }
}

// nroPagina 0 or below is the service's error 12011; a value that is no
// xsd:short is a format error.
TEST(FecredServiceV2, PageNumbersOutOfRange) {
  // Small data set and pages: only the errors matter here.
  const Service s(50, 10);
  for (const ListCase& c : list_cases()) {
    // -32768 is the smallest xsd:short, so it passes the type and reaches the range check, like 0
    // and -1.
    for (const char* page : {"0", "-1", "-32768"}) {
      SCOPED_TRACE(std::string(c.op) + " " + page);
      const std::string answer = s.text(c.op, c.body + std::string("<nroPagina>") + page + "</nroPagina>");
      EXPECT_NE(std::string::npos, answer.find("<arrayErrores><codigoDescripcion><codigo>12011</codigo><descripcion>"
                                               "El número de página debe ser mayor a 0.</descripcion>"
                                               "</codigoDescripcion></arrayErrores>"))
          << answer;
      EXPECT_EQ(0u, count(answer, c.item));
      expect_valid(answer);
    }
    // 32768 is one past the largest short. These answers are not held to the schema.
    for (const char* page : {"uno", "32768", "1.5", ""}) {
      SCOPED_TRACE(std::string(c.op) + " " + page);
      const std::string answer = s.text(c.op, c.body + std::string("<nroPagina>") + page + "</nroPagina>");
      EXPECT_NE(std::string::npos, answer.find(std::string("<descripcion> '") + page +
                                               "' no es un valor válido para 'short'.</descripcion>"))
          << answer;
      EXPECT_EQ(0u, count(answer, c.item));
    }
  }
}

// A service that never stops paging: every page says hayMas S and the
// entries start over once the list is through; page 10,000 too.
TEST(FecredServiceV2, EndlessPagesNeverSayTheListIsThrough) {
  for (const ListCase& c : list_cases()) {
    SCOPED_TRACE(c.op);
    // Pages of one entry that never end. 10 vouchers give 5 vouchers as Emisor and 4 accounts as
    // Receptor.
    const Service s(10, 1, true);
    // The entries in order, from a one-page answer of the same data.
    const std::string all = values(Service(10, 100).text(c.op, c.body), c.key);
    std::vector<std::string> entries;
    // Splits the joined keys on blanks. Page p must show entry (p − 1) mod n: page 10000 over 5
    // entries shows index 9999 mod 5 = 4, the last one.
    for (std::istringstream in(all); !in.eof();) {
      std::string e;
      in >> e;
      entries.push_back(e);
    }
    ASSERT_FALSE(entries.empty());
    for (int page : {1, 2, 3, 4, 5, 6, 7, 10000}) {
      SCOPED_TRACE(page);
      const std::string answer = s.text(c.op, page_body(c, page));
      EXPECT_EQ(1u, count(answer, c.item));
      EXPECT_EQ(entries[static_cast<size_t>(page - 1) % entries.size()], values(answer, c.key));
      EXPECT_NE(std::string::npos, answer.find("<nroPagina>" + std::to_string(page) + "</nroPagina><hayMas>S</hayMas>"));
    }
  }
}

// The current contract's further filters of the two lists.
TEST(FecredServiceV2, ListFiltersOfTheCurrentContract) {
  // 30 vouchers, so every list has three blocks of ten.
  const Service s(30);
  const std::string sca =
      s.text("consultarCtasCtes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada><opcionTransferencia>SCA"
                                  "</opcionTransferencia>");
  // Voucher 8 of each block is the SCA one, as the Emisor list's options show.
  EXPECT_EQ("1500008 1500018 1500028", values(sca, "codCtaCte"));
  const std::string bad =
      s.text("consultarCtasCtes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada><opcionTransferencia>XYZ"
                                  "</opcionTransferencia>");
  // XYZ is outside the option's enumeration, so it draws a format error and no list.
  EXPECT_NE(std::string::npos, bad.find("<codigo>cvc-enumeration-valid</codigo>"));
  EXPECT_EQ(0u, count(bad, "<infoCtaCte>"));

  // A voucher list by account: the invoice and its note.
  const std::string account = s.text("consultarComprobantes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>"
                                                              "<codCtaCte>1500012</codCtaCte>");
  // Two vouchers, but three nroCmp values, because values() also picks up the note's nested
  // reference to invoice 13.
  EXPECT_EQ("13 14 13", values(account, "nroCmp"));  // the note names its invoice again
  EXPECT_EQ(2u, count(account, "<comprobante>"));
  const std::string state = s.text("consultarComprobantes", "<rolCUITRepresentada>Emisor</rolCUITRepresentada>"
                                                            "<estadoCtaCte>CanceladaTotal</estadoCtaCte>");
  // The three vouchers also carry account codes that start with 15000, one per voucher.
  EXPECT_EQ(3u, count(state, "<comprobante>"));  // voucher 8 of each block
  EXPECT_EQ(3u, count(state, "<codCtaCte>15000"));
}

}  // namespace
}  // namespace afipsim
