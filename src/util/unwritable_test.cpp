// SPDX-License-Identifier: Apache-2.0
// Files that cannot be written: the line, where it goes when the error file
// refuses it too, the box, and a result dropped once.
#include "util/unwritable.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "util/files.h"

namespace vezorad {
namespace {

using platform::BoxKind;

// Both paths are keys in the fake file system; the fixture makes kErrors the error file through
// CFILEERROR, while kResult is only ever passed as the path of a result.
constexpr char kResult[] = "out/tamucae.csv";
constexpr char kErrors[] = "out/tamuerro.txt";

class UnwritableTest : public testing::Test {
 protected:
  // CVERSION becomes the title of every box a report shows, which is why each expected box reads
  // "plain|VEZORAD 1.2|...".
  UnwritableTest() {
    settings.CFILEERROR = kErrors;
    settings.CVERSION = "VEZORAD 1.2";
  }
  // Boxes as "kind|title|text".
  static std::vector<std::string> Boxes(const platform::FakePlatform& os) {
    std::vector<std::string> out;
    for (const auto& box : os.dialogs.boxes) {
      // Any kind other than kPlain is collapsed to "other", so a report that shows a different
      // kind of box fails the comparison.
      out.push_back(std::string(box.kind == BoxKind::kPlain ? "plain" : "other") + "|" +
                    box.title + "|" + box.text);
    }
    return out;
  }
  std::vector<std::string> Boxes() const { return Boxes(fake); }
  platform::FakePlatform fake;
  RunSettings settings;
  // Members are built in declaration order, so fake and settings already exist when run is built
  // from them.
  RunContext run{settings, fake.services};
};

// The line is plain concatenation: with an empty path and reason the separator still stands,
// leaving two spaces between the prefix and the dash.
TEST(UnwritableLineTest, PathThenTheSystemsReason) {
  EXPECT_EQ(UnwritableLine("out/tamucae.csv", "Permission denied"),
            "NO SE PUDO GRABAR out/tamucae.csv - Permission denied");
  EXPECT_EQ(UnwritableLine("", ""), "NO SE PUDO GRABAR  - ");
}

// The result's reason is the one its own write got, whatever the error file's
// write gets afterwards.
TEST_F(UnwritableTest, ReportGoesToTheErrorFileElseToStandardErrorAndABoxUnlessSilent) {
  const std::string result_line = "NO SE PUDO GRABAR out/tamucae.csv - Permission denied";
  const std::string error_file_line =
      "NO SE PUDO GRABAR out/tamuerro.txt - No space left on device";
  // The reason in error_file_line is the fake's own when it refuses kErrors, unlike the
  // "Permission denied" set for the result. So the rows where the error file refuses show that the
  // result line keeps the reason read before its write. In the interactive refusing row, the error
  // file's box comes first: WRITEFILE fails inside ReportUnwritable and ReportLostErrorLines shows
  // its box before ReportUnwritable shows its own.
  struct Case {
    bool silent;
    bool error_file_writable;
    std::string error_file;
    std::string standard_error;
    std::vector<std::string> boxes;
  } cases[] = {
      {true, true, "earlier\r\n" + result_line + "\r\n", "", {}},
      {false, true, "earlier\r\n" + result_line + "\r\n", "", {"plain|VEZORAD 1.2|" + result_line}},
      {true, false, "earlier\r\n", result_line + "\n" + error_file_line + "\n", {}},
      {false, false, "earlier\r\n", result_line + "\n" + error_file_line + "\n",
       {"plain|VEZORAD 1.2|" + error_file_line, "plain|VEZORAD 1.2|" + result_line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.silent ? "silent" : "interactive") +
                 (c.error_file_writable ? ", error file writable" : ", error file refuses"));
    // A fresh fake per case, so no file, refusal, box or standard error text carries over from the
    // previous case.
    platform::FakePlatform os;
    RunContext r{settings, os.services};
    settings.LSILENCIOSO = c.silent;
    // The earlier line shows that a report is appended after what the error file holds, and that a
    // refused write leaves that content as it was.
    os.files.files[kErrors] = "earlier\r\n";
    if (!c.error_file_writable) os.files.unwritable[kErrors] = true;
    // Set before the call because ReportUnwritable reads the reason before anything else is
    // written.
    os.files.last_failure = "Permission denied";  // the result's write
    ReportUnwritable(r, kResult);
    EXPECT_EQ(os.files.Content(kErrors), c.error_file);
    EXPECT_EQ(os.system.standard_error, c.standard_error);
    EXPECT_EQ(Boxes(os), c.boxes);
  }
}

TEST_F(UnwritableTest, ADroppedResultIsRemovedMarkedAndReportedOnce) {
  settings.LSILENCIOSO = false;
  // Text left by an earlier batch, which the drop must remove; Content gives "<absent>" for a file
  // that does not exist.
  fake.files.files[kResult] = "first batch\r\n";
  // The drop reports this reason even though the removal comes between the failure and the report.
  fake.files.last_failure = "No space left on device";
  EXPECT_FALSE(IsUnwritableResult(run, kResult));
  DropUnwritableResult(run, kResult);
  // The second call stops at IsUnwritableResult, so exactly one error line and one box are
  // expected below.
  DropUnwritableResult(run, kResult);
  const std::string line = "NO SE PUDO GRABAR out/tamucae.csv - No space left on device";
  EXPECT_EQ(fake.files.Content(kResult), "<absent>");
  EXPECT_TRUE(IsUnwritableResult(run, kResult));
  EXPECT_FALSE(IsUnwritableResult(run, "out/other.csv"));
  // The error file did not exist before; the report creates it with one CR LF ended line.
  EXPECT_EQ(fake.files.Content(kErrors), line + "\r\n");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"plain|VEZORAD 1.2|" + line});
  EXPECT_EQ(fake.system.standard_error, "");
}

