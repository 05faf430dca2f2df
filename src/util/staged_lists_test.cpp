// SPDX-License-Identifier: Apache-2.0
// Lists written under a temporary name and put under their own at the end.
#include "util/staged_lists.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "util/files.h"

namespace vezorad {
namespace {

constexpr char kList[] = "out/tamugfc_listadocbtes.csv";
constexpr char kTable[] = "out/tamugfc_tabla_motivosderechazo.csv";
constexpr char kErrors[] = "out/tamuerro.txt";

// Staging is on for every test, and the error file shares out/ with the lists, so Present() shows
// results and errors together.
class StagedListsTest : public testing::Test {
 protected:
  StagedListsTest() {
    settings.CFILEERROR = kErrors;
    settings.CPATHOUT = "out/";
    run.stage_lists = true;
  }
  // Every path the fake holds, in its own iteration order, so a leftover temporary would show up
  // in the comparison.
  std::vector<std::string> Present() const {
    std::vector<std::string> paths;
    for (const auto& [path, content] : fake.files.files) paths.push_back(path);
    return paths;
  }
  platform::FakePlatform fake;
  RunSettings settings;
  // Declared after fake and settings, so both exist before the context binds references to them.
  RunContext run{settings, fake.services};
};

TEST_F(StagedListsTest, OffTheResultIsWrittenUnderItsOwnName) {
  run.stage_lists = false;
  EXPECT_EQ(StagedPath(run, kList), kList);
  EXPECT_TRUE(run.staged_lists.empty());
}

TEST_F(StagedListsTest, OneTemporaryPerListUntilTheEndThenItsOwnName) {
  const std::string list = StagedPath(run, kList);
  const std::string table = StagedPath(run, kTable);
  EXPECT_EQ(list, StagedPath(run, kList)) << "a later page writes to the same temporary";
  EXPECT_NE(list, table);
  // Beside its result, in the form of a replacement's temporary, which the
  // next start removes when a kill leaves it.
  EXPECT_TRUE(std::regex_match(list, std::regex(R"(out/tamugfc_listadocbtes\.csv\.tmp[0-9]+-0)")))
      << list;
  // The clock digits go unchecked. The number after '-' is the position in staged_lists: 0 for the
  // list named first and 1 for this table.
  EXPECT_TRUE(std::regex_match(table, std::regex(R"(out/tamugfc_tabla_motivosderechazo\.csv\.tmp[0-9]+-1)")))
      << table;
  WRITEFILE(run, list, "1,a");
  WRITEFILE(run, list, "1,b");
  WRITEFILE(run, table, "7,x");
  EXPECT_EQ(fake.files.Content(kList), "<absent>") << "nothing under the result name while it runs";

  PublishStagedLists(run);
  // Both rows kept their order, and each got the CR LF ending that WRITEFILE adds.
  EXPECT_EQ(fake.files.Content(kList), "1,a\r\n1,b\r\n");
  EXPECT_EQ(fake.files.Content(kTable), "7,x\r\n");
  EXPECT_EQ(Present(), (std::vector<std::string>{kList, kTable}));
  EXPECT_TRUE(run.staged_lists.empty());
  EXPECT_TRUE(fake.dialogs.boxes.empty());
}

// Naming a temporary writes no file. Publishing finds it absent and skips it, so neither a result
// nor an error line appears.
TEST_F(StagedListsTest, AListWithoutRowsLeavesNoFile) {
  StagedPath(run, kList);
  PublishStagedLists(run);
  EXPECT_TRUE(Present().empty());
  EXPECT_EQ(fake.files.Content(kErrors), "<absent>");
}

TEST_F(StagedListsTest, ARenameThatFailsIsReportedAndLeavesNothingBehind) {
  const std::string list = StagedPath(run, kList);
  WRITEFILE(run, list, "1,a");
  // The fake then refuses the rename to the result name, so publishing reports it through
  // ReportUnwritable and removes the temporary.
  fake.files.unwritable[kList] = true;
  fake.files.failure_reason = "Permission denied";
  run.settings.LSILENCIOSO = true;
  PublishStagedLists(run);
  EXPECT_EQ(fake.files.Content(kErrors),
            "NO SE PUDO GRABAR out/tamugfc_listadocbtes.csv - Permission denied\r\n");
  EXPECT_EQ(Present(), (std::vector<std::string>{kErrors}));
}

TEST_F(StagedListsTest, ADroppedListForgetsItsTemporary) {
  const std::string list = StagedPath(run, kList);
  WRITEFILE(run, list, "1,a");
  DropStagedList(run, kList);
  EXPECT_TRUE(Present().empty());
  EXPECT_TRUE(run.staged_lists.empty());
  // The forgotten entry leaves publishing nothing to rename.
  PublishStagedLists(run);
  EXPECT_TRUE(Present().empty());
}

}  // namespace
}  // namespace vezorad
