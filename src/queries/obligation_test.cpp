// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

// This is the warning expected for the represented CUIT 20111111112. Its last line shows the
// split: characters 1-2, 3-10 and 11 give "20-11111111-2".
const char kWarning[] =
    "ATENCI\xD3N...\r\n\r\n"
    "Los resultados de esta consulta aplican \xFAnicamente a la cuit emisora de facturas n\xBA "
    "20111111112\r\n"
    "Los resultados NO DEBEN ser extrapolados a una cuit emisora distinta de la mencionada ya que "
    "ello puede inducir a errores de facturaci\xF3n\r\n"
    "detectables por la AFIP\r\n\r\n"
    "CUIT QUE ORIGINA LA CONSULTA: 20-11111111-2";

// The expected body holds two elements at nine spaces of indentation, with the date sent in dashed
// year-month-day form.
std::string Request(const std::string& consulted, const std::string& iso_date) {
  return Wrap("consultarMontoObligadoRecepcionRequest",
              "         <cuitConsultada>" + consulted + "</cuitConsultada>\r\n" +
                  "         <fechaEmision>" + iso_date + "</fechaEmision>\r\n");
}

// The inner fields are wrapped in the response and return elements, so each case only varies
// obligado and montoDesde.
std::string ObligationAnswer(const std::string& inner) {
  return Answer(
      "<ns2:consultarMontoObligadoRecepcionResponse "
      "xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
      "<consultarMontoObligadoRecepcionReturn>" +
      inner + "</consultarMontoObligadoRecepcionReturn></ns2:consultarMontoObligadoRecepcionResponse>");
}

class ObligationTest : public QueryTest {};

// A stale tamugfc_consultarmonto.csv is planted to show the call removes it. The line keeps the
// amount text and the date as given. The result box shows the date as day/month/year and the
// amount with dot thousands, a comma decimal and padding.
TEST_F(ObligationTest, SampleAnswerGivesLineAndBothBoxes) {
  fake.files.files[OutPath("tamugfc_consultarmonto.csv")] = "old\r\n";
  Answers({Sample("consultarMontoObligadoRecepcion.ok.xml")});
  const FlagList flags = CONSULTARMONTO(run, "20111111112", "H", false, "30222222223", "20240521");
  EXPECT_TRUE(flags.ok);
  EXPECT_TRUE(flags.extra.empty());
  EXPECT_EQ(PostedBodies(), std::vector<std::string>{Request("30222222223", "2024-05-21")});
  EXPECT_EQ(File(settings.CFILESALIDA), "20111111112,30222222223,S,4500000.00,20240521\r\n");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         std::string("warning|VEZORAD 1.2|") + kWarning,
                         "plain|VEZORAD 1.2|CONSULTA MONTO OBLIGADO\r\n\r\nCUIT: 30222222223\r\n"
                         "FECHA: 21/05/2024\r\nOBLIGADO: SI\r\nMONTO DESDE:   4.500.000,00"}));
  EXPECT_EQ(File(OutPath("tamugfc_consultarmonto.csv")), "<absent>");
  EXPECT_EQ(ErrorFile(), "<absent>");
}

// An answer whose line cannot be written is no result: the line names the
// file and why, no result box follows.
TEST_F(ObligationTest, ALineThatCannotBeWrittenIsReportedInsteadOfTheResult) {
  // Each pass gets a fresh platform and RunContext, with a ticket and one HTTP answer queued. This
  // way nothing recorded by the fixture or by the other pass is carried over.
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    platform::FakePlatform os;
    RunContext r{settings, os.services};
    os.files.files[TicketPath()] = testing::TicketFile();
    os.system.http_responses.push_back({200, Sample("consultarMontoObligadoRecepcion.ok.xml")});
    os.files.unwritable[settings.CFILESALIDA] = true;
    settings.LSILENCIOSO = silent;
    const FlagList flags = CONSULTARMONTO(r, "20111111112", "H", false, "30222222223", "20240521");
    EXPECT_FALSE(flags.ok);
    const std::string line = "NO SE PUDO GRABAR out/tamucae.csv - No space left on device";
    EXPECT_EQ(os.files.Content(settings.CFILESALIDA), "<absent>");
    EXPECT_EQ(os.files.Content(settings.CFILEERROR), line + "\r\n");
    // In an interactive run the single box is the error line. The warning and the result box never
    // appear because the write fails before them.
    ASSERT_EQ(os.dialogs.boxes.size(), silent ? 0u : 1u);
    if (!silent) {
      EXPECT_EQ(os.dialogs.boxes[0].text, line);
    }
  }
}

