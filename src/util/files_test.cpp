// SPDX-License-Identifier: Apache-2.0
#include "util/files.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

using platform::BoxKind;

class FilesTest : public testing::Test {
 protected:
  FilesTest() { settings.CFILEERROR = "/out/tamuerro.txt"; }
  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};
};

TEST_F(FilesTest, WritefileCreatesThenAppends) {
  EXPECT_TRUE(WRITEFILE(run, "/out/tamucae.csv", "S,1000000.00"));
  EXPECT_EQ(fake.files.Content("/out/tamucae.csv"), "S,1000000.00\r\n");
  EXPECT_TRUE(WRITEFILE(run, "/out/tamucae.csv", "second"));
  EXPECT_EQ(fake.files.Content("/out/tamucae.csv"), "S,1000000.00\r\nsecond\r\n");
}

TEST_F(FilesTest, WritefileNeverEmptiesAnExistingFile) {
  fake.files.files["/out/log.txt"] = "old line\r\n";
  WRITEFILE(run, "/out/log.txt", "new line");
  EXPECT_EQ(fake.files.Content("/out/log.txt"), "old line\r\nnew line\r\n");
}

TEST_F(FilesTest, WritefileWritesBytesAsGiven) {
  WRITEFILE(run, "a.txt", "");
  EXPECT_EQ(fake.files.Content("a.txt"), "\r\n");
  WRITEFILE(run, "b.txt", "uno\r\ndos;\"tres\",\xf1");
  EXPECT_EQ(fake.files.Content("b.txt"), "uno\r\ndos;\"tres\",\xf1\r\n");
}

TEST_F(FilesTest, WritefileListStopsAtFirstAbsentElement) {
  const struct {
    std::vector<std::optional<std::string>> lines;
    std::string content;
  } cases[] = {
      {{"one", std::nullopt, "three"}, "one\r\n"},
      {{"one", "two", "three"}, "one\r\ntwo\r\nthree\r\n"},
      {{"", "x"}, "\r\nx\r\n"},
      {{std::nullopt, "two"}, ""},
      {{}, ""},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    const std::string path = "list" + std::to_string(i++) + ".txt";
    EXPECT_TRUE(WRITEFILE(run, path, c.lines));
    EXPECT_EQ(fake.files.Content(path), c.content);  // created even when nothing is written
  }
}

TEST_F(FilesTest, Aleng) {
  EXPECT_EQ(ALENG({"a", "b", std::nullopt, "d"}), 2u);
  EXPECT_EQ(ALENG({"a", "b"}), 2u);
  EXPECT_EQ(ALENG({std::nullopt}), 0u);
  EXPECT_EQ(ALENG({}), 0u);
}

TEST_F(FilesTest, WritefileSaysWhenItCannotWriteAndLeavesTheReportToItsCaller) {
  fake.files.unwritable["/ro/x.txt"] = true;
  EXPECT_FALSE(WRITEFILE(run, "/ro/x.txt", "line"));
  EXPECT_EQ(fake.files.Content("/ro/x.txt"), "<absent>");
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_EQ(fake.files.Content("/out/tamuerro.txt"), "<absent>");
}

TEST_F(FilesTest, BorraDeletesAnExistingFileSilently) {
  fake.files.files["/out/tamucae.csv"] = "x\r\n";
  EXPECT_TRUE(BORRA(run, "/out/tamucae.csv"));
  EXPECT_EQ(fake.files.Content("/out/tamucae.csv"), "<absent>");
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_EQ(fake.files.Content("/out/tamuerro.txt"), "<absent>");
}

TEST_F(FilesTest, BorraOfMissingFileDoesNothing) {
  EXPECT_TRUE(BORRA(run, "/no/such/folder/tamucae.csv"));
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_TRUE(fake.files.files.empty());
}

