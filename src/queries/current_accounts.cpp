// SPDX-License-Identifier: Apache-2.0
// CONSULTARCTASCTES (transaction L1): the current accounts in which the
// represented CUIT takes part, narrowed by counterpart, state and dates.
#include "queries/current_accounts.h"

#include <array>
#include <optional>
#include <utility>

#include "queries/body_scan.h"
#include "queries/list_walk.h"
#include "queries/operation.h"
#include "queries/paged_list.h"
#include "queries/queries.h"
#include "queries/result_files.h"
#include "soap/xml_reader.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr std::string_view kResultFile = result_files::kCurrentAccounts;
constexpr std::size_t kFields = 11;

// The tests in the order they are tried (the accepted balance before the
// balance, which it would otherwise be taken for) and the field each fills.
struct FieldTest {
  std::string_view prefix;
  std::size_t field;  // 0-based position in the line after the "1"
};
constexpr std::array<FieldTest, kFields> kTests = {{
    {"CODCTACTE", 0},
    {"ESTADO", 1},
    {"FECHAHORAESTADO", 2},
    {"CUITEMISOR", 3},
    {"CODTIPOCMP", 4},
    {"PTOVTA", 5},
    {"NROCMP", 6},
    {"IMPORTETOTALFC", 7},
    {"SALDOACEPTADO", 9},
    {"SALDO", 8},
    {"CODMONEDA", 10},
}};

// The account lines of one answer (one page), appended to the result file.
void WalkAccounts(RunContext& run, TXmlDocument& document, FieldDump& dump) {
  LineSink sink(run, OutputPath(run, kResultFile));
  BodyScan scan(document);
  std::array<std::string, kFields> fields;
  std::string upper;
  for (const TXmlNode* record = scan.First("infoCtaCte"); record != nullptr;
       record = scan.Next()) {
    for (std::string& field : fields) field.clear();
    TXmlIterator nodes(record);
    for (const TXmlNode* node = nodes.Next(); node != nullptr; node = nodes.Next()) {
      if (!node->HasName()) continue;
      UpperInto(node->cName(), upper);
      dump.Add(upper, *node);
      for (const FieldTest& test : kTests) {
        if (BeginsWith(upper, test.prefix)) {
          fields[test.field] = NodeText(*node);
          break;
        }
      }
    }
    std::string line = "1";
    for (const std::string& field : fields) {
      line.push_back(',');
      AppendResultField(run, line, field);
    }
    sink.Add(std::move(line));
  }
}

}  // namespace

void DETALLECTASCTES(RunContext& run, std::string_view response) {
  RoutineScope scope("DETALLECTASCTES");
  FieldDump dump(run, run.settings.LDEBUG);
  TXmlDocument document;
  document.Read(response);
  WalkAccounts(run, document, dump);
}

FlagList CONSULTARCTASCTES(RunContext& run, const std::string& cuit,
                           const std::string& environment, bool debug, const std::string& role,
                           const std::string& counterpart, const std::string& state,
                           const std::string& date_type, const std::string& date_from,
                           const std::string& date_to) {
  RoutineScope scope("CONSULTARCTASCTES");
  const QueryCommon common{cuit, environment, debug};
  const std::string from = date_from.empty() ? "19900101" : date_from;
  const std::string to = date_to.empty() ? "21991231" : date_to;

  BORRA(run, OutputPath(run, kResultFile));

  std::string body = ElementLine(9, "rolCUITRepresentada", role);
  if (!counterpart.empty()) body.append(ElementLine(9, "CUITContraparte", counterpart));
  if (!date_type.empty()) {
    body.append(EnvelopeLine(9, "<fecha>"));
    body.append(ElementLine(12, "tipo", date_type));
    body.append(ElementLine(12, "desde", CONVFEC(from)));
    body.append(ElementLine(12, "hasta", CONVFEC(to)));
    body.append(EnvelopeLine(9, "</fecha>"));
  }
  if (!state.empty()) body.append(ElementLine(9, "estadoCtaCte", state));

  // Every page's accounts go to the one file; the field dump, deleted when
  // the first list arrives, collects the records of every page.
  std::optional<FieldDump> dump;
  PagedList list{"consultarCtasCtesRequest", std::move(body), "ARRAYINFOSCTACTE",
                 "ARRAYOBSERVACIONES", [&run, &dump](TXmlDocument& document) {
                   RoutineScope walk("DETALLECTASCTES");
                   if (!dump) dump.emplace(run, run.settings.LDEBUG);
                   WalkAccounts(run, document, *dump);
                   dump->Flush();
                 }};
  FetchPagedList(run, common, list);
  return {};
}

}  // namespace vezorad
