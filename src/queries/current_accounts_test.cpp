// SPDX-License-Identifier: Apache-2.0
#include "queries/current_accounts.h"

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

// The output file these tests check, looked up in the output folder through OutPath.
const char kFile[] = "tamugfc_listadoctasctes.csv";
// The expected lines for the sample answer. Each line starts with "1" and carries eleven more
// fields. An empty value, like the eleventh field of the first line, keeps its place between two
// commas, so every line has twelve values.
const char kSampleLines[] =
    "1,1500012,Modificable,2024-05-02T08:15:41.000-03:00,30222222223,201,5,1231,6250000.00,"
    "6250000.00,,PES\r\n"
    "1,1500047,Aceptada,2024-04-29T16:02:10.000-03:00,30222222223,201,5,1198,4812345.67,"
    "4712345.67,4618098.76,PES\r\n"
    "1,1500093,InformadaAgDpto,2024-04-15T11:40:02.000-03:00,30222222223,201,5,1175,12500.00,"
    "12500.00,12500.00,DOL\r\n";

// Puts the given infoCtaCte records inside an arrayInfosCtaCte list and builds an answer from it.
// An empty string gives the list marker with no records in it.
std::string List(const std::string& records) {
  return Answer("<r><arrayInfosCtaCte>" + records + "</arrayInfosCtaCte></r>");
}

class CurrentAccountsTest : public QueryTest {};

// valores1.txt is seeded here and then expected gone, so the call deletes it even outside debug
// mode. The output holds only record lines, with no header row, and no message box is raised.
TEST_F(CurrentAccountsTest, SampleGivesOneLinePerAccountAndNoHeaderRow) {
  fake.files.files["valores1.txt"] = "old\r\n";
  DETALLECTASCTES(run, Sample("consultarCtasCtes.ok.xml"));
  EXPECT_EQ(File(OutPath(kFile)), kSampleLines);
  EXPECT_EQ(File("valores1.txt"), "<absent>");
  EXPECT_TRUE(Boxes().empty());
}

