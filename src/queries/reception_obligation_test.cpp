// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Wrap;

// Wraps `inner` in consultarObligadoRecepcionResponse and its Return element inside the service
// envelope from Answer, so each case supplies only what the query reads under the Return:
// respuesta and desde, or an observation or error array.
std::string Result(const std::string& inner) {
  return Answer(
      "<ns2:consultarObligadoRecepcionResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/"
      "FECredService/\"><consultarObligadoRecepcionReturn>" +
      inner + "</consultarObligadoRecepcionReturn></ns2:consultarObligadoRecepcionResponse>");
}

class ReceptionObligationTest : public QueryTest {
 protected:
  // Passes the consulted CUIT as the only position; the query takes positions[0] and sends it as
  // cuitConsultada, with environment "H" and debug off.
  FlagList Run(const std::string& consulted) {
    return CONSULTAROBLIGADO(run, testing::kCuit, "H", false, {consulted});
  }
};

TEST_F(ReceptionObligationTest, RequestInBothContractsCarriesTheConsultedCuitAndTheWsdlAction) {
  for (const char* contract : {"v1", "v2"}) {
    SCOPED_TRACE(contract);
    // The fixture lives across both loop passes, so the posts are cleared first; otherwise the
    // size check would also count the first contract's post.
    fake.system.posts.clear();
    settings.install.WSFECRED_CONTRACT = contract;
    Run("30999999990");
    ASSERT_EQ(fake.system.posts.size(), 1u);
    EXPECT_EQ(fake.system.posts[0].body,
              Wrap("consultarObligadoRecepcionRequest",
                   "         <cuitConsultada>30999999990</cuitConsultada>\r\n"));
    // The header is found by name, and the last match wins; if it is absent, action stays empty
    // and the check fails.
    std::string action;
    for (const auto& header : fake.system.posts[0].headers) {
      if (header.name == "SOAPAction") action = header.value;
    }
    EXPECT_EQ(action, std::string(testing::kNs) + "consultarObligadoRecepcion");
  }
}

// In the "cut" case, dropping the last 20 characters of Result removes all but "</" of the
// 22-character "</S:Body></S:Envelope>" tail. So even with respuesta present, the case expects the
// unexpected-answer report, not a line.
TEST_F(ReceptionObligationTest, AnswersGiveLineAndBox) {
  const std::string unexpected = "ERROR INDETERMINADO... REVISAR XML RESPUESTA";
  struct Case {
    const char* label;
    std::string answer;
    bool ok;
    std::string result_line;   // tamucae.csv, or <absent>
    std::string error_file;
    std::vector<std::string> boxes;
  } cases[] = {
      {"obliged since a date", Result("<respuesta>S</respuesta><desde>2019-05-01</desde>"), true,
       "20111111112,30999999990,S,2019-05-01\r\n", "<absent>",
       {"plain|VEZORAD 1.2|CONSULTA OBLIGADO A RECIBIR FACTURAS DE CREDITO\r\n\r\n"
        "CUIT: 30999999990\r\nOBLIGADO: SI\r\nDESDE: 2019-05-01"}},
      {"not obliged, no date", Result("<respuesta>N</respuesta>"), true,
       "20111111112,30999999990,N,\r\n", "<absent>",
       {"plain|VEZORAD 1.2|CONSULTA OBLIGADO A RECIBIR FACTURAS DE CREDITO\r\n\r\n"
        "CUIT: 30999999990\r\nOBLIGADO: NO\r\nDESDE: "}},
      {"observation instead of an answer",
       Result("<arrayObservacion><codigoDescripcion><codigo>1</codigo><descripcion>CUIT "
              "inexistente</descripcion></codigoDescripcion></arrayObservacion>"),
       false, "<absent>", "1 - CUIT inexistente\r\n", {"plain|VEZORAD 1.2|1\r\nCUIT inexistente"}},
      {"errors", Result("<arrayErrores><codigoDescripcion><codigo>600</codigo><descripcion>"
                        "No autorizado</descripcion></codigoDescripcion></arrayErrores>"),
       false, "<absent>", "600 - No autorizado\r\n", {"plain|VEZORAD 1.2|ERROR : 600\r\nNo autorizado"}},
      {"neither", Result(""), false, "<absent>", unexpected + "\r\n",
       {"plain|VEZORAD 1.2|" + unexpected}},
      {"cut after the answer's value",
       Result("<respuesta>S</respuesta>").substr(0, Result("<respuesta>S</respuesta>").size() - 20),
       false, "<absent>", unexpected + "\r\n", {"plain|VEZORAD 1.2|" + unexpected}},
  };
  // Each pass clears the result file, the error file and the boxes, and queues exactly one answer.
  // Without the clearing, lines and boxes from earlier cases would pile up and break the
  // whole-list comparisons.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase(settings.CFILESALIDA);
    fake.files.files.erase(settings.CFILEERROR);
    fake.dialogs.boxes.clear();
    Answers({c.answer});
    EXPECT_EQ(Run("30999999990").ok, c.ok);
    EXPECT_EQ(File(settings.CFILESALIDA), c.result_line);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// With LSILENCIOSO set, the query still writes and reports its line but skips PlainBox.
TEST_F(ReceptionObligationTest, SilentRunLeavesOnlyTheLine) {
  settings.LSILENCIOSO = true;
  Answers({Result("<respuesta>S</respuesta><desde>2019-05-01</desde>")});
  EXPECT_TRUE(Run("30999999990").ok);
  EXPECT_EQ(File(settings.CFILESALIDA), "20111111112,30999999990,S,2019-05-01\r\n");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace vezorad
