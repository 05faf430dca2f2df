// SPDX-License-Identifier: Apache-2.0
#include "auth/leftovers.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "util/clock.h"

namespace vezorad::testing {
namespace {

// Accepted names: ".tkt", ".crt" or ".key" followed by ".tmp<digits>-<digits>", or
// "tamugfc_<name>.csv" followed by the same.
TEST(LeftoverTemporaryName, OnlyAReplacementsTemporaryBesideATicketCertificateOrKey) {
  const char* leftovers[] = {
      "tamugfc_20111111112_test.tkt.tmp4242-0",
      "tamugfc_20111111112_prod.tkt.tmp1-99",
      "20111111112_test.crt.tmp31337-0",
      "20111111112_prod.key.tmp7-3",
      "x.tkt.tmp0-0",
      "tamugfc_listadocbtes.csv.tmp1765700000123-0",
      "tamugfc_tabla_motivosderechazo.csv.tmp5-3",
  };
  // Rejected names: a suffix that is missing or malformed, a ".source" or other extension before
  // ".tmp", a list name without the "tamugfc_" prefix or with nothing after it, and nothing before
  // ".tkt".
  const char* others[] = {
      "tamugfc_20111111112_test.tkt",
      "tamugfc_20111111112_test.tkt.rejected",
      "tamugfc_20111111112_test.tkt.tmp",
      "tamugfc_20111111112_test.tkt.tmp42",
      "tamugfc_20111111112_test.tkt.tmp42-",
      "tamugfc_20111111112_test.tkt.tmp-1",
      "tamugfc_20111111112_test.tkt.tmp42-1x",
      "tamugfc_20111111112_test.tkt.tmpa-1",
      "20111111112_test.source.tmp1-0",
      "tamucae.csv.tmp1-0",
      "tamugfc_.csv.tmp1-0",
      "tamugfc_listadocbtes.csv",
      "tamugfc_listadocbtes.csv.tmp12",
      "listadocbtes.csv.tmp1-0",
      ".tkt.tmp1-0",
      "notes.tmp1-2",
      "firmado.tmp",
      "",
  };
  for (const char* name : leftovers) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsLeftoverTemporaryName(name));
  }
  for (const char* name : others) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsLeftoverTemporaryName(name));
  }
}

// The input and output folders differ here, so both are scanned.
class LeftoversTest : public ::testing::Test {
 protected:
  LeftoversTest() {
    settings.CPATHIN = "in/";
    settings.CPATHOUT = "out/";
  }

  // Puts a file last modified `age_seconds` before the fake clock's now.
  void Put(const std::string& path, std::int64_t age_seconds) {
    // Uses the same conversion of the fake clock as RemoveLeftovers, so `age_seconds` is measured
    // exactly against its cutoff.
    const std::int64_t now_ns =
        static_cast<std::int64_t>(InstantOf(fake.system.now).time_since_epoch().count()) * 1000000;
    fake.files.files[path] = "x";
    fake.files.modified[path] = now_ns - age_seconds * 1000000000;
  }

  // Lists every path the fake holds, in its map's order; the tests compare the result with sorted
  // lists.
  std::vector<std::string> Present() const {
    std::vector<std::string> paths;
    for (const auto& [path, content] : fake.files.files) paths.push_back(path);
    return paths;
  }

  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};
};

