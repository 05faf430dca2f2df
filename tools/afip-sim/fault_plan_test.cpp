// SPDX-License-Identifier: Apache-2.0
#include "fault_plan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace afipsim {
namespace {

// Every mode word parses to its kind, and describe() gives its log form, with "none" logged as
// normal.
TEST(FaultPlan, ParsesModes) {
  struct Case {
    const char* mode;
    FaultKind kind;
    const char* describe;
  };
  const Case cases[] = {{"empty", FaultKind::empty, "fault=empty"},    {"html", FaultKind::html, "fault=html"},
                        {"500", FaultKind::soap500, "fault=500"},      {"masked", FaultKind::masked, "fault=masked"},
                        {"slow:5", FaultKind::slow, "fault=slow:5"},   {"close", FaultKind::close, "fault=close"},
                        {"truncate", FaultKind::truncate, "fault=truncate"}, {"none", FaultKind::none, "normal"},
                        {"file=/a/b.xml", FaultKind::file, "file=/a/b.xml"},
                        {"apply-then-drop", FaultKind::apply_then_drop, "fault=apply-then-drop"},
                        {"endless", FaultKind::endless, "fault=endless"}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string error;
    const auto a = parse_fault_mode(c.mode, error);
    ASSERT_TRUE(a.has_value()) << error;
    EXPECT_EQ(c.kind, a->kind);
    EXPECT_EQ(c.describe, a->describe());
  }
}

TEST(FaultPlan, RefusesUnknownModesAndLines) {
  // Each is refused with a message: missing or non-numeric seconds, a capitalized name, an empty
  // path, an unknown word.
  for (const char* mode : {"slow", "slow:", "slow:x", "Empty", "file=", "timeout"}) {
    SCOPED_TRACE(mode);
    std::string error;
    EXPECT_FALSE(parse_fault_mode(mode, error).has_value());
    EXPECT_FALSE(error.empty());
  }
  // Refused lines: an empty one, a modifier without a mode, two modes, an unknown target, a status
  // below 100, a stray word.
  for (const char* line : {"", "status=500", "fault=empty fault=html", "target=both fault=empty",
                           "fault=empty status=99", "fault=empty extra"}) {
    SCOPED_TRACE(line);
    std::string error;
    EXPECT_FALSE(parse_control_line(line, error).has_value());
  }
}

TEST(FaultPlan, ParsesControlLines) {
  std::string error;
  auto a = parse_control_line("file=/x/answer.xml status=500 content-type=text/plain", error);
  ASSERT_TRUE(a.has_value()) << error;
  EXPECT_EQ(FaultKind::file, a->kind);
  EXPECT_EQ("/x/answer.xml", a->file);
  EXPECT_EQ(Target::wsfecred, a->target);
  EXPECT_EQ(std::optional<int>(500), a->status);
  EXPECT_EQ(std::optional<std::string>("text/plain"), a->content_type);

  // Leading and repeated blanks are ignored, and content-type=none is stored as an empty string.
  a = parse_control_line("  target=wsaa   fault=slow:2 content-type=none", error);
  ASSERT_TRUE(a.has_value()) << error;
  EXPECT_EQ(Target::wsaa, a->target);
  EXPECT_EQ(2, a->slow_seconds);
  EXPECT_EQ(std::optional<std::string>(""), a->content_type);
}

// Reads the whole file back, to compare it with the expected remaining script.
std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Drives one file through take for both services and checks the file after each rewrite.
TEST(FaultPlan, ControlFileHandsOutLinesPerService) {
  // mkstemp fills in the XXXXXX and creates the file; the ofstream then writes the script into it.
  char path[] = "/tmp/afip-sim-control.XXXXXX";
  ASSERT_NE(-1, mkstemp(path));
  {
    std::ofstream out(path);
    out << "# scripted\n"
           "target=wsaa fault=empty\n"
           "fault=html\n"
           "bogus line\n"
           "target=any fault=500\n"
           "file=/x.xml\n";
  }
  ControlFile control(path);
  auto a = control.take(Service::wsfecred);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(FaultKind::html, a->kind);
  // The first wsfecred take passes over the wsaa line and takes "fault=html"; the bogus line stays
  // because it comes after the match.
  EXPECT_EQ("# scripted\ntarget=wsaa fault=empty\nbogus line\ntarget=any fault=500\nfile=/x.xml\n", read_all(path));

  a = control.take(Service::wsaa);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(FaultKind::empty, a->kind);

  // The malformed line is dropped when reached; "any" serves WSFECRED too.
  a = control.take(Service::wsfecred);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(FaultKind::soap500, a->kind);
  EXPECT_EQ("# scripted\nfile=/x.xml\n", read_all(path));

  // Only file=/x.xml remains, and it targets wsfecred by default, so wsaa gets nothing.
  EXPECT_FALSE(control.take(Service::wsaa).has_value());
  a = control.take(Service::wsfecred);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(FaultKind::file, a->kind);
  EXPECT_FALSE(control.take(Service::wsfecred).has_value());
  std::remove(path);
  EXPECT_FALSE(control.take(Service::wsfecred).has_value());  // a missing file means no script
}

// The masked fault has the sample's form: 39 bytes, no line end, no type.
TEST(FaultPlan, MaskedAnswerHasTheGatewaysForm) {
  const HttpAnswer a = masked_answer(1716299920118LL);  // 2024-05-21T10:58:40.118-03:00
  EXPECT_EQ(200, a.status);
  EXPECT_EQ("", a.content_type);
  // more converts to false, so nothing follows the body.
  EXPECT_FALSE(static_cast<bool>(a.more));
  EXPECT_EQ("BL1716299920118 2024-05-21 10:58:40 500", a.body);
  // The sample's id and time differ from this answer's, so only its length and its last four bytes
  // are compared.
  std::ifstream in(std::string(AFIP_SAMPLES_DIR) + "/fault.f5-masked.txt", std::ios::binary);
  std::ostringstream sample;
  sample << in.rdbuf();
  EXPECT_EQ(sample.str().size(), a.body.size());
  EXPECT_EQ(sample.str().substr(35), a.body.substr(35));  // " 500", no line end
}

}  // namespace
}  // namespace afipsim
