// SPDX-License-Identifier: Apache-2.0
// The read-only lists HC, HF and RM: their requests, their result files and
// how an answer without the list is told.
#include <functional>

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Wrap;

using Query = std::function<FlagList(RunContext&, const std::vector<std::string>&)>;

// One list transaction: how to run it, the request element and WSDL operation expected, and the
// result file it writes.
struct ListQuery {
  const char* code;
  Query run;
  const char* request;  // request element
  const char* action;   // the WSDL's operation
  const char* file;
};

// HC identifies an account, so its request carries `<idCtaCte>`, and position 13 is accepted.
const ListQuery kHc{"HC",
                    [](RunContext& r, const std::vector<std::string>& p) {
                      return CONSULTARHISTORIALCTACTE(r, "20111111112", "H", false, p);
                    },
                    "consultarHistorialEstadosCtaCteRequest", "consultarHistorialEstadosCtaCte",
                    "tamugfc_historialctacte.csv"};
// HF identifies a voucher only, so its request carries `<idComprobante>`.
const ListQuery kHf{"HF",
                    [](RunContext& r, const std::vector<std::string>& p) {
                      return CONSULTARHISTORIALCBTE(r, "20111111112", "H", false, p);
                    },
                    "consultarHistorialEstadosComprobanteRequest",
                    "consultarHistorialEstadosComprobante", "tamugfc_historialcomprobante.csv"};
// RM also takes the voucher-only form.
const ListQuery kRm{"RM",
                    [](RunContext& r, const std::vector<std::string>& p) {
                      return OBTENERREMITOS(r, "20111111112", "H", false, p);
                    },
                    "obtenerRemitosRequest", "obtenerRemitos", "tamugfc_remitos.csv"};

// A voucher in positions 9 to 12 with position 13 empty, accepted by all three queries.
const std::vector<std::string> kInvoice = {"30222222223", "201", "5", "1198", ""};

// Expected HC body for kInvoice: the voucher wrapped in `<idFactura>` inside `<idCtaCte>`.
const char kIdFactura[] =
    "         <idCtaCte>\r\n"
    "            <idFactura>\r\n"
    "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
    "               <codTipoCmp>201</codTipoCmp>\r\n"
    "               <ptoVta>5</ptoVta>\r\n"
    "               <nroCmp>1198</nroCmp>\r\n"
    "            </idFactura>\r\n"
    "         </idCtaCte>\r\n";
// Expected HF and RM body for kInvoice: the same four fields directly under `<idComprobante>`.
const char kIdComprobante[] =
    "         <idComprobante>\r\n"
    "            <CUITEmisor>30222222223</CUITEmisor>\r\n"
    "            <codTipoCmp>201</codTipoCmp>\r\n"
    "            <ptoVta>5</ptoVta>\r\n"
    "            <nroCmp>1198</nroCmp>\r\n"
    "         </idComprobante>\r\n";

// Three states: the second lists its children in reverse order, and the third has no date and a
// comma in its state.
const char kHistory[] =
    "<ns2:consultarHistorialEstadosCtaCteResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/"
    "FECredService/\"><consultarHistorialEstadosCtaCteReturn><idCtaCte><idFactura>"
    "<CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta>"
    "<nroCmp>1198</nroCmp></idFactura></idCtaCte><arrayHistorialEstados>"
    "<estadoHistorico><estado>Recepcionado</estado>"
    "<fechaHoraEstado>2024-04-08T10:00:00.000-03:00</fechaHoraEstado></estadoHistorico>"
    "<estadoHistorico><fechaHoraEstado>2024-04-29T16:02:10.000-03:00</fechaHoraEstado>"
    "<estado>Aceptado</estado></estadoHistorico>"
    "<estadoHistorico><estado>Cancelado, total</estado></estadoHistorico>"
    "</arrayHistorialEstados></consultarHistorialEstadosCtaCteReturn>"
    "</ns2:consultarHistorialEstadosCtaCteResponse>";
// Columns in the type's order whatever the answer's; a missing value
// leaves its column empty; a comma in a value is written as it stands.
const char kHistoryLines[] =
    "Recepcionado,2024-04-08T10:00:00.000-03:00\r\n"
    "Aceptado,2024-04-29T16:02:10.000-03:00\r\n"
    "Cancelado, total,\r\n";