TEST_F(FilesTest, BorraReportsTheErrorNumber) {
  const struct {
    int number;
    std::string box, line;
  } cases[] = {
      {32, "ERROR   32 SHARING VIOLATION\r\nAL BORRAR ARCHIVO /out/tamucae.csv",
       "ERROR   32 SHARING VIOLATION AL BORRAR /out/tamucae.csv\r\n"},
      {5, "ERROR    5 ACCESS DENIED\r\nAL BORRAR ARCHIVO /out/tamucae.csv",
       "ERROR    5 ACCESS DENIED AL BORRAR /out/tamucae.csv\r\n"},
      {14, "ERROR   14 ERROR INDETERMINADO\r\nAL BORRAR ARCHIVO /out/tamucae.csv",
       "ERROR   14 ERROR INDETERMINADO AL BORRAR /out/tamucae.csv\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    platform::FakePlatform local;
    RunContext r{settings, local.services};
    local.files.files["/out/tamucae.csv"] = "kept\r\n";
    local.files.files["/out/tamuerro.txt"] = "previous\r\n";
    local.files.remove_errors["/out/tamucae.csv"] = c.number;
    EXPECT_FALSE(BORRA(r, "/out/tamucae.csv"));
    ASSERT_EQ(local.dialogs.boxes.size(), 1u);
    EXPECT_EQ(local.dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(local.dialogs.boxes[0].title, "DOVAVI/ZOVAVUD");
    EXPECT_EQ(local.dialogs.boxes[0].text, c.box);
    EXPECT_EQ(local.files.Content("/out/tamuerro.txt"), "previous\r\n" + c.line);
    EXPECT_EQ(local.files.Content("/out/tamucae.csv"), "kept\r\n");
  }
}

TEST_F(FilesTest, BorraReportsAFileThatSurvivesItsDeletion) {
  fake.files.files["/out/tamucae.csv"] = "kept\r\n";
  fake.files.undeletable["/out/tamucae.csv"] = true;
  EXPECT_FALSE(BORRA(run, "/out/tamucae.csv"));
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kWarning);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "DOVAVI/ZOVAVUD");
  EXPECT_EQ(fake.dialogs.boxes[0].text, "ERROR AL BORRAR ARCHIVO\r\n/out/tamucae.csv");
  EXPECT_EQ(fake.files.Content("/out/tamuerro.txt"), "ERROR AL BORRAR /out/tamucae.csv\r\n");
  EXPECT_EQ(fake.files.Content("/out/tamucae.csv"), "kept\r\n");
}

TEST_F(FilesTest, BorraWritesItsLineIntoTheErrorFileItFailedToDelete) {
  fake.files.files["/out/tamuerro.txt"] = "old\r\n";
  fake.files.remove_errors["/out/tamuerro.txt"] = 32;
  EXPECT_FALSE(BORRA(run, "/out/tamuerro.txt"));
  EXPECT_EQ(fake.files.Content("/out/tamuerro.txt"),
            "old\r\nERROR   32 SHARING VIOLATION AL BORRAR /out/tamuerro.txt\r\n");
}

TEST_F(FilesTest, BorraShowsItsBoxesInSilentModeToo) {
  settings.LSILENCIOSO = true;
  fake.files.files["x.csv"] = "";
  fake.files.remove_errors["x.csv"] = 5;
  EXPECT_FALSE(BORRA(run, "x.csv"));
  EXPECT_EQ(fake.dialogs.boxes.size(), 1u);
}

