// SPDX-License-Identifier: Apache-2.0
#include "driver/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

// One recorded call: which query ran and every argument it got, so a case checks routing and
// values together.
struct Call {
  std::string query;
  std::string cuit;
  std::string environment;
  bool debug;
  std::vector<std::string> values;
};

// `calls` is captured by reference and `name` by copy, so the vector must outlive the returned
// query; each call appends exactly one Call.
QueryFunction Recorder(std::vector<Call>& calls, const std::string& name) {
  return [&calls, name](RunContext&, const std::string& cuit, const std::string& environment,
                        bool debug, const std::vector<std::string>& values) {
    calls.push_back({name, cuit, environment, debug, values});
  };
}

// Each field gets a recorder under its own name, so an entry wired to the wrong field shows up as
// a wrong name in calls[0].query.
Queries RecordingQueries(std::vector<Call>& calls) {
  Queries q;
  q.CONSULTARTABLAS = Recorder(calls, "CONSULTARTABLAS");
  q.CONSULTARCTASCTES = Recorder(calls, "CONSULTARCTASCTES");
  q.CONSULTARCBTES = Recorder(calls, "CONSULTARCBTES");
  q.CONSULTARCUENTA = Recorder(calls, "CONSULTARCUENTA");
  q.CONSULTARMONTO = Recorder(calls, "CONSULTARMONTO");
  q.INFORMARAGENTEDEPOSITO = Recorder(calls, "INFORMARAGENTEDEPOSITO");
  q.CONSULTARCOMITENTE = Recorder(calls, "CONSULTARCOMITENTE");
  q.CONSULTARFACTURASINFO = Recorder(calls, "CONSULTARFACTURASINFO");
  q.ACEPTARFECRED = Recorder(calls, "ACEPTARFECRED");
  q.RECHAZARFECRED = Recorder(calls, "RECHAZARFECRED");
  q.RECHAZARNOTADC = Recorder(calls, "RECHAZARNOTADC");
  q.INFORMARCANCELACIONTOTAL = Recorder(calls, "INFORMARCANCELACIONTOTAL");
  q.MODIFICAROPCIONTRANSFERENCIA = Recorder(calls, "MODIFICAROPCIONTRANSFERENCIA");
  q.CONSULTARHISTORIALCTACTE = Recorder(calls, "CONSULTARHISTORIALCTACTE");
  q.CONSULTARHISTORIALCBTE = Recorder(calls, "CONSULTARHISTORIALCBTE");
  q.OBTENERREMITOS = Recorder(calls, "OBTENERREMITOS");
  q.CONSULTAROBLIGADO = Recorder(calls, "CONSULTAROBLIGADO");
  q.CONSULTARESTADO = Recorder(calls, "CONSULTARESTADO");
  return q;
}

// Position i holds "p<i>", so each value tells where it came from (position 12 gives "p12").
// Position 9 is then replaced because the role form reads its exact text. Index 0 is not filled.
Positions NumberedPositions(const std::string& position9) {
  Positions p;
  for (int i = 1; i <= kPositionCount; ++i) p[i] = "p" + std::to_string(i);
  p[9] = position9;
  return p;
}

