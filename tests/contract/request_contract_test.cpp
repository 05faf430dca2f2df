// SPDX-License-Identifier: Apache-2.0
// Every request the program sends, in each contract setting, checked against
// the XML Schema of AFIP's WSDLs: the exact envelope each transaction posts
// (taken from the fake platform), its Body's element validated against the
// first contract (wsfecred-v1.wsdl) and the current one (wsfecred-v2.wsdl),
// and its SOAPAction against the operation the WSDL binds to that element.
//
// The contract a request must satisfy is the one of the service that
// receives it: with the setting v1, the first contract; a page after the
// first is only ever asked of a service that pages, which only the current
// contract does, so it must satisfy the current one. Each row also states,
// and asserts, how the request fares against the other contract, so that the
// printed table is the test's own finding.
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/write_operations.h"
#include "queries/queries.h"
#include "queries/query_test_fixture.h"
#include "util/codepage.h"
#include "wsdl_contract.h"

namespace vezorad {
namespace {

using contract::Operation;
using contract::RequestCheck;
using contract::WsdlContract;
using testing::QueryTest;
using testing::Sample;

const std::string kNamespace = "http://ar.gob.afip.wsfecred/FECredService/";

const WsdlContract& FirstContract() {
  static const WsdlContract contract(std::string(VEZORAD_CONTRACTS_DIR) + "/wsfecred-v1.wsdl");
  return contract;
}
const WsdlContract& CurrentContract() {
  static const WsdlContract contract(std::string(VEZORAD_CONTRACTS_DIR) + "/wsfecred-v2.wsdl");
  return contract;
}

// A sample list answer of the current contract made page `page` of a list,
// saying whether another page follows.
std::string Page(const std::string& sample, int page, bool more) {
  std::string text = Sample(sample);
  const std::string tail = "<nroPagina>1</nroPagina><hayMas>N</hayMas>";
  const std::size_t at = text.find(tail);
  EXPECT_NE(at, std::string::npos) << sample << " holds no paging tail";
  if (at != std::string::npos) {
    text.replace(at, tail.size(),
                 "<nroPagina>" + std::to_string(page) + "</nroPagina><hayMas>" +
                     (more ? "S" : "N") + "</hayMas>");
  }
  return text;
}

// Which contract a request must satisfy.
enum class Must { kFirst, kCurrent };

// One request of one transaction.
struct RequestCase {
  const char* transaction;  // the transaction code, as the table shows it
  const char* variant;      // which arguments, which page
  std::vector<std::string> answers;          // put in front of the query, in order
  std::function<void(RunContext&)> query;    // runs the transaction
  std::size_t post;                          // 0-based index of the request among its posts
  const char* element;                       // the Body's request element expected
  Must must;                                 // the contract it must satisfy
  bool valid_first;                          // found: valid against wsfecred-v1.wsdl
  bool valid_current;                        // found: valid against wsfecred-v2.wsdl
  const char* fault_first;    // when not valid against v1: the fault named in the first message
  const char* fault_current;  // likewise against v2
  bool wsdl_action = false;   // the WSDL's SOAPAction with both settings (the writes)
};

class RequestContractTest : public QueryTest {
 protected:
  // Runs `c` from a clean start and checks its request; appends its table
  // row to `table`.
  void Check(const char* setting, const RequestCase& c, std::ostringstream& table) {
    SCOPED_TRACE(std::string(setting) + " " + c.transaction + " (" + c.variant + ")");
    settings.install.WSFECRED_CONTRACT = setting;
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    Answers(c.answers);
    c.query(run);
    ASSERT_GT(fake.system.posts.size(), c.post) << "the request was not sent";
    const platform::RecordedPost& post = fake.system.posts[c.post];
    const std::string envelope = Cp1252ToUtf8(post.body);

    const RequestCheck first = FirstContract().Check(envelope);
    const RequestCheck current = CurrentContract().Check(envelope);
    ASSERT_TRUE(first.well_formed) << envelope;
    ASSERT_TRUE(first.soap_envelope) << envelope;
    EXPECT_EQ(first.request_element, c.element);
    EXPECT_EQ(first.request_namespace, kNamespace);

    const RequestCheck& required = c.must == Must::kFirst ? first : current;
    const bool required_valid = c.must == Must::kFirst ? c.valid_first : c.valid_current;
    EXPECT_EQ(required.valid, required_valid)
        << "against the contract it must satisfy:\n" << Messages(required) << envelope;
    ExpectFinding("wsfecred-v1.wsdl", first, c.valid_first, c.fault_first, envelope);
    ExpectFinding("wsfecred-v2.wsdl", current, c.valid_current, c.fault_current, envelope);

    // The operation is the one of the contract that must take the request.
    const WsdlContract& wsdl = c.must == Must::kFirst ? FirstContract() : CurrentContract();
    const std::optional<Operation> operation = wsdl.OperationOf(first.request_element);
    const std::string action = SoapAction(post);
    ExpectSoapAction(c.wsdl_action ? "v2" : setting, first.request_element, operation, action);

    table << "| " << c.transaction << " | " << c.variant << " | " << setting << " | "
          << (operation ? operation->name : "(none: " + first.request_element + ")") << " | "
          << (c.must == Must::kFirst ? "v1" : "v2") << " | " << YesNo(first.valid) << " | "
          << YesNo(current.valid) << " | "
          << YesNo(operation.has_value() && action == operation->soap_action) << " |\n";
  }