TEST(Errortxt, WholeTable) {
  const std::pair<long, std::string> expected[] = {
      {1, "INVALID FUNCTION NUMBER"},
      {2, "FILE NOT FOUND"},
      {3, "PATH NOT FOUND"},
      {4, "TOO MANY OPEN FILES (NO HANDLES LEFT)"},
      {5, "ACCESS DENIED"},
      {6, "INVALID HANDLE"},
      {7, "MEMORY CONTROL BLOCKS DESTROYED"},
      {8, "INSUFFICIENT MEMORY"},
      {9, "INVALID MEMORY BLOCK ADDRESS"},
      {10, "INVALID ENVIRONMENT"},
      {11, "INVALID FORMAT"},
      {12, "INVALID ACCESS CODE"},
      {13, "INVALID DATA"},
      {15, "INVALID DRIVE WAS SPECIFIED"},
      {16, "ATTEMPT TO REMOVE THE CURRENT DIRECTORY"},
      {17, "NOT SAME DEVICE"},
      {18, "NO MORE FILES"},
      {19, "ATTEMPT TO WRITE ON WRITE-PROTECTED MEDIA"},
      {20, "UNKNOWN UNIT"},
      {21, "DRIVE NOT READY"},
      {22, "UNKNOWN COMMAND"},
      {23, "CYCLIC REDUNDANCY CHECK (CRC) -- PART OF DISK IS BAD"},
      {24, "BAD REQUEST STRUCTURE LENGTH"},
      {25, "SEEK ERROR"},
      {26, "UNKNOWN MEDIA TYPE"},
      {27, "SECTOR NOT FOUND"},
      {28, "PRINTER OUT OF PAPER"},
      {29, "WRITE FAULT"},
      {30, "READ FAULT"},
      {31, "GENERAL FAILURE"},
      {32, "SHARING VIOLATION"},
      {33, "LOCK VIOLATION"},
      {34, "INVALID DISK CHANGE"},
      {35, "FCB UNAVAILABLE"},
      {36, "SHARING BUFFER OVERFLOW"},
      {38, "UNABLE TO COMPLETE THE OPERATION"},
      {50, "NETWORK REQUEST NOT SUPPORTED"},
      {51, "REMOTE COMPUTER NOT LISTENING"},
      {52, "DUPLICATE NAME ON NETWORK"},
      {53, "NETWORK PATH NOT FOUND"},
      {54, "NETWORK BUSY"},
      {55, "NETWORK DEVICE NO LONGER EXISTS"},
      {56, "NETBIOS COMMAND LIMIT EXCEEDED"},
      {57, "SYSTEM ERROR, NETBIOS ERROR"},
      {58, "INCORRECT RESPONSE FROM NETWORK"},
      {59, "UNEXPECTED NETWORK ERROR"},
      {60, "INCOMPATIBLE REMOTE ADAPTER"},
      {61, "PRINT QUEUE FULL"},
      {62, "NOT ENOUGH SPACE FOR PRINT FILE"},
      {63, "PRINT FILE WAS CANCELLED"},
      {64, "NETWORK NAME WAS DENIED"},
      {65, "ACCESS DENIED"},
      {66, "NETWORK DEVICE TYPE INCORRECT"},
      {67, "NETWORK NAME NOT FOUND"},
      {68, "NETWORK NAME LIMIT EXCEEDED"},
      {69, "NETBIOS SESSION LIMIT EXCEEDED"},
      {70, "SHARING TEMPORARILY PAUSED"},
      {71, "NETWORK REQUEST NOT ACCEPTED"},
      {72, "PRINT OR DISK REDIRECTION IS PAUSED"},
      {80, "FILE EXISTS"},
      {82, "CANNOT MAKE DIRECTORY ENTRY"},
      {83, "FAIL ON INT 24"},
      {84, "TOO MANY REDIRECTIONS"},
      {85, "DUPLICATE REDIRECTION"},
      {86, "INVALID PASSWORD"},
      {87, "INVALID PARAMETER"},
      {88, "NETWORK DATA FAULT"},
      {89, "FUNCTION NOT SUPPORTED BY NETWORK"},
      {90, "REQUIRED SYSTEM COMPONENT NOT INSTALLED"},
  };
  EXPECT_EQ(std::size(expected), 69u);
  for (const auto& [number, text] : expected) {
    SCOPED_TRACE(number);
    EXPECT_EQ(ERRORTXT(number), text);
  }
}

TEST(Errortxt, NumbersOutsideTheTable) {
  const long outside[] = {0, -1, -32, 14, 37, 39, 44, 49, 73, 79, 81, 91, 255, 1000};
  for (long number : outside) {
    SCOPED_TRACE(number);
    EXPECT_EQ(ERRORTXT(number), "ERROR INDETERMINADO");
  }
}

TEST(Verpath, FolderPart) {
  const struct {
    std::string path, folder;
  } cases[] = {
      {"C:\\certs\\firma.pfx", "C:\\certs\\"},
      {"C:firma.pfx", "C:"},
      {"firma.pfx", ""},
      {"", ""},
      {"/opt/vezorad/vezorad", "/opt/vezorad/"},
      {"/vezorad", "/"},
      {"dir/sub\\file", "dir/sub\\"},
      {"dir\\sub/file", "dir\\sub/"},
      {"folder/", "folder/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VERPATH(c.path), c.folder);
  }
}

}  // namespace
}  // namespace vezorad