TEST(Dispatch, EachCodeCallsItsQueryWithItsValues) {
  std::vector<Call> calls;
  const DispatchTable table = MakeDispatchTable(RecordingQueries(calls));
  using V = std::vector<std::string>;
  // What the write transactions expect: "p9" up to the last position.
  V AllFrom9;
  for (int i = 9; i <= kPositionCount; ++i) AllFrom9.push_back("p" + std::to_string(i));
  // Each case holds a code as typed (lower case or with a leading tab included), the text of
  // position 9, the query that must run and the values it must get.
  struct Case {
    std::string code;
    std::string position9;
    std::string query;
    V values;
  } cases[] = {
      {"T", "p9", "CONSULTARTABLAS", {}},
      {"L1", "E", "CONSULTARCTASCTES", {"Emisor", "p10", "p11", "p12", "p13", "p14"}},
      {"L1", "e", "CONSULTARCTASCTES", {"Receptor", "p10", "p11", "p12", "p13", "p14"}},
      {"L2", "E", "CONSULTARCBTES", {"Emisor", "p10", "p11", "p12", "p13", "p14"}},
      {"L2", "", "CONSULTARCBTES", {"Receptor", "p10", "p11", "p12", "p13", "p14"}},
      {"L2", "EE", "CONSULTARCBTES", {"Receptor", "p10", "p11", "p12", "p13", "p14"}},
      {"L1", "R", "CONSULTARCTASCTES", {"Receptor", "p10", "p11", "p12", "p13", "p14"}},
      {"CC", "p9", "CONSULTARCUENTA", {"p9", "p10", "p11", "p12"}},
      {"M", "p9", "CONSULTARMONTO", {"p9", "p10"}},
      {"MG", "p9", "CONSULTARMONTO", {"p9", "p10"}},
      {"I", "p9", "INFORMARAGENTEDEPOSITO", {"p9", "p10", "p11", "p12", "p13", "p14"}},
      {"CO", "p9", "CONSULTARCOMITENTE", {}},
      {"CF", "p9", "CONSULTARFACTURASINFO", {"p9", "p10", "p11", "p12", "p13", "p14", "p15"}},
      {"cf", "p9", "CONSULTARFACTURASINFO", {"p9", "p10", "p11", "p12", "p13", "p14", "p15"}},
      {"mg", "p9", "CONSULTARMONTO", {"p9", "p10"}},
      {"\tl1", "E", "CONSULTARCTASCTES", {"Emisor", "p10", "p11", "p12", "p13", "p14"}},
      {"AF", "p9", "ACEPTARFECRED", AllFrom9},
      {"af", "p9", "ACEPTARFECRED", AllFrom9},
      {"RF", "p9", "RECHAZARFECRED", AllFrom9},
      {"RN", "p9", "RECHAZARNOTADC", AllFrom9},
      {"CT", "p9", "INFORMARCANCELACIONTOTAL", AllFrom9},
      {"OT", "p9", "MODIFICAROPCIONTRANSFERENCIA", AllFrom9},
      {"HC", "p9", "CONSULTARHISTORIALCTACTE", {"p9", "p10", "p11", "p12", "p13"}},
      {"hf", "p9", "CONSULTARHISTORIALCBTE", {"p9", "p10", "p11", "p12", "p13"}},
      {"RM", "p9", "OBTENERREMITOS", {"p9", "p10", "p11", "p12", "p13"}},
      {"OR", "p9", "CONSULTAROBLIGADO", {"p9"}},
      {"ST", "p9", "CONSULTARESTADO", {}},
  };
  // The recorders ignore the RunContext, but the query signature needs one, built here from the
  // fake platform's services.
  platform::FakePlatform os;
  RunSettings settings;
  RunContext run{settings, os.services};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " / position 9 " + c.position9);
    // Cleared per case so the size check counts only this case's call.
    calls.clear();
    const DispatchEntry* entry = FindDispatchEntry(table, c.code);
    ASSERT_NE(entry, nullptr);
    // The same common arguments for every case, so the checks below show they pass through
    // unchanged.
    entry->query(run, "20123456789", "H", true, TakeValues(entry->values, NumberedPositions(c.position9)));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].query, c.query);
    EXPECT_EQ(calls[0].cuit, "20123456789");
    EXPECT_EQ(calls[0].environment, "H");
    EXPECT_TRUE(calls[0].debug);
    EXPECT_EQ(calls[0].values, c.values);
  }
}

// Fails for any entry other than ST that has needs_certificate false, and for ST if it has true.
TEST(Dispatch, OnlyTheServiceStateNeedsNoCertificate) {
  std::vector<Call> calls;
  for (const DispatchEntry& entry : MakeDispatchTable(RecordingQueries(calls))) {
    SCOPED_TRACE(entry.code);
    EXPECT_EQ(entry.needs_certificate, entry.code != "ST");
  }
}

TEST(Dispatch, CodesOutsideTheTableSelectNothing) {
  std::vector<Call> calls;
  const DispatchTable table = MakeDispatchTable(RecordingQueries(calls));
  // Covers the empty code, single letters, codes with extra characters, and "C T", whose inner
  // blank trimming leaves in place; none of them matches a whole code.
  const std::string codes[] = {"A",   "",    "L",   "L3", "C",  "MGX", "TT",  "M1", "CO2",
                               "IX",  "MM",  "G",   "AFX", "R", "RNN", "C T", "O",  "OTT",
                               "H",   "HCX", "ORR", "S",   "STX", "RMX"};
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(FindDispatchEntry(table, code), nullptr);
  }
}

}  // namespace
}  // namespace vezorad
