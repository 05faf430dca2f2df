// SPDX-License-Identifier: Apache-2.0
// The response digest on any answer, with both selector lists (the access
// ticket's "TA" and WSFECRED's "TODOS") and with selectors that name neither:
// every way to obtain a digest (from the text, from a document read once,
// restricted to a few names, without a run) must give the same items; items
// carry only the names of their list, with trimmed values; and the debug
// dump lists every named node with the ticket's token and sign masked.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "soap/digest.h"
#include "soap/xml_reader.h"
#include "util/values.h"

namespace vezorad::fuzz {
namespace {

constexpr std::string_view kDumpFile = "valores.txt";
constexpr std::string_view kDumpArrow = "  ----->   ";
constexpr std::size_t kDumpNameWidth = 40;

constexpr std::array<std::string_view, 7> kTicketNames = {
    "FAULTCODE", "FAULTSTRING", "GENERATIONTIME", "EXPIRATIONTIME", "DESTINATION", "TOKEN", "SIGN"};

// Selectors: each list's own in both letter cases, and some that name neither.
constexpr std::array<std::string_view, 8> kSelectors = {"TA", "ta", "TODOS", "Todos",
                                                        "",   "T",  "TODO",  "TA "};

// Names a caller may restrict a digest to: of the WSFECRED list, of the
// ticket list only, of no list, and not upper-cased.
constexpr std::array<std::string_view, 10> kRestrictions = {
    "RESULTADO", "CODIGO", "DESCRIPCION", "HAYMAS", "TOKEN",
    "SIGN",      "EXPIRATIONTIME", "NOTANAME", "resultado", "FAULTSTRING"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameItems(const ResponseDigest& a, const ResponseDigest& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ResponseItem& x, const ResponseItem& y) {
                      return x.NAME == y.NAME && x.VALUE == y.VALUE;
                    });
}

ResponseDigest Only(const ResponseDigest& digest, const std::vector<std::string_view>& names) {
  ResponseDigest out;
  for (const ResponseItem& item : digest) {
    if (std::find(names.begin(), names.end(), item.NAME) != names.end()) out.push_back(item);
  }
  return out;
}

std::vector<const TXmlNode*> NamedNodes(const TXmlDocument& document) {
  std::vector<const TXmlNode*> nodes;
  for (const TXmlNode* node = document.oRoot()->NextInTree(); node != nullptr;
       node = node->NextInTree()) {
    if (node->HasName()) nodes.push_back(node);
  }
  return nodes;
}

// The dump holds one line per named node, in document order: the upper-case
// name padded to its column, the arrow, then the value, which for TOKEN and
// SIGN is always eight asterisks. Values are compared where the digest
// holds them; the walk stops at a value that may span lines.
void CheckDump(const std::string& dump, const std::vector<const TXmlNode*>& named,
               const ResponseDigest& whole) {
  std::size_t pos = 0;
  std::size_t next_item = 0;
  for (const TXmlNode* node : named) {
    std::string prefix = UPPER(node->cName());
    const std::string name = prefix;
    if (prefix.size() < kDumpNameWidth) prefix.append(kDumpNameWidth - prefix.size(), ' ');
    prefix += kDumpArrow;
    FUZZ_CHECK(dump.compare(pos, prefix.size(), prefix) == 0);
    pos += prefix.size();
    const bool in_digest = next_item < whole.size() && whole[next_item].NAME == name;
    if (name == "TOKEN" || name == "SIGN") {
      FUZZ_CHECK(dump.compare(pos, 10, "********\r\n") == 0);
      pos += 10;
    } else if (in_digest) {
      const std::string line_end = whole[next_item].VALUE + "\r\n";
      FUZZ_CHECK(dump.compare(pos, line_end.size(), line_end) == 0);
      pos += line_end.size();
    } else {
      const std::string_view data = node->cData();
      if (data.find_first_of("\r\n") != std::string_view::npos) return;
      pos = dump.find("\r\n", pos);
      FUZZ_CHECK(pos != std::string::npos);
      pos += 2;
    }
    if (in_digest) ++next_item;
  }
  FUZZ_CHECK(pos == dump.size());
}

}  // namespace
}  // namespace vezorad::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vezorad;
  using namespace vezorad::fuzz;
  // Options: bit 0 debug mode; bits 1-3 the selector of the service list's
  // calls; bits 4-7 which names a restricted digest keeps.
  const auto [options, answer] = TakeOptions(AsText(data, size));
  platform::FakePlatform os;
  RunSettings settings;
  settings.LDEBUG = (options & 1) != 0;
  RunContext run{settings, os.services};
  const std::string dump_path(kDumpFile);
  const std::string_view selector = kSelectors[(options >> 1) & 7];

  TXmlDocument document;
  document.Read(answer);
  const std::vector<const TXmlNode*> named = NamedNodes(document);

  // The ticket's list.
  const ResponseDigest ticket = LEERXML(run, answer, "TA");
  for (const ResponseItem& item : ticket) {
    FUZZ_CHECK(std::find(kTicketNames.begin(), kTicketNames.end(), item.NAME) != kTicketNames.end());
  }
  FUZZ_CHECK(ticket.size() <= named.size());
  // The same list under the chosen selector, or nothing.
  const bool ticket_selector = UPPER(selector) == "TA";
  FUZZ_CHECK(SameItems(LEERXML(run, answer, selector), ticket_selector ? ticket : ResponseDigest{}));

  // The service's list, every way.
  const ResponseDigest whole = LEERXMLREC(run, answer, "TODOS");
  FUZZ_CHECK(whole.size() <= named.size());
  for (const ResponseItem& item : whole) {
    FUZZ_CHECK(!item.NAME.empty() && item.NAME == UPPER(item.NAME));
    FUZZ_CHECK(item.VALUE.empty() || (!IsBlank(item.VALUE.front()) && item.VALUE.back() != ' '));
    FUZZ_CHECK(FindItem(whole, item.NAME) != 0);
    FUZZ_CHECK(whole[FindItem(whole, item.NAME) - 1].NAME == item.NAME);
  }
  FUZZ_CHECK(FindItem(whole, "NOTANAME") == 0 && ItemValue(whole, "NOTANAME", "x") == "x");
  // Both lists take the same value from the same node.
  const std::vector<std::string_view> shared = {"FAULTCODE", "FAULTSTRING", "TOKEN", "SIGN"};
  FUZZ_CHECK(SameItems(Only(whole, shared), Only(ticket, shared)));

  const bool service_selector = UPPER(selector) == "TODOS";
  const ResponseDigest chosen = LEERXMLREC(run, document, selector);
  FUZZ_CHECK(SameItems(chosen, service_selector ? whole : ResponseDigest{}));
  FUZZ_CHECK(SameItems(DigestItems(document, selector), chosen));

  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < kRestrictions.size(); ++i) {
    if (((options >> 4) + i) % 3 == 0) names.push_back(kRestrictions[i]);
  }
  const ResponseDigest restricted = LEERXMLREC(run, document, selector, names);
  FUZZ_CHECK(SameItems(restricted, Only(chosen, names)));

  // The dump of the last call: every named node, the credentials masked.
  if (settings.LDEBUG) {
    FUZZ_CHECK(os.files.Exists(dump_path) == !named.empty());
    if (!named.empty()) CheckDump(os.files.files[dump_path], named, whole);
  } else {
    FUZZ_CHECK(!os.files.Exists(dump_path));
  }
  FUZZ_CHECK(os.dialogs.boxes.empty());
  return 0;
}