  static std::string Messages(const RequestCheck& check) {
    std::string out;
    for (const std::string& line : check.errors) out += "  " + line + "\n";
    return out;
  }
  static const char* YesNo(bool value) { return value ? "yes" : "no"; }

  static void ExpectFinding(const char* wsdl, const RequestCheck& check, bool valid,
                            const char* fault, const std::string& envelope) {
    EXPECT_EQ(check.valid, valid) << wsdl << ":\n" << Messages(check) << envelope;
    if (valid || check.valid) return;
    ASSERT_NE(fault, nullptr) << wsdl << ": name the fault the table expects";
    ASSERT_FALSE(check.errors.empty());
    EXPECT_NE(check.errors.front().find(fault), std::string::npos)
        << wsdl << ": " << check.errors.front();
  }

  static std::string SoapAction(const platform::RecordedPost& post) {
    for (const platform::HttpHeader& header : post.headers) {
      if (header.name == "SOAPAction" || header.name == "SOAPAction:") return header.value;
    }
    ADD_FAILURE() << "no SOAPAction header";
    return "";
  }

  // v1 keeps the action it always sent (the namespace and the request
  // element); v2 sends the WSDL's.
  static void ExpectSoapAction(const std::string& setting, const std::string& element,
                               const std::optional<Operation>& operation,
                               const std::string& action) {
    if (setting == "v1") {
      EXPECT_EQ(action, kNamespace + element);
    } else {
      ASSERT_TRUE(operation.has_value()) << "the current contract has no operation for " << element;
      EXPECT_EQ(action, operation->soap_action);
    }
  }

