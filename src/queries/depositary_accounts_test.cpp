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

// The two-column file of depositary accounts and sub-accounts.
const char kFile[] = "tamugfc_tabla_cuentascomitente.csv";
const char kObservation[] =
    "32767 - La b\xFAsqueda no ha arrojado resultados con los filtros indicados\r\n";

class DepositaryAccountsTest : public QueryTest {};

// The posted consultarCuentasComitenteRequest shows these runs take the first contract's path.
// Each cuentaDepositante and subcuentaComitente pair gives one line, even when an account repeats.
// An empty list writes no file and reports nothing. The plural ARRAYOBSERVACIONES marker of
// another answer counts as unexpected here, since this query looks only for the singular one.
TEST_F(DepositaryAccountsTest, Answers) {
  struct Case {
    const char* label;
    std::string answer;
    std::string file;
    std::string error_file;
    std::vector<std::string> boxes;
  } cases[] = {
      {"sample accounts", Sample("consultarCuentasComitente.ok.xml"),
       "1045,220781\r\n1045,220782\r\n2310,5540013\r\n", "<absent>", {}},
      {"two accounts, two sub-accounts each",
       Answer("<r><arrayCtasComitente>"
              "<c><cuentaDepositante>1</cuentaDepositante><subcuentaComitente>11</subcuentaComitente></c>"
              "<c><cuentaDepositante>1</cuentaDepositante><subcuentaComitente>12</subcuentaComitente></c>"
              "<c><cuentaDepositante>2</cuentaDepositante><subcuentaComitente>21</subcuentaComitente></c>"
              "<c><cuentaDepositante>2</cuentaDepositante><subcuentaComitente>22</subcuentaComitente></c>"
              "</arrayCtasComitente></r>"),
       "1,11\r\n1,12\r\n2,21\r\n2,22\r\n", "<absent>", {}},
      {"no accounts", Answer("<r><arrayCtasComitente/></r>"), "<absent>", "<absent>", {}},
      {"observation", Sample("consultarCuentasComitente.observacion.xml"), "<absent>",
       kObservation,
       {"plain|VEZORAD 1.2|32767\r\nLa b\xFAsqueda no ha arrojado resultados con los filtros "
        "indicados"}},
      {"plural observation marker is unexpected here",
       Sample("consultarCtasCtes.observacion.xml"), "<absent>",
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n",
       {"plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.system.posts.clear();
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    // The seeded file shows that it is deleted before the call; answers without accounts leave it
    // absent.
    fake.files.files[OutPath(kFile)] = "old\r\n";
    Answers({c.answer});
    EXPECT_FALSE(CONSULTARCOMITENTE(run, "20111111112", "H", false).ok);
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{Wrap("consultarCuentasComitenteRequest", "")});
    EXPECT_EQ(File(OutPath(kFile)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// In silent mode the observation still reaches the error file, but no box is shown and no output
// file is left.
TEST_F(DepositaryAccountsTest, SilentObservationLeavesOnlyItsLine) {
  settings.LSILENCIOSO = true;
  Answers({Sample("consultarCuentasComitente.observacion.xml")});
  CONSULTARCOMITENTE(run, "20111111112", "H", false);
  EXPECT_EQ(ErrorFile(), kObservation);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(File(OutPath(kFile)), "<absent>");
}

}  // namespace
}  // namespace vezorad
