// SPDX-License-Identifier: Apache-2.0
// The contract setting: what each transaction sends and writes with
// WSFECRED_CONTRACT v2 (the current contract), beside what it sends with v1.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::kNs;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

// These are the result files of CO and CF, read through OutPath in the output folder.
const char kAgentAccounts[] = "tamugfc_tabla_cuentascomitente.csv";
const char kReportedInvoices[] = "tamugfc_listadoinformados.csv";
// These are expected error-file contents: one for an answer with neither the list nor an
// observation, one for the service's no-results observation. Each is written byte for byte as the
// error file holds it, ending in CR LF.
const char kUnexpected[] = "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n";
const char kNoResults[] =
    "32767 - La b\xFAsqueda no ha arrojado resultados con los filtros indicados\r\n";

// One transaction run with fixed values.
struct Transaction {
  // `code` is matched, position by position, against the codes in the case tables below.
  const char* code;
  std::function<void(RunContext&)> run;
  // The answers are queued in order, one per post the transaction makes; T posts four times.
  std::vector<std::string> answers;
};

// The order of this list must match the cases in SoapActionOfEveryTransaction, which asserts the
// count and each code by index.
std::vector<Transaction> EveryTransaction() {
  const char* cuit = "20111111112";
  return {
      {"M", [cuit](RunContext& r) { CONSULTARMONTO(r, cuit, "H", false, "30222222223", "20240521"); },
       {Sample("consultarMontoObligadoRecepcion.ok.xml")}},
      {"T", [cuit](RunContext& r) { CONSULTARTABLAS(r, cuit, "H", false); },
       {Sample("consultarTiposFormasCancelacion.ok.xml"), Sample("consultarTiposMotivosRechazo.ok.xml"),
        Sample("consultarTiposAjustesOperacion.ok.xml"), Sample("consultarTiposRetenciones.ok.xml")}},
      {"L1",
       [cuit](RunContext& r) {
         // L1 is called with role, counterpart, state, date type and a date range, so its body
         // holds every optional element.
         CONSULTARCTASCTES(r, cuit, "H", false, "Emisor", "30222222223", "Aceptada", "E",
                           "20240101", "20240630");
       },
       {Sample("v2/consultarCtasCtes.ok.xml")}},
      {"L2",
       [cuit](RunContext& r) {
         CONSULTARCBTES(r, cuit, "H", false, "Receptor", "30222222223", "201", "Aceptado", "E",
                        "20240101");
       },
       {Sample("v2/consultarComprobantes.ok.xml")}},
      {"CC",
       [cuit](RunContext& r) { CONSULTARCUENTA(r, cuit, "H", false, "30222222223", "201", "5", "1198"); },
       {Sample("v2/consultarCtaCte.ok.xml")}},
      {"CO", [cuit](RunContext& r) { CONSULTARCOMITENTE(r, cuit, "H", false); },
       {Sample("v2/consultarCuentasEnAgtDptoCltv.ok.xml")}},
      {"I",
       [cuit](RunContext& r) {
         INFORMARAGENTEDEPOSITO(r, cuit, "H", false, "30222222223", "201", "5", "1175",
                                "30555555551", "1045-220781");
       },
       {Sample("informarFacturaAgtDptoCltv.ok.xml")}},
      {"CF",
       [cuit](RunContext& r) {
         // CF gets an invoice identity and a date filter of type R with both ends of the range.
         CONSULTARFACTURASINFO(r, cuit, "H", false, "30222222223", "201", "5", "1175", "R",
                               "20240101", "20240630");
       },
       {Sample("v2/consultarFacturasAgtDptoCltv.ok.xml")}},
  };
}

class ContractSettingTest : public QueryTest {
 protected:
  // Runs `t` from a clean start with the setting `contract`; its posts.
  std::vector<platform::RecordedPost> Posts(const Transaction& t, const std::string& contract) {
    // The contract is set on the installed settings before the run, so the transaction reads it.
    // Posts and queued responses are cleared so that one case's posts and answers never reach the
    // next.
    settings.install.WSFECRED_CONTRACT = contract;
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    Answers(t.answers);
    t.run(run);
    // The posts recorded during this one run are returned, in the order they were made.
    return fake.system.posts;
  }