// The cases show that a missing montoDesde leaves the field empty but prints 0,00. A lower-case s
// reads as NO. An empty date becomes the fake clock's Argentine day. An impossible date is sent as
// is and prints as a blank date mask.
TEST_F(ObligationTest, AnswerVariants) {
  struct Case {
    const char* label;
    std::string inner;
    std::string date;     // as given on the command line
    std::string sent;     // fechaEmision as sent
    std::string line;
    std::string result_box;
  } cases[] = {
      {"not obliged, no amount", "<obligado>N</obligado>", "20240521", "2024-05-21",
       "20111111112,30222222223,N,,20240521\r\n",
       "CUIT: 30222222223\r\nFECHA: 21/05/2024\r\nOBLIGADO: NO\r\nMONTO DESDE:           0,00"},
      {"lower-case s is not S", "<obligado>s</obligado><montoDesde>1500000</montoDesde>",
       "20240521", "2024-05-21", "20111111112,30222222223,s,1500000,20240521\r\n",
       "CUIT: 30222222223\r\nFECHA: 21/05/2024\r\nOBLIGADO: NO\r\nMONTO DESDE:   1.500.000,00"},
      {"empty date is today", "<obligado>S</obligado><montoDesde>1234.5</montoDesde>", "",
       "2026-12-13", "20111111112,30222222223,S,1234.5,20261213\r\n",
       "CUIT: 30222222223\r\nFECHA: 13/12/2026\r\nOBLIGADO: SI\r\nMONTO DESDE:       1.234,50"},
      {"invalid date still sent, blank in the box", "<obligado>S</obligado>", "20241301",
       "2024-13-01", "20111111112,30222222223,S,,20241301\r\n",
       "CUIT: 30222222223\r\nFECHA:   /  /    \r\nOBLIGADO: SI\r\nMONTO DESDE:           0,00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Posts, boxes and the output file are cleared for each case, so every comparison sees only
    // this call.
    fake.system.posts.clear();
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILESALIDA);
    Answers({ObligationAnswer(c.inner)});
    EXPECT_TRUE(CONSULTARMONTO(run, "20111111112", "H", false, "30222222223", c.date).ok);
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{Request("30222222223", c.sent)});
    EXPECT_EQ(File(settings.CFILESALIDA), c.line);
    // Both boxes must appear; index 0 is the warning and index 1 is the result.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], "plain|VEZORAD 1.2|CONSULTA MONTO OBLIGADO\r\n\r\n" + c.result_box);
    EXPECT_EQ(ErrorFile(), "<absent>");
  }
}

TEST_F(ObligationTest, EmptyDateIsTodayInArgentinaWhateverTheMachineZone) {
  // 01:00 on the 14th in UTC is still 22:00 on the 13th in Argentina.
  fake.system.now = platform::LocalTime{2026, 12, 14, 1, 0, 0, 0, 0};
  settings.LSILENCIOSO = true;
  Answers({ObligationAnswer("<obligado>S</obligado><montoDesde>1</montoDesde>")});
  EXPECT_TRUE(CONSULTARMONTO(run, "20111111112", "H", false, "30222222223", "").ok);
  // The posted date and the line both carry the 13th, not the machine's 14th.
  EXPECT_EQ(PostedBodies(), std::vector<std::string>{Request("30222222223", "2026-12-13")});
  EXPECT_EQ(File(settings.CFILESALIDA), "20111111112,30222222223,S,1,20261213\r\n");
}

TEST_F(ObligationTest, SilentRunLeavesOnlyTheLine) {
  settings.LSILENCIOSO = true;
  Answers({Sample("consultarMontoObligadoRecepcion.ok.xml")});
  EXPECT_TRUE(CONSULTARMONTO(run, "20111111112", "H", false, "30222222223", "20240521").ok);
  EXPECT_EQ(File(settings.CFILESALIDA), "20111111112,30222222223,S,4500000.00,20240521\r\n");
  EXPECT_TRUE(Boxes().empty());
}

// The ticket is filed under the nine-digit CUIT so the exchange can run for it. SUBSTR past the
// end yields shorter groups: "201111111" splits into "20", "1111111" and an empty last group.
TEST_F(ObligationTest, ShortRepresentedCuitShortensTheSplitGroups) {
  fake.files.files[OutPath("tamugfc_201111111_test.tkt")] = testing::TicketFile();
  Answers({ObligationAnswer("<obligado>S</obligado>")});
  EXPECT_TRUE(CONSULTARMONTO(run, "201111111", "H", false, "30222222223", "20240521").ok);
  ASSERT_FALSE(Boxes().empty());
  const std::string warning = Boxes()[0];
  // rfind finds the last ": ", which comes just before the split CUIT at the end of the warning.
  EXPECT_EQ(warning.substr(warning.rfind(": ")), ": 20-1111111-");
}

TEST_F(ObligationTest, AnswerWithoutObligadoIsUnexpected) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    settings.LSILENCIOSO = silent;
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    // An amount without obligado still counts as an unexpected answer.
    Answers({ObligationAnswer("<montoDesde>1</montoDesde>")});
    EXPECT_FALSE(CONSULTARMONTO(run, "20111111112", "H", false, "30222222223", "20240521").ok);
    EXPECT_EQ(File(settings.CFILESALIDA), "<absent>");
    EXPECT_EQ(ErrorFile(), "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n");
    if (silent) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{
                             "plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA"});
    }
  }
}

// The request escapes <, & and >, while the line keeps the raw value.
TEST_F(ObligationTest, ValuesAreEscapedInTheRequest) {
  Answers({ObligationAnswer("<obligado>N</obligado>")});
  CONSULTARMONTO(run, "20111111112", "H", false, "1<2&3>", "20240521");
  EXPECT_EQ(PostedBodies(), std::vector<std::string>{Request("1&lt;2&amp;3&gt;", "2024-05-21")});
  EXPECT_EQ(File(settings.CFILESALIDA), "20111111112,1<2&3>,N,,20240521\r\n");
}

// A fault stops the call before any line is written. The fault text goes to the error file.
TEST_F(ObligationTest, FaultStopsBeforeAnyLine) {
  settings.LSILENCIOSO = true;
  Answers({Sample("fault.xml")});
  EXPECT_FALSE(CONSULTARMONTO(run, "20111111112", "H", false, "30222222223", "20240521").ok);
  EXPECT_EQ(File(settings.CFILESALIDA), "<absent>");
  EXPECT_EQ(ErrorFile(), "ns3: Receiver - [wscommon_007] La firma no corresponde al token enviado.\r\n");
}

}  // namespace
}  // namespace vezorad
