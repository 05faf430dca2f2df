// SPDX-License-Identifier: Apache-2.0
#include "queries/depositary_report.h"

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

// Builds the exact body the request must post: the six arguments placed verbatim into a fixed
// layout with CRLF line ends and 9, 12 and 15 spaces of indentation, wrapped under the request
// name. PostedBodies is compared to it byte for byte, so any change of spacing, order or line end
// in the request shows here.
std::string Request(const std::string& issuer, const std::string& type, const std::string& pos,
                    const std::string& number, const std::string& account,
                    const std::string& sub_account) {
  return Wrap("informarFacturaAgtDptoCltvRequest",
              "         <idCtaCte>\r\n"
              "            <idFactura>\r\n"
              "               <CUITEmisor>" + issuer + "</CUITEmisor>\r\n"
              "               <codTipoCmp>" + type + "</codTipoCmp>\r\n"
              "               <ptoVta>" + pos + "</ptoVta>\r\n"
              "               <nroCmp>" + number + "</nroCmp>\r\n"
              "            </idFactura>\r\n"
              "         </idCtaCte>\r\n"
              "         <cuentaDepositante>" + account + "</cuentaDepositante>\r\n"
              "         <subcuentaComitente>" + sub_account + "</subcuentaComitente>\r\n");
}

// VERCOMPROBANTE turns name/value pairs into four comma-joined fields, with the first value of a
// name winning and input order not mattering. Traced: NROCMP 9, CUITEMISOR 30 then 31, and PTOVTA
// 5 give "30,,5,9". CUITEMISOR 31 is ignored and the second field stays empty because no pair
// fills it. No pairs give ",,,".
TEST(VercomprobanteTest, FirstValuesJoinedByCommas) {
  EXPECT_EQ(VERCOMPROBANTE({}), ",,,");
  EXPECT_EQ(VERCOMPROBANTE({{"NROCMP", "9"}, {"CUITEMISOR", "30"}, {"CUITEMISOR", "31"},
                            {"PTOVTA", "5"}}),
            "30,,5,9");
}

class DepositaryReportTest : public QueryTest {};

// On approval, flags.extra holds the result letter. The line carries the issuer, type, point of
// sale, number, letter, code 0 and "SIN OBSERVACIONES". The account and sub-account are posted but
// never reach the line.
TEST_F(DepositaryReportTest, SampleApproval) {
  Answers({Sample("informarFacturaAgtDptoCltv.ok.xml")});
  const FlagList flags = INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "30222222223",
                                                "201", "5", "1175", "1045", "220781");
  EXPECT_TRUE(flags.ok);
  EXPECT_EQ(flags.extra, std::vector<std::string>{"A"});
  EXPECT_EQ(PostedBodies(), std::vector<std::string>{
                                Request("30222222223", "201", "5", "1175", "1045", "220781")});
  EXPECT_EQ(File(settings.CFILESALIDA), "30222222223,201,5,1175,A,0,SIN OBSERVACIONES\r\n");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A"});
  EXPECT_EQ(ErrorFile(), "<absent>");
}

// ident and observations are spliced into each case's answer. With two observations, only the
// first code and description (12, Primera) reach the line and the box.
TEST_F(DepositaryReportTest, Verdicts) {
  const std::string ident =
      "<idCtaCte><idFactura><CUITEmisor>30</CUITEmisor><codTipoCmp>201</codTipoCmp>"
      "<ptoVta>5</ptoVta><nroCmp>7</nroCmp></idFactura></idCtaCte>";
  const std::string observations =
      "<arrayObservaciones><codigoDescripcion><codigo>12</codigo><descripcion>Primera"
      "</descripcion></codigoDescripcion><codigoDescripcion><codigo>13</codigo>"
      "<descripcion>Segunda</descripcion></codigoDescripcion></arrayObservaciones>";
  // letter is what flags.extra must hold, line is the whole expected CFILESALIDA content, and
  // boxes lists every dialog in order. An empty boxes means no dialog at all.
  struct Case {
    const char* label;
    std::string inner;
    std::string letter;
    std::string line;
    std::vector<std::string> boxes;
  } cases[] = {
      {"rejected with first code and description", "<resultado>R</resultado>" + ident + observations,
       "R", "30,201,5,7,R,12,Primera\r\n",
       {"plain||OPERACION RECHAZADA POR AFIP\r\nRESULTADO R\r\nCODIGO 12\r\nDESCRIPCION Primera"}},
      {"observed", "<resultado>O</resultado>" + ident + observations, "O",
       "30,201,5,7,O,12,Primera\r\n",
       {"plain||OPERACION OBSERVADA POR AFIP\r\nRESULTADO O\r\nCODIGO 12\r\nDESCRIPCION Primera"}},
      {"observed without code", "<resultado>O</resultado>" + ident, "O",
       "30,201,5,7,O,0,SIN OBSERVACIONES\r\n",
       {"plain||OPERACION OBSERVADA POR AFIP\r\nRESULTADO O\r\nCODIGO 0\r\nDESCRIPCION SIN "
        "OBSERVACIONES"}},
      {"other letter: no box, still a line", "<resultado>P</resultado>" + ident, "P",
       "30,201,5,7,P,0,SIN OBSERVACIONES\r\n", {}},
      {"lower-case a is no approval", "<resultado>a</resultado>", "a",
       ",,,,a,0,SIN OBSERVACIONES\r\n", {}},
      {"no identification in the answer", "<resultado>A</resultado>", "A",
       ",,,,A,0,SIN OBSERVACIONES\r\n", {"plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A"}},
  };
  // Each case ends with an absent error file, so a result letter other than A, R or O still counts
  // as success. A lower-case "a" takes that route: it gets a line but no box. An answer without
  // the identification block leaves the first four fields empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Boxes and the output file are cleared for each case because the fixture and run are shared.
    // Otherwise an earlier case's line or dialog would show up in the next comparison.
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILESALIDA);
    Answers({Answer("<r>" + c.inner + "</r>")});
    const FlagList flags =
        INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "30", "201", "5", "7", "1", "2");
    EXPECT_TRUE(flags.ok);
    EXPECT_EQ(flags.extra, std::vector<std::string>{c.letter});
    EXPECT_EQ(File(settings.CFILESALIDA), c.line);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(ErrorFile(), "<absent>");
  }
}