// Every line meant for the error file that it refuses reaches standard
// error, one LF-ended line each, whichever WRITEFILE wrote it.
TEST_F(UnwritableTest, LinesTheErrorFileRefusesGoToStandardError) {
  // No last_failure is set in these cases, so the reason in report can only come from the fake's
  // refusal of kErrors.
  const std::string report = "NO SE PUDO GRABAR out/tamuerro.txt - No space left on device";
  struct Case {
    const char* label;
    bool silent;
    std::function<bool(RunContext&)> write;
    std::string standard_error;
  } cases[] = {
      {"one line, silent", true,
       [](RunContext& r) { return WRITEFILE(r, kErrors, "ERROR INDETERMINADO"); },
       "ERROR INDETERMINADO\n" + report + "\n"},
      {"one line, interactive", false,
       [](RunContext& r) { return WRITEFILE(r, kErrors, "ERROR INDETERMINADO"); },
       "ERROR INDETERMINADO\n" + report + "\n"},
      {"a list", true,
       [](RunContext& r) {
         // The empty element still becomes a line of its own, giving the blank line in
         // "uno\n\ndos\n".
         return WRITEFILE(r, kErrors, std::vector<std::optional<std::string>>{"uno", "", "dos"});
       },
       "uno\n\ndos\n" + report + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::FakePlatform os;
    RunContext r{settings, os.services};
    settings.LSILENCIOSO = c.silent;
    os.files.unwritable[kErrors] = true;
    // Each lambda returns what WRITEFILE returns, false for a refused write.
    EXPECT_FALSE(c.write(r));
    EXPECT_EQ(os.files.Content(kErrors), "<absent>");
    EXPECT_EQ(os.system.standard_error, c.standard_error);
    // An interactive run shows one box, and it holds only the report line, never the lost lines.
    EXPECT_EQ(Boxes(os), c.silent ? std::vector<std::string>{}
                                : std::vector<std::string>{"plain|VEZORAD 1.2|" + report});
  }
}

// Any other file that refuses a line is the caller's to report.
TEST_F(UnwritableTest, OtherFilesThatRefuseALineAreLeftToTheCaller) {
  // Interactive, so a box would show up in Boxes if anything were reported.
  settings.LSILENCIOSO = false;
  fake.files.unwritable["comando.bat"] = true;
  // comando.bat is not the error file, so its refusal reaches neither the error file nor standard
  // error, and no box is shown.
  EXPECT_FALSE(WRITEFILE(run, "comando.bat", "openssl smime"));
  EXPECT_EQ(fake.files.Content("comando.bat"), "<absent>");
  EXPECT_EQ(fake.files.Content(kErrors), "<absent>");
  EXPECT_EQ(fake.system.standard_error, "");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace vezorad