  static std::string Action(const platform::RecordedPost& post) {
    for (const auto& header : post.headers) {
      if (header.name == "SOAPAction") return header.value;
    }
    return "<none>";
  }
};

TEST_F(ContractSettingTest, SoapActionOfEveryTransaction) {
  struct Case {
    const char* code;
    std::vector<std::string> v1;  // the action of each post, after the namespace
    // These are the actions under v2. In v1 each action ends in "Request"; in v2 it does not, and
    // CO's v2 operation has a different name altogether.
    std::vector<std::string> v2;
  } cases[] = {
      {"M", {"consultarMontoObligadoRecepcionRequest"}, {"consultarMontoObligadoRecepcion"}},
      {"T",
       {"consultarTiposFormasCancelacionRequest", "consultarTiposMotivosRechazoRequest",
        "consultarTiposAjustesOperacionRequest", "consultarTiposRetencionesRequest"},
       {"consultarTiposFormasCancelacion", "consultarTiposMotivosRechazo",
        "consultarTiposAjustesOperacion", "consultarTiposRetenciones"}},
      {"L1", {"consultarCtasCtesRequest"}, {"consultarCtasCtes"}},
      {"L2", {"consultarComprobantesRequest"}, {"consultarComprobantes"}},
      {"CC", {"consultarCtaCteRequest"}, {"consultarCtaCte"}},
      {"CO", {"consultarCuentasComitenteRequest"}, {"consultarCuentasEnAgtDptoCltv"}},
      {"I", {"informarFacturaAgtDptoCltvRequest"}, {"informarFacturaAgtDptoCltv"}},
      {"CF", {"consultarFacturasAgtDptoCltvRequest"}, {"consultarFacturasAgtDptoCltv"}},
  };
  const std::vector<Transaction> transactions = EveryTransaction();
  // The count and each code are asserted so that a reordered EveryTransaction fails here, rather
  // than comparing one transaction with another's actions.
  ASSERT_EQ(transactions.size(), std::size(cases));
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_STREQ(transactions[i].code, c.code);
    // Both upper and lower case of each setting are tried, so the setting must be read without
    // regard to case.
    for (const char* contract : {"v1", "V1", "v2", "V2"}) {
      SCOPED_TRACE(std::string(c.code) + " " + contract);
      // Only the digit decides which list of actions is expected: "v2" and "V2" select the current
      // contract.
      const bool current = contract[1] == '2';
      const std::vector<platform::RecordedPost> posts = Posts(transactions[i], contract);
      const std::vector<std::string>& expected = current ? c.v2 : c.v1;
      // The post count is asserted before the loop, so `expected[p]` never goes past the end.
      ASSERT_EQ(posts.size(), expected.size());
      for (std::size_t p = 0; p < posts.size(); ++p) {
        EXPECT_EQ(Action(posts[p]), kNs + expected[p]);
      }
    }
  }
}

TEST_F(ContractSettingTest, MTL1L2AndCCSendTheSameRequestsInBothSettings) {
  for (const Transaction& t : EveryTransaction()) {
    const std::string code = t.code;
    if (code == "CO" || code == "I" || code == "CF") continue;
    SCOPED_TRACE(code);
    const std::vector<platform::RecordedPost> first = Posts(t, "v1");
    const std::vector<platform::RecordedPost> current = Posts(t, "v2");
    ASSERT_EQ(first.size(), current.size());
    // A transaction that posted nothing would make the loop pass without comparing anything.
    ASSERT_FALSE(first.empty());
    for (std::size_t p = 0; p < first.size(); ++p) {
      // Only body and URL are compared; the SOAPAction differs between the settings, as the first
      // test shows.
      EXPECT_EQ(current[p].body, first[p].body);
      EXPECT_EQ(current[p].url, first[p].url);
    }
  }
}

// ---------------------------------------------------------------- CO