// Two delivery note ids, which should become two lines in CUIT, type, point of sale and number
// order.
const char kNotes[] =
    "<ns2:obtenerRemitosResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
    "<obtenerRemitosReturn><arrayIdsRemitos>"
    "<idsComprobantes><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>91</codTipoCmp>"
    "<ptoVta>2</ptoVta><nroCmp>501</nroCmp></idsComprobantes>"
    "<idsComprobantes><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>91</codTipoCmp>"
    "<ptoVta>2</ptoVta><nroCmp>502</nroCmp></idsComprobantes>"
    "</arrayIdsRemitos></obtenerRemitosReturn></ns2:obtenerRemitosResponse>";

class ChildListsTest : public QueryTest {
 protected:
  std::string Action() const {
    for (const auto& header : fake.system.posts.at(0).headers) {
      if (header.name == "SOAPAction") return header.value;
    }
    return "<none>";
  }
};

// Both contract settings must produce the same body and action for each query, and each run must
// send exactly one request.
TEST_F(ChildListsTest, RequestsCarryTheIdentificationAndTheWsdlActionInBothContracts) {
  struct Case {
    const ListQuery& query;
    std::vector<std::string> positions;
    std::string body;
  } cases[] = {
      {kHc, kInvoice, kIdFactura},
      {kHc,
       {"", "", "", "", "1500047"},
       "         <idCtaCte>\r\n            <codCtaCte>1500047</codCtaCte>\r\n"
       "         </idCtaCte>\r\n"},
      {kHf, kInvoice, kIdComprobante},
      {kRm, kInvoice, kIdComprobante},
  };
  // The contract setting is changed between runs to show that it alters neither the body nor the
  // action.
  for (const char* contract : {"v1", "v2"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.query.code) + " " + contract + " " + c.positions[4]);
      // Posts are cleared so that each case counts and inspects only its own request.
      fake.system.posts.clear();
      settings.install.WSFECRED_CONTRACT = contract;
      c.query.run(run, c.positions);
      ASSERT_EQ(fake.system.posts.size(), 1u);
      EXPECT_EQ(fake.system.posts[0].body, Wrap(c.query.request, c.body));
      // The expected action is the service namespace followed by the operation name.
      EXPECT_EQ(Action(), std::string(testing::kNs) + c.query.action);
    }
  }
}