// Files of a running copy look like a killed run's: only their age or the
// absence of any other copy tells them apart.
TEST_F(LeftoversTest, RemovedWhenNoOtherCopyRunsOrWhenOlderThanAnyRun) {
  // One of each kind of leftover: the three working-folder files, temporaries of a ticket, a
  // certificate and a key, and a list temporary.
  const std::vector<std::string> leftovers = {
      "firmado.tmp",
      "pedido_ticket.xml",
      "tempcrt.pem",
      "out/tamugfc_20111111112_test.tkt.tmp4242-0",
      "in/20111111112_test.crt.tmp4242-0",
      "in/20111111112_test.key.tmp4242-1",
      "out/tamugfc_listadocbtes.csv.tmp1765700000123-0",
  };
  // At the limit, a file is kept because the age check uses "<="; one dated an hour ahead has a
  // negative age and is kept while another copy may run.
  struct Case {
    std::string name;
    bool other_copy;
    std::int64_t age_seconds;
    bool removed;
  } cases[] = {
      {"no other copy, just written", false, 0, true},
      {"no other copy, an hour old", false, 3600, true},
      {"another copy, just written", true, 0, false},
      {"another copy, at the limit", true, kLeftoverAgeSeconds, false},
      {"another copy, past the limit", true, kLeftoverAgeSeconds + 1, true},
      {"another copy, a day old", true, 86400, true},
      {"another copy, dated in the future", true, -3600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    fake.system.other_copy_running = c.other_copy;
    for (const std::string& path : leftovers) Put(path, c.age_seconds);
    // A case removes either all seven leftovers or none of them.
    EXPECT_EQ(RemoveLeftovers(run), c.removed ? static_cast<int>(leftovers.size()) : 0);
    std::vector<std::string> expected;
    if (!c.removed) expected = leftovers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Present(), expected);
  }
}

// At a day old, age alone would remove any candidate, so a count of 1 shows that only the working
// folder's "firmado.tmp" is a candidate.
TEST_F(LeftoversTest, EverythingElseStays) {
  const std::vector<std::string> kept = {
      "out/tamugfc_20111111112_test.tkt",
      "out/tamugfc_20111111112_test.tkt.rejected",
      "out/tamucae.csv",
      "out/tamuerro.txt",
      "out/firmado.tmp",              // only the working folder's are the request's
      "in/pedido_ticket.xml",
      "in/20111111112_test.crt",
      "in/20111111112_test.key",
      "in/20111111112_test.source",
      "in/notes.tmp1-2",
      "in/tamugfc_listadocbtes.csv",
      "out/tamugfc_listadocbtes.csv",
      "other/x.tkt.tmp1-0",           // neither the input nor the output folder
      "comando.bat",
      "rawresponse.txt",
      "tamugfc_20111111112_test.tkt.tmp1-0.keep",
  };
  for (const std::string& path : kept) Put(path, 86400);
  Put("firmado.tmp", 86400);
  EXPECT_EQ(RemoveLeftovers(run), 1);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Present(), expected);
}

// With both folders empty, the working folder is scanned once. That gives two temporaries plus
// "tempcrt.pem", for 3 removals, while the plain ticket file stays.
TEST_F(LeftoversTest, WorkingFolderAsInputAndOutputFolder) {
  settings.CPATHIN = "";
  settings.CPATHOUT = "";
  Put("tamugfc_20111111112_test.tkt.tmp12-0", 0);
  Put("20111111112_test.key.tmp12-0", 0);
  Put("tamugfc_20111111112_test.tkt", 0);
  Put("tempcrt.pem", 0);
  EXPECT_EQ(RemoveLeftovers(run), 3);
  EXPECT_EQ(Present(), std::vector<std::string>{"tamugfc_20111111112_test.tkt"});
}

// A removal error leaves "firmado.tmp" in place, uncounted and without a box, while the other
// leftover is still removed.
TEST_F(LeftoversTest, AFileThatCannotBeRemovedIsLeftAndNothingIsShown) {
  Put("firmado.tmp", 0);
  Put("out/tamugfc_20111111112_test.tkt.tmp9-0", 0);
  fake.files.remove_errors["firmado.tmp"] = 5;
  EXPECT_EQ(RemoveLeftovers(run), 1);
  EXPECT_EQ(Present(), std::vector<std::string>{"firmado.tmp"});
  EXPECT_TRUE(fake.dialogs.boxes.empty());
}

}  // namespace
}  // namespace vezorad::testing
