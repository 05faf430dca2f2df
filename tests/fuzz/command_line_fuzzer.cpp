// SPDX-License-Identifier: Apache-2.0
// The command line on any words: joined into the parameter text, split at
// commas into the 23 positions, given their defaults, and the folder texts;
// then the whole start-up on those words over the fake platform, with
// recording stand-ins for the queries. Each piece keeps its promise, and no
// word can make the start-up fail unexpectedly (the "Program Error" report)
// or call more than one query.
//
// Input: one options byte, then the words (UTF-8, as the system hands them
// over), separated by NUL bytes.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/check_command.h"
#include "driver/command_line.h"
#include "driver/dispatch.h"
#include "driver/startup.h"
#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "util/codepage.h"
#include "util/values.h"

namespace vezorad::fuzz {
namespace {

constexpr std::size_t kMostWords = 40;

bool EndBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void CheckPieces(const std::vector<std::string>& words) {
  const std::string text = JoinParameterText(words);
  FUZZ_CHECK(text.find(' ') == std::string::npos);
  FUZZ_CHECK(text.empty() || (!EndBlank(text.front()) && !EndBlank(text.back())));
  // Words after the 23rd are ignored.
  if (words.size() > static_cast<std::size_t>(kPositionCount)) {
    const std::vector<std::string> first(words.begin(), words.begin() + kPositionCount);
    FUZZ_CHECK(JoinParameterText(first) == text);
  }
  if (text.empty()) return;

  Positions positions = SplitFields(text);
  // Each field is the text between its commas, cut at its first CR or LF (a
  // line break ends a value); the 23rd ends at the next comma; no field
  // after the last comma the text has.
  std::size_t start = 0;
  for (int i = 1; i <= kPositionCount; ++i) {
    if (start > text.size()) {
      FUZZ_CHECK(positions[i].empty());
      continue;
    }
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = std::string_view(text).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    FUZZ_CHECK(positions[i] == piece.substr(0, piece.find_first_of("\r\n")));
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
  }

  const Positions given = positions;
  ApplyDefaults(positions);
  for (int i = 1; i <= kPositionCount; ++i) {
    if (!EMPTY(given[i]) || (i != 3 && i != 4 && i != 8)) FUZZ_CHECK(positions[i] == given[i]);
  }
  FUZZ_CHECK(!EMPTY(positions[3]) && !EMPTY(positions[4]) && !EMPTY(positions[8]));

  AsksForHelp(positions[1]);
  AsksForVersion(positions[1]);
  IsSilent(positions[4]);
  for (int i : {5, 6}) {
    const std::string folder = FolderText(ALLTRIM(positions[i]), '/');
    FUZZ_CHECK(folder.empty() || folder.back() == '/' || folder.back() == '\\');
    FUZZ_CHECK(folder.rfind(ALLTRIM(positions[i]), 0) == 0);
  }
}

}  // namespace
}  // namespace vezorad::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vezorad;
  using namespace vezorad::fuzz;
  // Options: bit 0 DEBUG=SI; bits 1-2 how many questions are answered Yes;
  // bit 3 the MG form is answered (else cancelled); bit 4 the represented
  // CUIT is set.
  const auto [options, input] = TakeOptions(AsText(data, size));
  std::vector<std::string> words;
  if (!input.empty()) {
    for (std::string_view word : SplitAt(input, std::string_view("\0", 1), input.size() + 1)) {
      if (words.size() == kMostWords) break;
      words.push_back(Utf8ToCp1252(word));
    }
  }
  CheckPieces(words);

  platform::FakePlatform os;
  if ((options & 1) != 0) os.system.env["DEBUG"] = "SI";
  for (unsigned i = 0; i < ((options >> 1) & 3); ++i) os.dialogs.question_answers.push_back(true);
  if ((options & 8) != 0) os.dialogs.form_answer = platform::CuitForm{20111111112ULL, {2026, 12, 13}};
  os.files.folders = {"in/", "out/", "e/", "s/"};
  for (const char* file : {"certif.pfx", "in/certif.pfx", "e/certif.pfx"}) os.files.files[file] = "pfx";

  InstallationSettings install;
  if ((options & 16) != 0) install.CUIT = "20111111112";
  int calls = 0;
  const QueryFunction record = [&calls](RunContext&, const std::string&, const std::string&, bool,
                                        const std::vector<std::string>&) { ++calls; };
  Queries queries{record, record, record, record, record, record, record, record, record,
                  record, record, record, record, record, record, record, record, record};
  const DispatchTable table = MakeDispatchTable(queries);
  StartupOptions startup;
  startup.build_stamp = "20260101-00:00:00";

  // `--check` reports its verdict in the exit status (1: some check failed)
  // and neither touches a file nor shows a box; every other list ends with 0.
  const bool check = CheckRequestOf(words).has_value();
  const std::map<std::string, std::string> files_before = os.files.files;
  const int status = RunProgram(os.services, install, words, table, startup);
  if (check) {
    FUZZ_CHECK(status == 0 || status == 1);
    FUZZ_CHECK(os.files.files == files_before);
    FUZZ_CHECK(os.dialogs.boxes.empty());
    FUZZ_CHECK(calls == 0);
  } else {
    FUZZ_CHECK(status == 0);
  }
  FUZZ_CHECK(calls <= 1);
  for (const platform::RecordedBox& box : os.dialogs.boxes) FUZZ_CHECK(box.title != "Program Error");
  FUZZ_CHECK(!os.files.Exists("ErrorLog.htm"));
  return 0;
}