// A silent run writes the same line as the interactive sample approval but shows no dialog.
TEST_F(DepositaryReportTest, SilentRunLeavesOnlyTheLine) {
  settings.LSILENCIOSO = true;
  Answers({Sample("informarFacturaAgtDptoCltv.ok.xml")});
  EXPECT_TRUE(INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "30222222223", "201", "5",
                                     "1175", "1045", "220781")
                  .ok);
  EXPECT_EQ(File(settings.CFILESALIDA), "30222222223,201,5,1175,A,0,SIN OBSERVACIONES\r\n");
  EXPECT_TRUE(Boxes().empty());
}

// AFIP has taken the report; a verdict line that cannot be written is still
// a failure the caller must see.
TEST_F(DepositaryReportTest, AVerdictThatCannotBeWrittenIsReported) {
  // The expected error text is "NO SE PUDO GRABAR", the output path, " - " and the fake's failure
  // reason. Both passes must leave exactly this line in the error file.
  const std::string line = "NO SE PUDO GRABAR out/tamucae.csv - Permission denied";
  // Interactive runs still show the approval box before the error box, so the verdict is shown
  // before the write fails. Silent runs show nothing.
  struct Case {
    bool silent;
    std::vector<std::string> boxes;
  } cases[] = {
      {true, {}},
      {false, {"plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A", "plain|VEZORAD 1.2|" + line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silent ? "silent" : "interactive");
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    // run.unwritable_results keeps state across calls on the same run, so it is emptied together
    // with the error file and boxes before each pass.
    run.unwritable_results.clear();
    fake.files.unwritable[settings.CFILESALIDA] = true;
    fake.files.failure_reason = "Permission denied";
    settings.LSILENCIOSO = c.silent;
    Answers({Sample("informarFacturaAgtDptoCltv.ok.xml")});
    // The call fails even though the service approved, and no output file is left behind.
    EXPECT_FALSE(INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "30222222223", "201", "5",
                                        "1175", "1045", "220781")
                     .ok);
    EXPECT_EQ(File(settings.CFILESALIDA), "<absent>");
    EXPECT_EQ(ErrorFile(), line + "\r\n");
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// Empty arguments are still sent as empty elements in the same layout, never left out.
TEST_F(DepositaryReportTest, EmptyPositionsStillSendEveryElement) {
  Answers({Sample("informarFacturaAgtDptoCltv.ok.xml")});
  INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "", "", "", "", "", "");
  EXPECT_EQ(PostedBodies(), std::vector<std::string>{Request("", "", "", "", "", "")});
}

// On service errors the call fails with no letter and no line. The error file gets one "code -
// description" line per error, in answer order.
TEST_F(DepositaryReportTest, ServiceErrorsWriteNoLine) {
  settings.LSILENCIOSO = true;
  Answers({Sample("informarFacturaAgtDptoCltv.errores.xml")});
  const FlagList flags = INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "30222222223",
                                                "201", "5", "1231", "1045", "220781");
  EXPECT_FALSE(flags.ok);
  EXPECT_TRUE(flags.extra.empty());
  EXPECT_EQ(File(settings.CFILESALIDA), "<absent>");
  EXPECT_EQ(ErrorFile(),
            "1108 - El estado actual no le permite realizar esta operaci\xF3n.\r\n"
            "6002 - Los datos de la cuenta en el agente no son v\xE1lidos para la CUIT "
            "representada\r\n");
}

// An answer with no result letter writes the unexpected-answer message to the error file. Because
// the run is not silent, the same message appears in a box titled with the version.
TEST_F(DepositaryReportTest, NoResultLetterIsUnexpected) {
  Answers({Answer("<r><idCtaCte/></r>")});
  const FlagList flags =
      INFORMARAGENTEDEPOSITO(run, "20111111112", "H", false, "30", "201", "5", "7", "1", "2");
  EXPECT_FALSE(flags.ok);
  EXPECT_EQ(File(settings.CFILESALIDA), "<absent>");
  EXPECT_EQ(ErrorFile(), "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n");
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA"});
}

}  // namespace
}  // namespace vezorad