// The expected lines show the column order. After "1" come codCtaCte, then the state, nroCmp in
// eighth place, ImporteTotalFC ninth, the balance tenth, the accepted balance eleventh and
// codMoneda twelfth. The balance column takes any name beginning with SALDO except saldoAceptado,
// which is why saldoFinal lands there.
TEST_F(CurrentAccountsTest, FieldRules) {
  struct Case {
    const char* label;
    // Only the infoCtaCte records; List wraps them into an answer.
    std::string records;
    // The whole expected file, or "<absent>" when no file should be written.
    std::string lines;
  } cases[] = {
      {"later of estado and estadoCtaCte wins",
       "<infoCtaCte><estado>A</estado><estadoCtaCte>B</estadoCtaCte></infoCtaCte>",
       "1,,B,,,,,,,,,\r\n"},
      {"inner element comes after its container",
       "<infoCtaCte><estadoCtaCte><estado>C</estado></estadoCtaCte></infoCtaCte>",
       "1,,C,,,,,,,,,\r\n"},
      {"accepted balance never taken for the balance, either order",
       "<infoCtaCte><saldoAceptado>1</saldoAceptado><saldo>2</saldo></infoCtaCte>"
       "<infoCtaCte><saldo>3</saldo><saldoAceptado>4</saldoAceptado></infoCtaCte>",
       "1,,,,,,,,,2,1,\r\n1,,,,,,,,,3,4,\r\n"},
      {"names compared by their beginning, in upper case",
       "<infoCtaCte><CODCTACTEX>9</CODCTACTEX><saldoFinal>5</saldoFinal>"
       "<codMonedaUlt>USD</codMonedaUlt><ImporteTotalFCX>7</ImporteTotalFCX></infoCtaCte>",
       "1,9,,,,,,,7,5,,USD\r\n"},
      {"no value passes to the next record",
       "<infoCtaCte><codCtaCte>1</codCtaCte><codMoneda>PES</codMoneda></infoCtaCte>"
       "<infoCtaCte><codCtaCte>2</codCtaCte></infoCtaCte>",
       "1,1,,,,,,,,,,PES\r\n1,2,,,,,,,,,,\r\n"},
      {"empty element and comma kept as they are",
       "<infoCtaCte><codCtaCte></codCtaCte><codMoneda>P,E</codMoneda></infoCtaCte>",
       "1,,,,,,,,,,,P,E\r\n"},
      {"last occurrence at any depth wins",
       "<infoCtaCte><nroCmp>1</nroCmp><x><nroCmp>2</nroCmp></x></infoCtaCte>",
       "1,,,,,,,2,,,,\r\n"},
      {"record nested in a record is a record of its own",
       "<infoCtaCte><codCtaCte>1</codCtaCte><infoCtaCte><codCtaCte>2</codCtaCte></infoCtaCte>"
       "</infoCtaCte>",
       "1,2,,,,,,,,,,\r\n1,2,,,,,,,,,,\r\n"},
      {"marker without records", "", "<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removing the file before each case means a case that writes nothing shows "<absent>" instead
    // of the previous case's lines.
    fake.files.files.erase(OutPath(kFile));
    DETALLECTASCTES(run, List(c.records));
    EXPECT_EQ(File(OutPath(kFile)), c.lines);
  }
}

// The dump writes one line per named element inside the records, in document order. Each line is
// the upper-case name, " -----> " and the element's text. NIL replaces the text when the element
// holds other elements (ESTADOCTACTE) or is empty (SALDO). The comment node adds no line, and the
// old contents of the file are replaced.
TEST_F(CurrentAccountsTest, DebugModeDumpsEveryNamedNodeOfTheRecords) {
  settings.LDEBUG = true;
  fake.files.files["valores1.txt"] = "old\r\n";
  DETALLECTASCTES(run, List("<infoCtaCte><codCtaCte>1</codCtaCte><estadoCtaCte><estado>M"
                            "</estado></estadoCtaCte><!--c--><saldo/></infoCtaCte>"
                            "<infoCtaCte><codMoneda>PES</codMoneda></infoCtaCte>"));
  EXPECT_EQ(File("valores1.txt"),
            "CODCTACTE -----> 1\r\n"
            "ESTADOCTACTE -----> NIL\r\n"
            "ESTADO -----> M\r\n"
            "SALDO -----> NIL\r\n"
            "CODMONEDA -----> PES\r\n");
}

// ---------------------------------------------------------------- the query

std::string Body(const std::string& role, const std::string& rest = "") {
  // The expected request body: the role line at nine spaces' indent, followed by whatever lines
  // `rest` supplies.
  return "         <rolCUITRepresentada>" + role + "</rolCUITRepresentada>\r\n" + rest;
}

// Across the cases, the body lines come in a fixed order: role, counterpart, date block, state.
// The date block is sent only when a type is given. Empty bounds default to 1990-01-01 and
// 2199-12-31, and eight-digit dates such as 20240531 are sent as 2024-05-31.
TEST_F(CurrentAccountsTest, RequestBodies) {
  const std::string date_block =
      "         <fecha>\r\n"
      "            <tipo>E</tipo>\r\n"
      "            <desde>1990-01-01</desde>\r\n"
      "            <hasta>2199-12-31</hasta>\r\n"
      "         </fecha>\r\n";
  struct Case {
    const char* label;
    std::vector<std::string> args;  // role, counterpart, state, type, from, to
    std::string body;
  } cases[] = {
      {"role alone", {"Receptor", "", "", "", "", ""}, Body("Receptor")},
      {"counterpart", {"Emisor", "30222222223", "", "", "", ""},
       Body("Emisor", "         <CUITContraparte>30222222223</CUITContraparte>\r\n")},
      {"date type with default range and state after it",
       {"Emisor", "", "Aceptada", "E", "", ""},
       Body("Emisor", date_block + "         <estadoCtaCte>Aceptada</estadoCtaCte>\r\n")},
      {"given range",
       {"Receptor", "", "", "P", "20240101", "20240531"},
       Body("Receptor",
            "         <fecha>\r\n            <tipo>P</tipo>\r\n            <desde>2024-01-01</desde>\r\n"
            "            <hasta>2024-05-31</hasta>\r\n         </fecha>\r\n")},
      {"dates without a type send no block", {"Receptor", "", "", "", "20240101", "20240531"},
       Body("Receptor")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.system.posts.clear();
    // An empty list is enough here; the case checks only what was posted.
    Answers({List("")});
    const auto& a = c.args;
    EXPECT_FALSE(CONSULTARCTASCTES(run, "20111111112", "H", false, a[0], a[1], a[2], a[3], a[4],
                                   a[5]).ok);
    // Exactly one request per call, with the body wrapped in the consultarCtasCtesRequest element.
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{Wrap("consultarCtasCtesRequest", c.body)});
  }
}

// A list wins over observations that come with it. An observation writes "code - description" to
// the error file and, unless the run is silent, shows a box. Format errors write one "code - text"
// line each. An answer with neither a list nor an observation writes the ERROR INDETERMINADO line.
TEST_F(CurrentAccountsTest, Outcomes) {
  const char kObservation[] =
      "32767 - La b\xFAsqueda no ha arrojado resultados con los filtros indicados\r\n";
  struct Case {
    const char* label;
    std::string answer;
    bool silent;
    std::string file;
    std::string error_file;
    std::vector<std::string> boxes;
  } cases[] = {
      {"sample list", Sample("consultarCtasCtes.ok.xml"), false, kSampleLines, "<absent>", {}},
      {"list and observation: the list only",
       Answer("<r><arrayInfosCtaCte><infoCtaCte><codCtaCte>5</codCtaCte></infoCtaCte>"
              "</arrayInfosCtaCte><arrayObservaciones><codigoDescripcion><codigo>1</codigo>"
              "<descripcion>x</descripcion></codigoDescripcion></arrayObservaciones></r>"),
       false, "1,5,,,,,,,,,,\r\n", "<absent>", {}},
      {"observation", Sample("consultarCtasCtes.observacion.xml"), false, "<absent>",
       kObservation,
       {"plain|VEZORAD 1.2|32767\r\nLa b\xFAsqueda no ha arrojado resultados con los filtros "
        "indicados"}},
      {"silent observation", Sample("consultarCtasCtes.observacion.xml"), true, "<absent>",
       kObservation, {}},
      {"format errors", Sample("consultarCtasCtes.erroresFormato.xml"), true, "<absent>",
       "cvc-enumeration-valid - El valor 'Pendiente' no es de faceta v\xE1lida con respecto a la "
       "enumeraci\xF3n '[Modificable, Aceptada, Rechazada, CanceladaTotal, InformadaAgDpto]'. "
       "Debe ser un valor de la enumeraci\xF3n.\r\n"
       "cvc-type.3.1.3 - El valor 'Pendiente' del elemento 'estadoCtaCte' no es v\xE1lido.\r\n",
       {}},
      {"unexpected, silent", Answer("<r/>"), true, "<absent>",
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Silent mode suppresses only the boxes; the error file is written either way.
    settings.LSILENCIOSO = c.silent;
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    // This stale file is seeded so that cases without a list prove the call deletes it; those
    // cases expect "<absent>".
    fake.files.files[OutPath(kFile)] = "old\r\n";
    Answers({c.answer});
    EXPECT_FALSE(
        CONSULTARCTASCTES(run, "20111111112", "H", false, "Receptor", "", "", "", "", "").ok);
    EXPECT_EQ(File(OutPath(kFile)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

}  // namespace
}  // namespace vezorad
