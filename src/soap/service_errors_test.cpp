// SPDX-License-Identifier: Apache-2.0
#include "soap/service_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "util/run_context.h"

namespace vezorad {
namespace {

// One digest run through HAYERRORES_ZIR, with the result it must give, the text of each box in the
// order shown, and the whole error file expected afterwards.
struct ErrorCase {
  const char* label;
  ResponseDigest digest;
  bool found;
  std::vector<std::string> boxes;  // texts of the plain boxes, in order
  std::string error_file;          // "<absent>" when nothing was written
};

// Lets gtest name a failing case by its label instead of printing the digest and vectors.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

// Worked examples of the scan: in format_marker_first, ARRAYERRORESFORMATO is looked for before
// ARRAYERRORES, so the 1/a pair before it is skipped. In scan_runs_past_the_list, the scan goes to
// the end of the digest, so the 32767 pair after ARRAYOBSERVACIONES is reported too. In
// list_before_fault, a marker outranks a fault. In fault_string_alone, FAULTSTRING without
// FAULTCODE finds nothing.
const ErrorCase kCases[] = {
    {"two_pairs",
     {{"ARRAYERRORES", ""}, {"CODIGO", "101"}, {"DESCRIPCION", "x"}, {"CODIGO", "102"},
      {"DESCRIPCION", "y"}},
     true,
     {"ERROR : 101\r\nx", "ERROR : 102\r\ny"},
     "101 - x\r\n102 - y\r\n"},
    // An error list without an error is a failure that still leaves a line.
    {"empty_list",
     {{"RESULTADO", "R"}, {"ARRAYERRORES", ""}},
     true,
     {"ERROR INDETERMINADO... REVISAR XML RESPUESTA"},
     "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n"},
    {"empty_format_list",
     {{"ARRAYERRORESFORMATO", ""}, {"OBLIGADO", "S"}},
     true,
     {"ERROR INDETERMINADO... REVISAR XML RESPUESTA"},
     "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n"},
    {"list_of_codes_without_descriptions",
     {{"ARRAYERRORES", ""}, {"CODIGO", "1"}, {"CODIGO", "2"}},
     true,
     {"ERROR INDETERMINADO... REVISAR XML RESPUESTA"},
     "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n"},
    {"pairs_before_the_marker_ignored",
     {{"CODIGO", "1"}, {"DESCRIPCION", "a"}, {"ARRAYERRORES", ""}, {"CODIGO", "2"},
      {"DESCRIPCION", "b"}},
     true,
     {"ERROR : 2\r\nb"},
     "2 - b\r\n"},
    {"format_marker_first",
     {{"ARRAYERRORES", ""}, {"CODIGO", "1"}, {"DESCRIPCION", "a"},
      {"ARRAYERRORESFORMATO", ""}, {"CODIGO", "cvc-type.3.1.3"},
      {"DESCRIPCION", " El valor 'x' no es v\xE1lido."}},
     true,
     {"ERROR : cvc-type.3.1.3\r\nEl valor 'x' no es v\xE1lido."},
     "cvc-type.3.1.3 - El valor 'x' no es v\xE1lido.\r\n"},
    {"codigo_last_not_reported",
     {{"ARRAYERRORES", ""}, {"CODIGO", "1"}, {"DESCRIPCION", "a"}, {"CODIGO", "2"}},
     true,
     {"ERROR : 1\r\na"},
     "1 - a\r\n"},
    {"codigo_not_directly_followed",
     {{"ARRAYERRORES", ""}, {"CODIGO", "1"}, {"CODIGODESCRIPCION", ""}, {"DESCRIPCION", "a"},
      {"DESCRIPCION", "b"}, {"CODIGO", "3"}, {"DESCRIPCION", "c"}},
     true,
     {"ERROR : 3\r\nc"},
     "3 - c\r\n"},
    {"scan_runs_past_the_list",
     {{"ARRAYERRORES", ""}, {"CODIGO", "1"}, {"DESCRIPCION", "a"},
      {"ARRAYOBSERVACIONES", ""}, {"CODIGO", "32767"}, {"DESCRIPCION", "sin datos"}},
     true,
     {"ERROR : 1\r\na", "ERROR : 32767\r\nsin datos"},
     "1 - a\r\n32767 - sin datos\r\n"},
    {"values_trimmed",
     {{"ARRAYERRORES", ""}, {"CODIGO", " \t7  "}, {"DESCRIPCION", "\r\n d e  "}},
     true,
     {"ERROR : 7\r\nd e"},
     "7 - d e\r\n"},
    {"fault",
     {{"FAULTCODE", "soap:Server"}, {"FAULTSTRING", "x"}},
     true,
     {"ERROR : soap:Server\r\nx"},
     "soap:Server - x\r\n"},
    {"fault_without_string",
     {{"FAULTCODE", "soap:Server"}},
     true,
     {"ERROR : soap:Server\r\n"},
     "soap:Server - \r\n"},
    {"first_fault_items_only",
     {{"FAULTSTRING", "s1"}, {"FAULTCODE", "c1"}, {"FAULTCODE", "c2"}, {"FAULTSTRING", "s2"}},
     true,
     {"ERROR : c1\r\ns1"},
     "c1 - s1\r\n"},
    {"list_before_fault",
     {{"FAULTCODE", "soap:Server"}, {"FAULTSTRING", "x"}, {"ARRAYERRORES", ""},
      {"CODIGO", "5"}, {"DESCRIPCION", "e"}},
     true,
     {"ERROR : 5\r\ne"},
     "5 - e\r\n"},
    {"fault_string_alone", {{"FAULTSTRING", "x"}}, false, {}, "<absent>"},
    {"no_errors",
     {{"OBLIGADO", "S"}, {"MONTODESDE", "1"}, {"CODIGO", "1"}, {"DESCRIPCION", "a"}},
     false,
     {},
     "<absent>"},
    {"empty_digest", {}, false, {}, "<absent>"},
};

// Each test gets a fresh fake platform and settings. `run` is declared last so it is built from
// members already constructed, and it refers to `settings`, so values the test body sets are seen
// by the call.
class ServiceErrors : public ::testing::TestWithParam<ErrorCase> {
 protected:
  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};
};

TEST_P(ServiceErrors, ReportsInBoxesAndLines) {
  const ErrorCase& c = GetParam();
  // Not silent, so every reported error must also appear as a box.
  settings.LSILENCIOSO = false;
  settings.CFILEERROR = "out/tamuerro.txt";
  EXPECT_EQ(HAYERRORES_ZIR(run, c.digest), c.found);
  std::vector<std::string> texts;
  for (const auto& box : fake.dialogs.boxes) {
    EXPECT_EQ(box.kind, platform::BoxKind::kPlain);
    // CVERSION is left unset, so the title must match what RunSettings holds by default.
    EXPECT_EQ(box.title, "VEZORAD 1.2");
    texts.push_back(box.text);
  }
  // Comparing the whole vector checks the count and the order of the boxes, not only their texts.
  EXPECT_EQ(texts, c.boxes);
  // Lines end in CRLF, so two reports give "101 - x\r\n102 - y\r\n"; when nothing is reported, the
  // file must stay absent.
  EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), c.error_file);
}

// Same cases silent: the result and the file must not change while no box appears, the
// unexpected-answer box included.
TEST_P(ServiceErrors, SilentRunWritesLinesOnly) {
  const ErrorCase& c = GetParam();
  settings.LSILENCIOSO = true;
  settings.CFILEERROR = "out/tamuerro.txt";
  EXPECT_EQ(HAYERRORES_ZIR(run, c.digest), c.found);
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), c.error_file);
}

// The report must be appended after the earlier content, which stays untouched; boxes are not
// checked here.
TEST(ServiceErrorsFile, AppendsToExistingLines) {
  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};
  settings.CFILEERROR = "tamuerro.txt";
  fake.files.files["tamuerro.txt"] = "earlier\r\n";
  EXPECT_TRUE(HAYERRORES_ZIR(run, {{"FAULTCODE", "c"}, {"FAULTSTRING", "s"}}));
  EXPECT_EQ(fake.files.Content("tamuerro.txt"), "earlier\r\nc - s\r\n");
}

// Each instance is named after its label, so labels must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Digests, ServiceErrors, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vezorad
