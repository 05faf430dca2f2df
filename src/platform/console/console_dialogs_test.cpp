// SPDX-License-Identifier: Apache-2.0
#include "platform/console/console_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vezorad::platform {
namespace {

struct Shown {
  bool answer;
  std::string output;
};

Shown Show(BoxKind kind, std::string_view title, std::string_view text, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  ConsoleDialogs dialogs(in, out);
  const bool answer = dialogs.ShowBox(kind, title, text);
  return {answer, out.str()};
}

TEST(ConsoleDialogs, BoxesAreWrittenAsKindTitleTextAndAnEmptyLine) {
  struct Case {
    BoxKind kind;
    std::string title;
    std::string text;
    std::string output;
  } cases[] = {
      {BoxKind::kPlain, "VEZORAD 1.2", "OBLIGADO: S", "[plain] VEZORAD 1.2\nOBLIGADO: S\n\n"},
      {BoxKind::kWarning, "DOVAVI/ZOVAVUD", "ERROR    5 ACCESS DENIED\r\nAL BORRAR ARCHIVO x",
       "[warning] DOVAVI/ZOVAVUD\nERROR    5 ACCESS DENIED\nAL BORRAR ARCHIVO x\n\n"},
      {BoxKind::kStop, "", "Program Already Running", "[stop] \nProgram Already Running\n\n"},
      // A text that ends with CR LF gets no second line break.
      {BoxKind::kPlain, "T", "\r\nA\r\n", "[plain] T\n\nA\n\n"},
      // ";" is ordinary; 1252 bytes go out as UTF-8.
      {BoxKind::kPlain, "DEBUG... \xBF" "CONTINUA?", "a;b \xF1", "[plain] DEBUG... \xC2\xBF" "CONTINUA?\na;b \xC3\xB1\n\n"},
      {BoxKind::kPlain, "", "", "[plain] \n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const Shown shown = Show(c.kind, c.title, c.text, "S\n");
    EXPECT_FALSE(shown.answer);
    EXPECT_EQ(shown.output, c.output);
  }
}

TEST(ConsoleDialogs, QuestionAnswers) {
  struct Case {
    std::string input;
    bool answer;
  } cases[] = {
      {"S\n", true},    {"s\n", true},      {"si\n", true},  {"SI\n", true},   {"Si\r\n", true},
      {"y\n", true},    {"YES\n", true},    {"  yes \t\n", true}, {"S", true},
      {"N\n", false},   {"no\n", false},    {"\n", false},   {"", false},      {"SIN\n", false},
      {"ye\n", false},  {"S I\n", false},   {"1\n", false},  {"\nS\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input: " + c.input);
    const Shown shown = Show(BoxKind::kQuestion, "Q", "Sure?", c.input);
    EXPECT_EQ(shown.answer, c.answer);
    const std::string prompt = "[question] Q\nSure?\n\n[S/N]: ";
    EXPECT_EQ(shown.output.substr(0, prompt.size()), prompt);
    // At the end of input the prompt line is closed.
    EXPECT_EQ(shown.output.substr(prompt.size()), c.input.empty() ? "\n" : "");
  }
}

struct FormRun {
  std::optional<CuitForm> form;
  std::string output;
};

FormRun Form(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  ConsoleDialogs dialogs(in, out);
  const FormDate today{2026, 12, 13};
  FormRun run;
  run.form = dialogs.ShowCuitForm("CUIT sin separadores", today);
  run.output = out.str();
  return run;
}

TEST(ConsoleDialogs, FormTakesCuitAndDate) {
  struct Case {
    std::string input;
    std::uint64_t cuit;
    FormDate date;
  } cases[] = {
      {"20123456789\n01/02/2025\n", 20123456789ull, {2025, 2, 1}},
      {"12345678\n\n", 12345678ull, {2026, 12, 13}},  // empty date: today
      {" 7 \n 29/02/2024 \r\n", 7ull, {2024, 2, 29}},
      {"0\n1/3/2025\n", 0ull, {2025, 3, 1}},
      {"00000000001\n31/12/1999", 1ull, {1999, 12, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input: " + c.input);
    const FormRun run = Form(c.input);
    ASSERT_TRUE(run.form.has_value());
    EXPECT_EQ(run.form->cuit, c.cuit);
    EXPECT_EQ(run.form->date.year, c.date.year);
    EXPECT_EQ(run.form->date.month, c.date.month);
    EXPECT_EQ(run.form->date.day, c.date.day);
    EXPECT_EQ(run.output, "[form] CUIT sin separadores\nCUIT: FECHA (dd/mm/aaaa): \n");
  }
}

TEST(ConsoleDialogs, FormAsksAgainForAWrongCuitOrDate) {
  // Each wrong entry repeats its prompt once; the last entries are good.
  struct Case {
    std::string input;
    int cuit_prompts;
    int date_prompts;
  } cases[] = {
      {"\n20123456789\n\n", 2, 1},               // empty CUIT
      {"123456789012\n1\n\n", 2, 1},             // twelve digits
      {"20-12345678-9\n1\n\n", 2, 1},            // separators
      {"-1\nabc\n1\n\n", 3, 1},
      {"1\n30/02/2025\n\n", 1, 2},               // no such day
      {"1\n29/02/2025\n28/02/2025\n", 1, 2},     // not a leap year
      {"1\n32/01/2025\n13/13/2025\n1/1/2025\n", 1, 3},
      {"1\n2025-01-01\n01/01/25\n01/01/2025\n", 1, 3},
      {"1\n00/01/2025\n01/00/2025\n01/01/0000\n\n", 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input: " + c.input);
    const FormRun run = Form(c.input);
    ASSERT_TRUE(run.form.has_value());
    std::string expected = "[form] CUIT sin separadores\n";
    for (int i = 0; i < c.cuit_prompts; ++i) expected += "CUIT: ";
    for (int i = 0; i < c.date_prompts; ++i) expected += "FECHA (dd/mm/aaaa): ";
    EXPECT_EQ(run.output, expected + "\n");
  }
}

TEST(ConsoleDialogs, EndOfInputCancelsTheForm) {
  const std::string inputs[] = {"", "abc\n", "20123456789\n", "20123456789\n30/02/2025\n"};
  for (const std::string& input : inputs) {
    SCOPED_TRACE("input: " + input);
    EXPECT_FALSE(Form(input).form.has_value());
  }
}

}  // namespace
}  // namespace vezorad::platform