  static std::string TableHead() {
    return "| transaction | request | setting | operation | must satisfy | valid v1 WSDL | "
           "valid v2 WSDL | SOAPAction of the WSDL |\n|---|---|---|---|---|---|---|---|\n";
  }
};

// The arguments every case shares.
constexpr char kCuit[] = "20111111112";
constexpr char kEnv[] = "H";

std::vector<RequestCase> TableCases() {
  const char* samples[] = {"consultarTiposFormasCancelacion.ok.xml",
                           "consultarTiposMotivosRechazo.ok.xml",
                           "consultarTiposAjustesOperacion.ok.xml",
                           "consultarTiposRetenciones.ok.xml"};
  const char* elements[] = {"consultarTiposFormasCancelacionRequest",
                            "consultarTiposMotivosRechazoRequest",
                            "consultarTiposAjustesOperacionRequest",
                            "consultarTiposRetencionesRequest"};
  const char* variants[] = {"table 1 of 4", "table 2 of 4", "table 3 of 4", "table 4 of 4"};
  std::vector<std::string> answers;
  for (const char* sample : samples) answers.push_back(Sample(sample));
  std::vector<RequestCase> cases;
  for (std::size_t i = 0; i < 4; ++i) {
    cases.push_back({"T", variants[i], answers,
                     [](RunContext& r) { CONSULTARTABLAS(r, kCuit, kEnv, false); }, i,
                     elements[i], Must::kFirst, true, true, nullptr, nullptr});
  }
  return cases;
}

// The requests that are the same in both settings: M, T's four tables, L1,
// L2 (a first page and the page after it) and CC. `must_first` is the
// contract a first request must satisfy in this setting.
std::vector<RequestCase> CommonCases(Must must_first, const std::string& l1_first,
                                     const std::string& l2_first) {
  const char* kNroPagina = "Element 'nroPagina': This element is not expected.";
  std::vector<RequestCase> cases = {
      {"M", "CUIT and date", {Sample("consultarMontoObligadoRecepcion.ok.xml")},
       [](RunContext& r) { CONSULTARMONTO(r, kCuit, kEnv, false, "30222222223", "20240521"); },
       0, "consultarMontoObligadoRecepcionRequest", must_first, true, true, nullptr, nullptr},
      {"M", "today's date", {Sample("consultarMontoObligadoRecepcion.ok.xml")},
       [](RunContext& r) { CONSULTARMONTO(r, kCuit, kEnv, false, "30222222223", ""); }, 0,
       "consultarMontoObligadoRecepcionRequest", must_first, true, true, nullptr, nullptr},
  };
  for (RequestCase& c : TableCases()) {
    c.must = must_first;
    cases.push_back(std::move(c));
  }
  const std::vector<RequestCase> lists = {
      {"L1", "role only", {l1_first},
       [](RunContext& r) { CONSULTARCTASCTES(r, kCuit, kEnv, false, "Emisor", "", "", "", "", ""); },
       0, "consultarCtasCtesRequest", must_first, true, true, nullptr, nullptr},
      {"L1", "every filter", {l1_first},
       [](RunContext& r) {
         CONSULTARCTASCTES(r, kCuit, kEnv, false, "Receptor", "30222222223", "Aceptada",
                           "Emision", "20240101", "20240531");
       },
       0, "consultarCtasCtesRequest", must_first, true, true, nullptr, nullptr},
      {"L1", "every filter, page 2",
       {Page("v2/consultarCtasCtes.ok.xml", 1, true), Page("v2/consultarCtasCtes.ok.xml", 2, false)},
       [](RunContext& r) {
         CONSULTARCTASCTES(r, kCuit, kEnv, false, "Receptor", "30222222223", "Aceptada",
                           "Emision", "20240101", "20240531");
       },
       1, "consultarCtasCtesRequest", Must::kCurrent, false, true, kNroPagina, nullptr},
      {"L1", "role only, page 3",
       {Page("v2/consultarCtasCtes.ok.xml", 1, true), Page("v2/consultarCtasCtes.ok.xml", 2, true),
        Page("v2/consultarCtasCtes.ok.xml", 3, false)},
       [](RunContext& r) { CONSULTARCTASCTES(r, kCuit, kEnv, false, "Emisor", "", "", "", "", ""); },
       2, "consultarCtasCtesRequest", Must::kCurrent, false, true, kNroPagina, nullptr},
      {"L2", "role only", {l2_first},
       [](RunContext& r) { CONSULTARCBTES(r, kCuit, kEnv, false, "Receptor", "", "", "", "", ""); },
       0, "consultarComprobantesRequest", must_first, true, true, nullptr, nullptr},
      {"L2", "every filter", {l2_first},
       [](RunContext& r) {
         CONSULTARCBTES(r, kCuit, kEnv, false, "Receptor", "30222222223", "201", "Aceptado",
                        "Emision", "20240101");
       },
       0, "consultarComprobantesRequest", must_first, true, true, nullptr, nullptr},
      {"L2", "every filter, page 2",
       {Page("v2/consultarComprobantes.ok.xml", 1, true),
        Page("v2/consultarComprobantes.ok.xml", 2, false)},
       [](RunContext& r) {
         CONSULTARCBTES(r, kCuit, kEnv, false, "Receptor", "30222222223", "201", "Aceptado",
                        "Emision", "20240101");
       },
       1, "consultarComprobantesRequest", Must::kCurrent, false, true, kNroPagina, nullptr},
      {"L2", "role only, page 3",
       {Page("v2/consultarComprobantes.ok.xml", 1, true),
        Page("v2/consultarComprobantes.ok.xml", 2, true),
        Page("v2/consultarComprobantes.ok.xml", 3, false)},
       [](RunContext& r) { CONSULTARCBTES(r, kCuit, kEnv, false, "Emisor", "", "", "", "", ""); },
       2, "consultarComprobantesRequest", Must::kCurrent, false, true, kNroPagina, nullptr},
      {"CC", "invoice", {Sample("consultarCtaCte.ok.xml")},
       [](RunContext& r) { CONSULTARCUENTA(r, kCuit, kEnv, false, "30222222223", "201", "5", "1198"); },
       0, "consultarCtaCteRequest", must_first, true, true, nullptr, nullptr},
  };
  cases.insert(cases.end(), lists.begin(), lists.end());
  return cases;
}

// A write run with its item file in the input folder; `values` are
// positions 9 onward.
std::function<void(RunContext&)> Write(const char* code, std::vector<std::string> values,
                                       std::string item_name = "", std::string item_text = "") {
  return [=](RunContext& r) {
    if (!item_name.empty()) r.os.files.Write(r.settings.CPATHIN + item_name, item_text, false);
    RunWrite(r, QueryCommon{kCuit, kEnv, false}, *FindWriteOperation(code), values);
  };
}

std::string WriteAnswer(const char* operation) {
  return testing::Answer(std::string("<ns2:") + operation +
                         "Response xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
                         "<operacionFECredReturn><resultado>A</resultado><idCtaCte><codCtaCte>1"
                         "</codCtaCte></idCtaCte></operacionFECredReturn></ns2:" + operation +
                         "Response>");
}

// The writes: every request of AF, RF, RN and CT (and OT with the current
// contract), the largest AF carrying every array and every optional element
// the setting allows.
std::vector<RequestCase> WriteCases(Must must, bool current) {
  const std::vector<std::string> invoice = {"30222222223", "201", "5", "1175"};
  const auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.resize(4);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::string header = "H,30222222223,201,5,1175,\r\n";
  const std::string every_item = header +
      "N,S,30222222223,203,5,12\r\nN,N,30222222223,202,5,3\r\n"
      "F,1,Transferencia\r\nF,2,Cheque\r\n"
      "R,6,1500.00,3,Ganancias RG 830\r\nR,7,10,1.5\r\n"
      "A,1,-15.50\r\nA,2,20\r\n";
  std::vector<std::string> largest =
      with(invoice, {"", "98484.50", "PES", "1", "PAR", "1000", "1599.99", "0.01"});
  if (current) {
    largest.push_back("S");
    largest.push_back("0110599520000012345678");
  } else {
    largest.push_back("");
    largest.push_back("");
  }
  largest.push_back("items.csv");
  const char* kInformaCbu = "Element 'informaCBU': This element is not expected.";
  std::vector<RequestCase> cases = {
      {"AF", "invoice, required values only", {WriteAnswer("aceptarFECred")},
       Write("AF", with(invoice, {"", "1000", "PES", "1"})), 0, "aceptarFECredRequest", must,
       true, true, nullptr, nullptr, true},
      {"AF", "account code, required values only", {WriteAnswer("aceptarFECred")},
       Write("AF", {"", "", "", "", "7340112", "5", "DOL", "1015.5"}), 0, "aceptarFECredRequest",
       must, true, true, nullptr, nullptr, true},
      {"AF", current ? "every array and optional element, informaCBU and CBU"
                     : "every array and optional element of the first contract",
       {WriteAnswer("aceptarFECred")}, Write("AF", largest, "items.csv", every_item), 0,
       "aceptarFECredRequest", must, !current, true, current ? kInformaCbu : nullptr, nullptr,
       true},
      {"RF", "invoice, two motives", {WriteAnswer("rechazarFECred")},
       Write("RF", invoice, "fecred_rf.csv", header + "M,1,Precio,No pactado\r\nM,2,Otro,Vencida\r\n"),
       0, "rechazarFECredRequest", must, true, true, nullptr, nullptr, true},
      {"RF", "account code", {WriteAnswer("rechazarFECred")},
       Write("RF", {"", "", "", "", "7340112"}, "fecred_rf.csv", "H,,,,,7340112\r\nM,1,abc,def\r\n"),
       0, "rechazarFECredRequest", must, true, true, nullptr, nullptr, true},
      {"RN", "note", {WriteAnswer("rechazarNotaDC")},
       Write("RN", {"30222222223", "203", "5", "12"}, "fecred_rn.csv",
             "H,30222222223,203,5,12\r\nM,1,Precio,No pactado\r\n"),
       0, "rechazarNotaDCRequest", must, true, true, nullptr, nullptr, true},
      {"CT", "invoice, two forms of payment", {WriteAnswer("informarCancelacionTotalFECred")},
       Write("CT", with(invoice, {"", "98484.50"}), "fecred_ct.csv",
             header + "F,1,Transferencia\r\nF,2,Cheque\r\n"),
       0, "informarCancelacionTotalFECredRequest", must, true, true, nullptr, nullptr, true},
  };
  if (current) {
    cases.push_back({"OT", "invoice, ADC", {WriteAnswer("modificarOpcionTransferencia")},
                     Write("OT", with(invoice, {"", "ADC"})), 0,
                     "modificarOpcionTransferenciaRequest", must, false, true,
                     "modificarOpcionTransferenciaRequest': No matching global declaration",
                     nullptr, true});
    cases.push_back({"OT", "account code, SCA", {WriteAnswer("modificarOpcionTransferencia")},
                     Write("OT", {"", "", "", "", "7340112", "SCA"}), 0,
                     "modificarOpcionTransferenciaRequest", must, false, true,
                     "modificarOpcionTransferenciaRequest': No matching global declaration",
                     nullptr, true});
  }
  return cases;
}

TEST_F(RequestContractTest, FirstContractSetting) {
  const char* kNoCuentasComitente =
      "consultarCuentasComitenteRequest': No matching global declaration available";
  const char* kBareAccountV1 =
      "Element 'cuentaDepositante': This element is not expected. Expected is ( ctaComitente ).";
  const char* kBareAccountV2 =
      "Element 'cuentaDepositante': This element is not expected. Expected is ( ctaAgente ).";
  const char* kFechaFilter = "Element 'fecha': This element is not expected.";

  std::vector<RequestCase> cases = CommonCases(Must::kFirst, Sample("consultarCtasCtes.ok.xml"),
                                               Sample("consultarComprobantes.ok.xml"));
  const std::vector<RequestCase> own = {
      {"CO", "no argument", {Sample("consultarCuentasComitente.ok.xml")},
       [](RunContext& r) { CONSULTARCOMITENTE(r, kCuit, kEnv, false); }, 0,
       "consultarCuentasComitenteRequest", Must::kFirst, true, false, nullptr,
       kNoCuentasComitente},
      // Known not to validate: the depositary account and sub-account travel
      // bare, where the first contract wants them inside ctaComitente and the
      // current one wants ctaAgente. The setting v2 sends ctaAgente.
      {"I", "invoice and account", {Sample("informarFacturaAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         INFORMARAGENTEDEPOSITO(r, kCuit, kEnv, false, "30222222223", "201", "5", "1231", "1500",
                                "2100234");
       },
       0, "informarFacturaAgtDptoCltvRequest", Must::kFirst, false, false, kBareAccountV1,
       kBareAccountV2},
      {"CF", "no filter", {Sample("consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "", "", "", "", "", "", "");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kFirst, true, true, nullptr, nullptr},
      {"CF", "invoice filter", {Sample("consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "30222222223", "201", "5", "1175", "", "",
                               "");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kFirst, true, true, nullptr, nullptr},
      // Known not to validate: the date filter travels as `fecha`, where both
      // contracts want `filtroFecha`. The setting v2 sends filtroFecha.
      {"CF", "date filter", {Sample("consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "", "", "", "", "InfoAgDptoCltv",
                               "20240101", "20240531");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kFirst, false, false, kFechaFilter,
       kFechaFilter},
      {"CF", "invoice and date filters", {Sample("consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "30222222223", "201", "5", "1175",
                               "InfoAgDptoCltv", "", "");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kFirst, false, false, kFechaFilter,
       kFechaFilter},
  };
  cases.insert(cases.end(), own.begin(), own.end());
  for (RequestCase& c : WriteCases(Must::kFirst, false)) cases.push_back(std::move(c));

  std::ostringstream table;
  table << TableHead();
  for (const RequestCase& c : cases) Check("v1", c, table);
  std::cout << table.str();
}

TEST_F(RequestContractTest, CurrentContractSetting) {
  const char* kNoCuentasEnAgente =
      "consultarCuentasEnAgtDptoCltvRequest': No matching global declaration available";
  const char* kAgentAccountV1 =
      "Element 'ctaAgente': This element is not expected. Expected is ( ctaComitente ).";

  std::vector<RequestCase> cases =
      CommonCases(Must::kCurrent, Sample("v2/consultarCtasCtes.ok.xml"),
                  Sample("v2/consultarComprobantes.ok.xml"));
  const std::vector<RequestCase> own = {
      {"CO", "no argument", {Sample("v2/consultarCuentasEnAgtDptoCltv.ok.xml")},
       [](RunContext& r) { CONSULTARCOMITENTE(r, kCuit, kEnv, false); }, 0,
       "consultarCuentasEnAgtDptoCltvRequest", Must::kCurrent, false, true, kNoCuentasEnAgente,
       nullptr},
      // The agent's CUIT and the account as CO lists them.
      {"I", "invoice and agent account", {Sample("informarFacturaAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         INFORMARAGENTEDEPOSITO(r, kCuit, kEnv, false, "30222222223", "201", "5", "1231",
                                "30555555551", "1045-220781");
       },
       0, "informarFacturaAgtDptoCltvRequest", Must::kCurrent, false, true, kAgentAccountV1,
       nullptr},
      {"CF", "no filter", {Sample("v2/consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "", "", "", "", "", "", "");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kCurrent, true, true, nullptr, nullptr},
      {"CF", "invoice filter", {Sample("v2/consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "30222222223", "201", "5", "1175", "", "",
                               "");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kCurrent, true, true, nullptr, nullptr},
      {"CF", "date filter", {Sample("v2/consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "", "", "", "", "InfoAgDptoCltv",
                               "20240101", "20240531");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kCurrent, true, true, nullptr, nullptr},
      {"CF", "invoice and date filters", {Sample("v2/consultarFacturasAgtDptoCltv.ok.xml")},
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, kEnv, false, "30222222223", "201", "5", "1175",
                               "InfoAgDptoCltv", "", "");
       },
       0, "consultarFacturasAgtDptoCltvRequest", Must::kCurrent, true, true, nullptr, nullptr},
  };
  cases.insert(cases.end(), own.begin(), own.end());
  for (RequestCase& c : WriteCases(Must::kCurrent, true)) cases.push_back(std::move(c));

  std::ostringstream table;
  table << TableHead();
  for (const RequestCase& c : cases) Check("v2", c, table);
  std::cout << table.str();
}

// The read-only operations HC, HF, RM, OR and ST: every request, in both
// settings, valid against both contracts (they did not change between them)
// and sent with the SOAPAction the WSDL binds to its operation, whatever the
// setting. ST's dummy operation has no input: its Body is empty.
TEST_F(RequestContractTest, ReadOnlyOperationsInBothSettings) {
  struct Case {
    const char* code;
    const char* variant;
    std::function<void(RunContext&)> query;
    const char* element;  // "" for dummy
    const char* operation;
  };
  const std::vector<std::string> invoice = {"30222222223", "201", "5", "1198", ""};
  const std::vector<std::string> code = {"", "", "", "", "1500047"};
  const std::vector<Case> cases = {
      {"HC", "invoice",
       [&](RunContext& r) { CONSULTARHISTORIALCTACTE(r, kCuit, kEnv, false, invoice); },
       "consultarHistorialEstadosCtaCteRequest", "consultarHistorialEstadosCtaCte"},
      {"HC", "account code",
       [&](RunContext& r) { CONSULTARHISTORIALCTACTE(r, kCuit, kEnv, false, code); },
       "consultarHistorialEstadosCtaCteRequest", "consultarHistorialEstadosCtaCte"},
      {"HF", "voucher",
       [&](RunContext& r) { CONSULTARHISTORIALCBTE(r, kCuit, kEnv, false, invoice); },
       "consultarHistorialEstadosComprobanteRequest", "consultarHistorialEstadosComprobante"},
      {"RM", "voucher", [&](RunContext& r) { OBTENERREMITOS(r, kCuit, kEnv, false, invoice); },
       "obtenerRemitosRequest", "obtenerRemitos"},
      {"OR", "consulted CUIT",
       [](RunContext& r) { CONSULTAROBLIGADO(r, kCuit, kEnv, false, {"30222222223"}); },
       "consultarObligadoRecepcionRequest", "consultarObligadoRecepcion"},
      {"ST", "dummy", [](RunContext& r) { CONSULTARESTADO(r, kCuit, kEnv, false, {}); }, "",
       "dummy"},
  };
  std::ostringstream table;
  table << "| transaction | request | setting | operation | valid v1 WSDL | valid v2 WSDL | "
           "SOAPAction of the WSDL |\n|---|---|---|---|---|---|---|\n";
  for (const char* setting : {"v1", "v2"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(setting) + " " + c.code + " (" + c.variant + ")");
      settings.install.WSFECRED_CONTRACT = setting;
      fake.system.posts.clear();
      fake.system.http_responses.clear();
      c.query(run);
      ASSERT_EQ(fake.system.posts.size(), 1u);
      const std::string envelope = Cp1252ToUtf8(fake.system.posts[0].body);
      const std::string action = SoapAction(fake.system.posts[0]);
      const RequestCheck first = FirstContract().Check(envelope);
      const RequestCheck current = CurrentContract().Check(envelope);
      ASSERT_TRUE(first.well_formed) << envelope;
      bool valid_first = first.valid;
      bool valid_current = current.valid;
      bool wsdl_action = false;
      if (std::string(c.element).empty()) {
        // No element in the Body; the action is the one both WSDLs bind to
        // the operation.
        EXPECT_EQ(first.request_element, "") << envelope;
        valid_first = valid_current = first.request_element.empty();
        wsdl_action = action == kNamespace + c.operation;
      } else {
        EXPECT_EQ(first.request_element, c.element);
        EXPECT_TRUE(first.valid) << Messages(first) << envelope;
        EXPECT_TRUE(current.valid) << Messages(current) << envelope;
        for (const WsdlContract* wsdl : {&FirstContract(), &CurrentContract()}) {
          const std::optional<Operation> operation = wsdl->OperationOf(c.element);
          ASSERT_TRUE(operation.has_value());
          EXPECT_EQ(operation->name, c.operation);
          EXPECT_EQ(action, operation->soap_action);
        }
        wsdl_action = action == FirstContract().OperationOf(c.element)->soap_action;
      }
      EXPECT_TRUE(wsdl_action) << action;
      table << "| " << c.code << " | " << c.variant << " | " << setting << " | " << c.operation
            << " | " << YesNo(valid_first) << " | " << YesNo(valid_current) << " | "
            << YesNo(wsdl_action) << " |\n";
    }
  }
  std::cout << table.str();
}

// Both WSDLs bind dummy to the namespace and the operation name, the action
// ST sends.
TEST(DummyBinding, BothContractsBindTheActionStSends) {
  for (const char* file : {"/wsfecred-v1.wsdl", "/wsfecred-v2.wsdl"}) {
    std::ifstream in(std::string(VEZORAD_CONTRACTS_DIR) + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("soapAction=\"" + kNamespace + "dummy\""), std::string::npos)
        << file;
  }
}

}  // namespace
}  // namespace vezorad
