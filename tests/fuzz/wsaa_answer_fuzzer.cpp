// SPDX-License-Identifier: Apache-2.0
// WSAA's answer as it arrives, through what the program does with it before
// judging it: one level of entities replaced, a CR LF between every "><",
// then the fault cause of the error line (references resolved, one line)
// and the ticket tests. Also WSFECRED's answer through its exchange, which
// splits the tags the same way. Each step is checked against what it
// promises.
#include <string>
#include <utility>
#include <string_view>

#include "auth/ticket_cause.h"
#include "auth/ticket_document.h"
#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "soap/digest.h"
#include "soap/exchange.h"

namespace vezorad::fuzz {
namespace {

// OneLine's promise: no CR, LF or tab, no blank at either end, no two blanks
// in a row.
void CheckOneLine(std::string_view line) {
  FUZZ_CHECK(line.find_first_of("\r\n\t") == std::string_view::npos);
  FUZZ_CHECK(line.empty() || (line.front() != ' ' && line.back() != ' '));
  FUZZ_CHECK(line.find("  ") == std::string_view::npos);
}

}  // namespace
}  // namespace vezorad::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vezorad;
  using namespace vezorad::fuzz;
  // Options: bit 0 debug mode.
  const auto [options, answer] = TakeOptions(AsText(data, size));

  const std::string replaced = ReplaceWsaaEntities(answer);
  FUZZ_CHECK(replaced.size() <= answer.size());
  if (answer.find('&') == std::string_view::npos) FUZZ_CHECK(replaced == answer);
  const std::string split = SplitTags(replaced);
  FUZZ_CHECK(split.find("><") == std::string::npos);
  FUZZ_CHECK(split.size() == replaced.size() + 2 * Count(replaced, "><"));

  platform::FakePlatform os;
  RunSettings settings;
  settings.LDEBUG = (options & 1) != 0;
  settings.CWSAAURL = "https://wsaa.test/ws/services/LoginCms";
  settings.CWSNEGURL = "https://wsfecred.test/wsfecred/FECredService";
  RunContext run{settings, os.services};

  // The exchange hands on exactly the processed text; an empty answer is
  // shown and handed on empty.
  os.system.http_responses.push_back({200, std::string(answer)});
  const std::optional<std::string> processed = LLAMARALWSAA(run, "c2lnbmVk");
  FUZZ_CHECK(processed.has_value());
  FUZZ_CHECK(*processed == split);
  FUZZ_CHECK(os.dialogs.boxes.size() == (answer.empty() ? 1u : 0u));
  FUZZ_CHECK(os.system.posts.size() == 1 &&
             os.system.posts[0].body.find("<in0>c2lnbmVk</in0>") != std::string::npos);

  // What the ticket request and the ticket cache make of it.
  const ResponseDigest digest = LEERXML(run, *processed, "TA");
  const bool whole = IsWholeTicket(*processed, digest);
  if (whole) FUZZ_CHECK(processed->size() >= kMinimumTicketSize);
  const bool already = IsAlreadyAuthenticated(*processed);
  if (already) FUZZ_CHECK(ElementText(*processed, "faultcode").has_value());
  if (const std::optional<std::string> cause = WsaaFaultCause(*processed)) {
    CheckOneLine(*cause);
    CheckOneLine(TicketProblemLine(*cause));
    FUZZ_CHECK(TicketProblemLine(*cause).rfind(kTicketProblemLine, 0) == 0);
  }
  CheckOneLine(OneLine(*processed));
  CheckOneLine(OneLine(ResolveCharacterReferences(answer)));
  FUZZ_CHECK(ResolveCharacterReferences(*processed).size() <= processed->size());

  // Masking: whatever stood after each <token> and <sign> is eight
  // asterisks, up to the closing tag or the end of the text.
  const std::string masked = MaskTicketText(*processed);
  for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<token>", "</token>"},
                                    std::pair<std::string_view, std::string_view>{"<sign>", "</sign>"}}) {
    for (std::size_t at = masked.find(open); at != std::string::npos;
         at = masked.find(open, at + 1)) {
      const std::string_view rest = std::string_view(masked).substr(at + open.size());
      FUZZ_CHECK(rest.substr(0, 8) == "********");
      FUZZ_CHECK(rest.size() == 8 || rest.substr(8, close.size()) == close);
    }
  }
  RawExpirationTime(*processed);

  // WSFECRED's exchange: the answer with its tags split, kept raw in debug
  // mode.
  os.system.http_responses.push_back({200, std::string(answer)});
  const std::optional<std::string> service = LLAMARALWSNEG(run, "<x/>", "");
  FUZZ_CHECK(service.has_value() && *service == SplitTags(answer));
  if (settings.LDEBUG) {
    FUZZ_CHECK(os.files.files["rawresponse.txt"] == std::string(answer) + "\r\n");
  }
  return 0;
}
