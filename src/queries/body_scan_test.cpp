// SPDX-License-Identifier: Apache-2.0
#include "queries/body_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vezorad {
namespace {

// Names and texts of every node a scan for `name` yields, "name=text".
std::vector<std::string> ScanAll(const std::string& text, const std::string& name) {
  // Reads the text, then collects every node from First and Next until nullptr, as "name=text".
  TXmlDocument document;
  document.Read(text);
  BodyScan scan(document);
  std::vector<std::string> out;
  for (const TXmlNode* node = scan.First(name); node != nullptr; node = scan.Next()) {
    out.push_back(std::string(node->cName()) + "=" + std::string(node->cData()));
  }
  return out;
}

// A header whose `info` and `fecha` must never be returned, even when the body holds records or
// dates of related names.
const char kHeader[] =
    "<S:Header><info><ambiente>T</ambiente><fecha>2024-05-21T08:02:11</fecha><id>v</id></info>"
    "</S:Header>";

// Each case gives an answer, a name, and exactly what the scan must yield, showing the reader's
// leading-part name match together with the Body limit.
TEST(BodyScanTest, YieldsOnlyDescendantsOfTheBody) {
  struct Case {
    const char* label;
    std::string text;
    const char* name;
    std::vector<std::string> found;
  } cases[] = {
      {"header record name skipped",
       std::string("<S:Envelope>") + kHeader +
           "<S:Body><r><infoCtaCte><c>1</c></infoCtaCte></r></S:Body></S:Envelope>",
       "infoCtaCte", {"infoCtaCte="}},
      {"header date never taken for a state date",
       std::string("<S:Envelope>") + kHeader +
           "<S:Body><r><fechaHoraEstado>2024-04-29</fechaHoraEstado></r></S:Body></S:Envelope>",
       "fechaHoraEstado", {"fechaHoraEstado=2024-04-29"}},
      {"leading part of the name matches inside the body",
       std::string("<S:Envelope>") + kHeader +
           "<S:Body><r><importe>5</importe><importeInicial>9</importeInicial></r></S:Body>"
           "</S:Envelope>",
       "importeInicial", {"importe=5", "importeInicial=9"}},
      {"longer name and other case do not match",
       "<Body><estadoCtaCte>x</estadoCtaCte><Estado>y</Estado><estado>z</estado></Body>",
       "estado", {"estado=z"}},
      {"unprefixed Body", "<info>h</info><Body><info>b</info></Body>", "info", {"info=b"}},
      {"no body: whole document", "<a><info>1</info><b><info>2</info></b></a>", "info",
       {"info=1", "info=2"}},
      {"nested records: descendants first",
       "<soap:Body><f><n>1</n><f><n>2</n></f></f><f><n>3</n></f></soap:Body>", "f",
       {"f=", "f=", "f="}},
      {"after the body nothing more", "<E><S:Body><x>1</x></S:Body><x>2</x></E>", "x", {"x=1"}},
      {"a name merely ending in Body is no body",
       "<E><myBody><x>1</x></myBody><S:Body><x>2</x></S:Body></E>", "x", {"x=2"}},
      {"empty text", "", "x", {}},
  };
  // The label in the trace names the failing case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ScanAll(c.text, c.name), c.found);
  }
}

// A second First starts again from the top rather than from the last match, and Next keeps
// returning nullptr once the scan has ended.
TEST(BodyScanTest, NewFirstRestartsFromTheBeginning) {
  TXmlDocument document;
  document.Read("<S:Body><a>1</a><b>2</b><a>3</a></S:Body>");
  BodyScan scan(document);
  ASSERT_NE(scan.body(), nullptr);
  // The scan for "b" stops at the node holding 2; the following First("a") still finds the node
  // holding 1, not 3.
  EXPECT_EQ(scan.First("b")->cData(), "2");
  EXPECT_EQ(scan.First("a")->cData(), "1");
  EXPECT_EQ(scan.Next()->cData(), "3");
  EXPECT_EQ(scan.Next(), nullptr);
  EXPECT_EQ(scan.Next(), nullptr);
}

}  // namespace
}  // namespace vezorad