TEST_F(ContractSettingTest, AccountsAtTheAgent) {
  settings.install.WSFECRED_CONTRACT = "v2";
  // A complete account, placed after a partial one in the second case, shows that a short record
  // does not shift the next record's columns.
  const std::string account =
      "<cuentaEnAgente><cuitAgente>30555555551</cuitAgente><razonSocialAgente>AGENTE SA"
      "</razonSocialAgente><idCuenta>77</idCuenta><denominacion>PRINCIPAL</denominacion>"
      "</cuentaEnAgente>";
  // `file` and `error_file` are the whole expected contents, "<absent>" meaning no file; `boxes`
  // are the dialog texts as Boxes() returns them. The v1 sample has a different list element, so
  // under v2 it is neither the list nor an observation and is reported as unexpected.
  struct Case {
    const char* label;
    std::string answer;
    std::string file;
    std::string error_file;
    std::vector<std::string> boxes;
  } cases[] = {
      {"sample accounts", Sample("v2/consultarCuentasEnAgtDptoCltv.ok.xml"),
       "30555555551,1045-220781,AGENTE DE DEPOSITO EJEMPLO SA,"
       "INSUMOS DEL LITORAL SA - CUENTA PRINCIPAL\r\n"
       "30555555551,1045-220782,AGENTE DE DEPOSITO EJEMPLO SA,"
       "INSUMOS DEL LITORAL SA - CUENTA DOLARES\r\n",
       "<absent>", {}},
      {"optional elements left out leave their columns empty",
       Answer("<r><arrayCuentasEnAgente><cuentaEnAgente><cuitAgente>30555555551</cuitAgente>"
              "<idCuenta>1045-1</idCuenta></cuentaEnAgente>" + account +
              "</arrayCuentasEnAgente></r>"),
       "30555555551,1045-1,,\r\n30555555551,77,AGENTE SA,PRINCIPAL\r\n", "<absent>", {}},
      {"values as the reader delivers them: entities resolved, blanks around dropped",
       Answer("<r><arrayCuentasEnAgente><cuentaEnAgente><cuitAgente>30555555551</cuitAgente>"
              "<razonSocialAgente> A &amp; B, SA </razonSocialAgente><idCuenta>9</idCuenta>"
              "</cuentaEnAgente></arrayCuentasEnAgente></r>"),
       "30555555551,9,A & B, SA,\r\n", "<absent>", {}},
      {"list without accounts",
       Answer("<r><arrayCuentasEnAgente/></r>"), "<absent>", "<absent>", {}},
      {"observation (singular marker)",
       Answer("<r><arrayObservacion><codigoDescripcion><codigo>32767</codigo><descripcion>La "
              "b\xFAsqueda no ha arrojado resultados con los filtros indicados</descripcion>"
              "</codigoDescripcion></arrayObservacion></r>"),
       "<absent>", kNoResults,
       {"plain|VEZORAD 1.2|32767\r\nLa b\xFAsqueda no ha arrojado resultados con los filtros "
        "indicados"}},
      {"the first contract's list is unexpected here", Sample("consultarCuentasComitente.ok.xml"),
       "<absent>", kUnexpected, {"plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA"}},
      {"service errors",
       Answer("<r><arrayErrores><codigoDescripcion><codigo>600</codigo><descripcion>No "
              "autorizado</descripcion></codigoDescripcion></arrayErrores></r>"),
       "<absent>", "600 - No autorizado\r\n", {"plain|VEZORAD 1.2|ERROR : 600\r\nNo autorizado"}},
  };
  // Each case starts with no posts, no boxes, no error file and a stale "old" line in the result
  // file. An expected "<absent>" therefore shows that the old file was deleted and nothing new was
  // written, even for an empty list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.system.posts.clear();
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.files[OutPath(kAgentAccounts)] = "old\r\n";
    Answers({c.answer});
    // `ok` is expected false in every case, a successful list included.
    EXPECT_FALSE(CONSULTARCOMITENTE(run, "20111111112", "H", false).ok);
    // The v2 request body is empty, and its element name still ends in "Request" even though the
    // v2 SOAPAction does not.
    EXPECT_EQ(PostedBodies(),
              std::vector<std::string>{Wrap("consultarCuentasEnAgtDptoCltvRequest", "")});
    EXPECT_EQ(File(OutPath(kAgentAccounts)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// ---------------------------------------------------------------- I

std::string ReportBody(const std::string& account_lines) {
  // The invoice identity 30222222223, 201, 5, 1175 is built with the same indentation and CR LF
  // endings the request uses, then the setting's account lines are appended.
  return "         <idCtaCte>\r\n"
         "            <idFactura>\r\n"
         "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
         "               <codTipoCmp>201</codTipoCmp>\r\n"
         "               <ptoVta>5</ptoVta>\r\n"
         "               <nroCmp>1175</nroCmp>\r\n"
         "            </idFactura>\r\n"
         "         </idCtaCte>\r\n" +
         account_lines;
}

// Under v2, agent and account go into ctaAgente as cuitAgente and idCuenta. Both elements are sent
// even when empty, and <, & and > are escaped. Under v1 the same two arguments fill
// cuentaDepositante and subcuentaComitente.
TEST_F(ContractSettingTest, ReportToTheAgentSendsTheAccountAtTheAgent) {
  struct Case {
    const char* contract;
    std::string agent;
    std::string account;
    std::string body;
  } cases[] = {
      {"v2", "30555555551", "1045-220781",
       ReportBody("         <ctaAgente>\r\n"
                  "            <cuitAgente>30555555551</cuitAgente>\r\n"
                  "            <idCuenta>1045-220781</idCuenta>\r\n"
                  "         </ctaAgente>\r\n")},
      {"v2", "", "",
       ReportBody("         <ctaAgente>\r\n"
                  "            <cuitAgente></cuitAgente>\r\n"
                  "            <idCuenta></idCuenta>\r\n"
                  "         </ctaAgente>\r\n")},
      {"v2", "3055", "A<&>B",
       ReportBody("         <ctaAgente>\r\n"
                  "            <cuitAgente>3055</cuitAgente>\r\n"
                  "            <idCuenta>A&lt;&amp;&gt;B</idCuenta>\r\n"
                  "         </ctaAgente>\r\n")},
      {"v1", "1045", "220781",
       ReportBody("         <cuentaDepositante>1045</cuentaDepositante>\r\n"
                  "         <subcuentaComitente>220781</subcuentaComitente>\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contract) + " [" + c.agent + "] [" + c.account + "]");
    settings.install.WSFECRED_CONTRACT = c.contract;
    fake.system.posts.clear();
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILESALIDA);
    // Every case gets the same sample answer, so the flags, the output line and the box must not
    // depend on the setting.
    Answers({Sample("informarFacturaAgtDptoCltv.ok.xml")});
    const FlagList flags = INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "30222222223",
                                                  "201", "5", "1175", c.agent, c.account);
    EXPECT_TRUE(flags.ok);
    EXPECT_EQ(flags.extra, std::vector<std::string>{"A"});
    EXPECT_EQ(PostedBodies(),
              std::vector<std::string>{Wrap("informarFacturaAgtDptoCltvRequest", c.body)});
    // The output line is the invoice identity, result A, observation code 0 and its text.
    EXPECT_EQ(File(settings.CFILESALIDA), "30222222223,201,5,1175,A,0,SIN OBSERVACIONES\r\n");
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A"});
  }
}

// ---------------------------------------------------------------- CF

const std::string kInvoiceFilter =
    "         <idCtaCte>\r\n"
    "            <idFactura>\r\n"
    "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
    "               <codTipoCmp>201</codTipoCmp>\r\n"
    "               <ptoVta>5</ptoVta>\r\n"
    "               <nroCmp>1175</nroCmp>\r\n"
    "            </idFactura>\r\n"
    "         </idCtaCte>\r\n";

// `element` is "filtroFecha" under v2 and "fecha" under v1. The dates are passed already in the
// ISO form the request carries.
std::string DateFilter(const std::string& element, const std::string& from,
                       const std::string& to) {
  return "         <" + element + ">\r\n"
         "            <tipo>R</tipo>\r\n"
         "            <desde>" + from + "</desde>\r\n"
         "            <hasta>" + to + "</hasta>\r\n"
         "         </" + element + ">\r\n";
}

// The invoice filter is sent when the four invoice positions are given. The date filter is sent
// only with a date type; an empty start becomes 1990-01-01 and an empty end 2199-12-31. So "R",
// "20240101", "" sends 2024-01-01 to 2199-12-31.
TEST_F(ContractSettingTest, ReportedInvoicesRequests) {
  struct Case {
    const char* contract;
    const char* label;
    std::vector<std::string> positions;  // 9 to 15
    std::string body;
  } cases[] = {
      {"v2", "no filter", {"", "", "", "", "", "", ""}, ""},
      {"v2", "invoice filter", {"30222222223", "201", "5", "1175", "", "", ""}, kInvoiceFilter},
      {"v2", "date filter", {"", "", "", "", "R", "20240101", "20240630"},
       DateFilter("filtroFecha", "2024-01-01", "2024-06-30")},
      {"v2", "date filter, default range", {"", "", "", "", "R", "", ""},
       DateFilter("filtroFecha", "1990-01-01", "2199-12-31")},
      {"v2", "both filters", {"30222222223", "201", "5", "1175", "R", "20240101", ""},
       kInvoiceFilter + DateFilter("filtroFecha", "2024-01-01", "2199-12-31")},
      {"v1", "both filters", {"30222222223", "201", "5", "1175", "R", "20240101", ""},
       kInvoiceFilter + DateFilter("fecha", "2024-01-01", "2199-12-31")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contract) + " " + c.label);
    settings.install.WSFECRED_CONTRACT = c.contract;
    fake.system.posts.clear();
    Answers({Sample("v2/consultarFacturasAgtDptoCltv.ok.xml")});
    const auto& p = c.positions;
    // `p[0]` to `p[6]` are positions 9 to 15, passed in order.
    CONSULTARFACTURASINFO(run, "20111111112", "H", false, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    EXPECT_EQ(PostedBodies(),
              std::vector<std::string>{Wrap("consultarFacturasAgtDptoCltvRequest", c.body)});
  }
}

TEST_F(ContractSettingTest, ReportedInvoicesLines) {
  settings.install.WSFECRED_CONTRACT = "v2";
  // An invoice with none of its elements still writes 16 empty columns (15 commas). The v1 sample
  // read under v2 fills only the columns whose paths exist in both contracts.
  struct Case {
    const char* label;
    std::string answer;
    std::string file;
    std::string error_file;
  } cases[] = {
      {"sample: every column, and optional ones left empty",
       Sample("v2/consultarFacturasAgtDptoCltv.ok.xml"),
       "30222222223,201,5,1175,2024-04-15,30555555551,AGENTE DE DEPOSITO EJEMPLO SA,"
       "1045-220781,INSUMOS DEL LITORAL SA - CUENTA PRINCIPAL,S,2024-04-15,2024-04-16,S,,"
       "CV-2024-000123456,2850590940090418135201\r\n"
       "30222222223,201,5,1142,2024-03-20,30555555551,AGENTE DE DEPOSITO EJEMPLO SA,"
       "1045-220781,,S,2024-03-20,2024-03-21,N,Cuenta comitente inhabilitada,,\r\n"
       "30222222223,201,5,1160,2024-05-06,30555555551,AGENTE DE DEPOSITO EJEMPLO SA,"
       "1045-220781,,N,,,,,,\r\n",
       "<absent>"},
      {"an invoice with nothing of its report",
       Answer("<r><arrayFacturasAgtDptoCltv><facturaInformada/></arrayFacturasAgtDptoCltv></r>"),
       ",,,,,,,,,,,,,,,\r\n", "<absent>"},
      {"list without invoices", Answer("<r><arrayFacturasAgtDptoCltv/></r>"), "<absent>",
       "<absent>"},
      {"observation", Sample("consultarCtasCtes.observacion.xml"), "<absent>", kNoResults},
      {"the first contract's invoices give what they share by name",
       Sample("consultarFacturasAgtDptoCltv.ok.xml"),
       "30222222223,201,5,1175,2024-04-15,,,,INSUMOS DEL LITORAL SA - CUENTA PRINCIPAL,S,,"
       "2024-04-16,S,,,\r\n"
       "30222222223,201,5,1142,2024-03-20,,,,,S,,2024-03-21,N,,,\r\n"
       "30222222223,201,5,1160,2024-05-06,,,,,N,,,,,,\r\n",
       "<absent>"},
      {"neither list nor observation", Answer("<r/>"), "<absent>", kUnexpected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Silent mode keeps every box away, even for an observation or an unexpected answer, while the
    // error file still receives the text.
    settings.LSILENCIOSO = true;
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.files[OutPath(kReportedInvoices)] = "old\r\n";
    Answers({c.answer});
    EXPECT_FALSE(
        CONSULTARFACTURASINFO(run, "20111111112", "H", false, "", "", "", "", "", "", "").ok);
    EXPECT_EQ(File(OutPath(kReportedInvoices)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_TRUE(Boxes().empty());
  }
}

// ---------------------------------------------------------------- L1, L2, CC

TEST_F(ContractSettingTest, TheAgentsCbuInsideAnAccountsInvoiceFillsThePaymentCbu) {
  // The answer is one account with one invoice. In the expected file the account line starts "1",
  // the invoice line "2" and a closing line "3".
  const std::string head = "<r><ctaCte><codCtaCte>9</codCtaCte><factura><nroCmp>1</nroCmp>";
  const std::string tail = "</factura></ctaCte></r>";
  struct Case {
    const char* label;
    std::string invoice_tail;
    std::string last_field;
  } cases[] = {
      {"first contract", "<CBUdePago>2850</CBUdePago>", "2850"},
      {"current contract",
       "<opcionTransferencia>ADC</opcionTransferencia><infoTransferencia><infoAgtDptoCltv>"
       "<fechaInfo>2024-04-15</fechaInfo><ctaAgente><cuitAgente>30555555551</cuitAgente>"
       "<idCuenta>7</idCuenta></ctaAgente><recibida>S</recibida><aceptada>S</aceptada>"
       "<idPagoAgtDptoCltv>P1</idPagoAgtDptoCltv><CBUAgtDptoCltv>2850</CBUAgtDptoCltv>"
       "</infoAgtDptoCltv></infoTransferencia>",
       "2850"},
      {"current contract, no CBU yet",
       "<infoTransferencia><infoAgtDptoCltv><fechaInfo>2024-04-15</fechaInfo><recibida>N"
       "</recibida></infoAgtDptoCltv></infoTransferencia>",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The setting is left as the fixture sets it, so only the answer decides which element fills
    // the column.
    Answers({Answer(head + c.invoice_tail + tail)});
    CONSULTARCUENTA(run, "20111111112", "H", false, "30222222223", "201", "5", "1");
    // The payment CBU is the last column of the invoice line. It comes from CBUdePago in the v1
    // answer and from CBUAgtDptoCltv inside infoTransferencia/infoAgtDptoCltv in the v2 answer;
    // without either it stays empty.
    EXPECT_EQ(File(OutPath("tamugfc_listadocuenta.csv")),
              "1,9,,\r\n2,,,,,1,,,,,,,,,,,,,,,,,,,,,,,," + c.last_field + "\r\n3,,,,\r\n");
  }
}

// The current contract's answers of the lists carry the same accounts,
// vouchers and account as the first contract's samples, with the current
// contract's extra elements (opcionTransferencia, the agent's report inside
// infoTransferencia, the paging tail): every file is the same, column for
// column, in either setting.
TEST_F(ContractSettingTest, CurrentAnswersOfTheListsWriteTheSameFiles) {
  struct Case {
    const char* code;
    const char* file;
    const char* first_sample;
    const char* current_sample;
    std::function<void(RunContext&)> query;
  } cases[] = {
      {"L1", "tamugfc_listadoctasctes.csv", "consultarCtasCtes.ok.xml",
       "v2/consultarCtasCtes.ok.xml",
       [](RunContext& r) { CONSULTARCTASCTES(r, "20111111112", "H", false, "Emisor", "", "", "", "", ""); }},
      {"L2", "tamugfc_listadocbtes.csv", "consultarComprobantes.ok.xml",
       "v2/consultarComprobantes.ok.xml",
       [](RunContext& r) { CONSULTARCBTES(r, "20111111112", "H", false, "Emisor", "", "", "", "", ""); }},
      {"CC", "tamugfc_listadocuenta.csv", "consultarCtaCte.ok.xml", "v2/consultarCtaCte.ok.xml",
       [](RunContext& r) { CONSULTARCUENTA(r, "20111111112", "H", false, "30222222223", "201", "5", "1198"); }},
  };
  // Under each setting the v1 sample runs first and the v2 sample second, and the second file is
  // compared with the first. So neither the setting nor v2's extra elements may change a single
  // column.
  for (const Case& c : cases) {
    for (const char* contract : {"v1", "v2"}) {
      SCOPED_TRACE(std::string(c.code) + " " + contract);
      settings.install.WSFECRED_CONTRACT = contract;
      Answers({Sample(c.first_sample)});
      c.query(run);
      const std::string first = File(OutPath(c.file));
      Answers({Sample(c.current_sample)});
      c.query(run);
      const std::string current = File(OutPath(c.file));
      // Without this check, two runs that both wrote nothing would compare equal and pass.
      EXPECT_NE(first, "<absent>");
      EXPECT_EQ(current, first);
      // The error file is never cleared inside the loop, so this proves that no run of any case
      // wrote to it.
      EXPECT_EQ(ErrorFile(), "<absent>");
    }
  }
}

// The reported flag is "S" whenever infoAgtDptoCltv is present, even with recibida N; the agent's
// CBU comes from CBUAgtDptoCltv. A transfer reported through infoSCA, or no infoTransferencia at
// all, leaves both columns empty, even when a CBUReceptor is given.
TEST_F(ContractSettingTest, TheAgentsReportInsideAVoucherFillsItsTwoColumns) {
  const std::string head =
      "<comprobante><cuitEmisor>30222222223</cuitEmisor><codCtaCte>1</codCtaCte>";
  struct Case {
    const char* label;
    std::string tail;
    std::string line;
  } cases[] = {
      {"reported, with the agent's CBU",
       "<opcionTransferencia>ADC</opcionTransferencia><infoTransferencia><infoAgtDptoCltv>"
       "<fechaInfo>2024-04-15</fechaInfo><ctaAgente><cuitAgente>30555555551</cuitAgente>"
       "<idCuenta>7</idCuenta><denominacion>X</denominacion></ctaAgente><recibida>S</recibida>"
       "<CBUAgtDptoCltv>2850</CBUAgtDptoCltv></infoAgtDptoCltv></infoTransferencia>",
       "S,2850"},
      {"reported, no CBU yet",
       "<infoTransferencia><infoAgtDptoCltv><fechaInfo>2024-04-15</fechaInfo><ctaAgente>"
       "<cuitAgente>30555555551</cuitAgente><idCuenta>7</idCuenta></ctaAgente><recibida>N"
       "</recibida></infoAgtDptoCltv></infoTransferencia>",
       "S,"},
      {"transferred by other means",
       "<infoTransferencia><infoSCA><fechaAceptacionFactura>2024-04-15</fechaAceptacionFactura>"
       "<informaCBUReceptor>S</informaCBUReceptor><CBUReceptor>0110</CBUReceptor></infoSCA>"
       "</infoTransferencia>",
       ","},
      {"no report", "<opcionTransferencia>SCA</opcionTransferencia>", ","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One voucher is wrapped in arrayComprobantes, so the file must hold exactly one line starting
    // "1".
    Answers({Answer("<r><arrayComprobantes>" + head + c.tail +
                    "</comprobante></arrayComprobantes></r>")});
    CONSULTARCBTES(run, "20111111112", "H", false, "Emisor", "", "", "", "", "");
    EXPECT_EQ(File(OutPath("tamugfc_listadocbtes.csv")),
              "1,30222222223,,,,,,,,,,,,,,,,,,,1,,,,," + c.line + ",filler\r\n");
  }
}

}  // namespace
}  // namespace vezorad