// A well-formed answer replaces the earlier result file with one line per list element, and leaves
// no error file and no message box.
TEST_F(ChildListsTest, ListElementsBecomeLines) {
  struct Case {
    const ListQuery& query;
    std::string answer;
    std::string lines;
  } cases[] = {
      {kHc, kHistory, kHistoryLines},
      {kHf,
       "<r><consultarHistorialEstadosComprobanteReturn><idComprobante><CUITEmisor>1"
       "</CUITEmisor></idComprobante><arrayHistorialEstados><estadoHistorico>"
       "<estado>Rechazado</estado><fechaHoraEstado>F</fechaHoraEstado></estadoHistorico>"
       "</arrayHistorialEstados></consultarHistorialEstadosComprobanteReturn></r>",
       "Rechazado,F\r\n"},
      {kRm, kNotes, "30222222223,91,2,501\r\n30222222223,91,2,502\r\n"},
      // A record's value is its own child's: an element of the same name
      // deeper down is not taken.
      {kRm,
       "<r><arrayIdsRemitos><idsComprobantes><x><nroCmp>9</nroCmp></x><nroCmp>7</nroCmp>"
       "</idsComprobantes></arrayIdsRemitos></r>",
       ",,,7\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.code);
    // The file is seeded with earlier content to show that the run replaces it rather than
    // appending to it.
    fake.files.files[OutPath(c.query.file)] = "earlier run\r\n";
    Answers({Answer(c.answer)});
    c.query.run(run, kInvoice);
    EXPECT_EQ(File(OutPath(c.query.file)), c.lines);
    EXPECT_EQ(ErrorFile(), "<absent>");
    EXPECT_TRUE(Boxes().empty());
  }
}

// In every case the earlier result file is gone afterwards; only an unexpected answer, errors or
// an observation produce an error line and a box.
TEST_F(ChildListsTest, AnswersWithoutTheList) {
  // The text used both for an answer lacking a list the type requires and for an answer that is
  // cut short.
  const std::string unexpected = "ERROR INDETERMINADO... REVISAR XML RESPUESTA";
  struct Case {
    const char* label;
    const ListQuery& query;
    std::string answer;
    std::string error_file;
    std::vector<std::string> boxes;
  } cases[] = {
      {"RM without delivery notes: nothing to write, nothing wrong", kRm,
       Answer("<ns2:obtenerRemitosResponse xmlns:ns2=\"x\"><obtenerRemitosReturn/>"
              "</ns2:obtenerRemitosResponse>"),
       "<absent>", {}},
      {"HC without its required list is unexpected", kHc,
       Answer("<r><consultarHistorialEstadosCtaCteReturn/></r>"), unexpected + "\r\n",
       {"plain|VEZORAD 1.2|" + unexpected}},
      {"errors", kHf,
       Answer("<r><consultarHistorialEstadosComprobanteReturn><arrayErrores>"
              "<codigoDescripcion><codigo>1100</codigo><descripcion>No existe el comprobante"
              "</descripcion></codigoDescripcion></arrayErrores>"
              "</consultarHistorialEstadosComprobanteReturn></r>"),
       "1100 - No existe el comprobante\r\n", {"plain|VEZORAD 1.2|ERROR : 1100\r\nNo existe el comprobante"}},
      {"format errors", kRm,
       Answer("<r><obtenerRemitosReturn><arrayErroresFormato><codigoDescripcionString>"
              "<codigo>3</codigo><descripcion>ptoVta invalido</descripcion>"
              "</codigoDescripcionString></arrayErroresFormato></obtenerRemitosReturn></r>"),
       "3 - ptoVta invalido\r\n", {"plain|VEZORAD 1.2|ERROR : 3\r\nptoVta invalido"}},
      {"observation", kHc,
       Answer("<r><arrayObservaciones><codigoDescripcion><codigo>32767</codigo>"
              "<descripcion>Sin resultados</descripcion></codigoDescripcion>"
              "</arrayObservaciones></r>"),
       "32767 - Sin resultados\r\n", {"plain|VEZORAD 1.2|32767\r\nSin resultados"}},
      {"cut answer: no line from it", kHc,
       std::string(Answer(kHistory)).substr(0, 400), unexpected + "\r\n",
       {"plain|VEZORAD 1.2|" + unexpected}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The error file and boxes are cleared so that each case is judged on its own output alone.
    fake.files.files.erase(settings.CFILEERROR);
    fake.dialogs.boxes.clear();
    fake.files.files[OutPath(c.query.file)] = "earlier run\r\n";
    Answers({c.answer});
    c.query.run(run, kInvoice);
    // Removal happens before the exchange, so even RM's no-list answer, which reports nothing,
    // leaves no file.
    EXPECT_EQ(File(OutPath(c.query.file)), "<absent>");
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// A wrong identification must send no request, keep no request copy, remove the old result file
// and report each problem.
TEST_F(ChildListsTest, AWrongIdentificationStopsBeforeAnyRequest) {
  struct Case {
    const ListQuery& query;
    std::vector<std::string> positions;
    std::vector<std::string> lines;
  } cases[] = {
      {kHc, {"", "", "", "", ""}, {"POSICIONES 9 A 12 O 13: FALTA IDENTIFICAR LA CUENTA"}},
      {kHc,
       {"30222222223", "201", "5", "1198", "7"},
       {"POSICIONES 9 A 12 Y 13: DOS IDENTIFICACIONES, INDIQUE EL COMPROBANTE (9 A 12) O EL "
        "CODIGO DE CUENTA (13)"}},
      {kHf,
       {"", "", "", "", "7"},
       {"POSICION 13: NO CORRESPONDE A ESTA TRANSACCION, EL COMPROBANTE SE IDENTIFICA CON LAS "
        "POSICIONES 9 A 12"}},
      {kRm, {"30222222223", "", "5", "", ""},
       {"POSICION 10: FALTA EL VALOR", "POSICION 12: FALTA EL VALOR"}},
  };
  // Each case runs both loud and silent: the error file is the same either way, and only the loud
  // run shows a box.
  for (bool silent : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.query.code) + (silent ? " silent" : ""));
      settings.LSILENCIOSO = silent;
      fake.files.files.erase(settings.CFILEERROR);
      fake.dialogs.boxes.clear();
      fake.files.files[OutPath(c.query.file)] = "earlier run\r\n";
      c.query.run(run, c.positions);
      // No post and no request copy prove the identification was refused before any exchange
      // started.
      EXPECT_TRUE(fake.system.posts.empty());
      EXPECT_EQ(File(RequestCopy()), "<absent>");
      EXPECT_EQ(File(OutPath(c.query.file)), "<absent>");
      std::string file;
      std::string box;
      // The error file ends each problem with CRLF; the box joins them with CRLF and has no
      // trailing break.
      for (const std::string& line : c.lines) {
        file += line + "\r\n";
        box += (box.empty() ? "" : "\r\n") + line;
      }
      EXPECT_EQ(ErrorFile(), file);
      EXPECT_EQ(Boxes(), silent ? std::vector<std::string>{}
                                : std::vector<std::string>{"warning|VEZORAD 1.2|" + box});
    }
  }
}

}  // namespace
}  // namespace vezorad
