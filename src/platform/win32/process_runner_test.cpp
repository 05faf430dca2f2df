// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/process_runner.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/wide_text.h"

namespace vezorad::platform {
namespace {

// The child program built beside this test program (tests/win32/echo_args.cpp).
std::string EchoProgram() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, n);
  path.resize(path.find_last_of(L'\\') + 1);
  return WideToCp1252(path + L"echo_args.exe");
}

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::wstring GetVariable(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
  return n == 0 ? std::wstring() : std::wstring(buffer, n);
}

// Sets an environment variable of this process for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value)
      : name_(name), old_(GetVariable(name)) {
    had_ = !old_.empty();
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool had_ = false;
};

struct QuoteCase {
  std::wstring argument;
  std::wstring quoted;
};

// Spaces, tabs, quotes, backslashes before quotes and at the end.
const QuoteCase kQuoteCases[] = {
    {L"plain", L"plain"},
    {L"", L"\"\""},
    {L"two words", L"\"two words\""},
    {L"tab\there", L"\"tab\there\""},
    {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
    {L"a\"b", L"\"a\\\"b\""},
    {L"\"", L"\"\\\"\""},
    {L"C:\\folder\\file", L"C:\\folder\\file"},
    {L"C:\\folder\\", L"C:\\folder\\"},
    {L"C:\\my folder\\", L"\"C:\\my folder\\\\\""},
    {L"C:\\my folder\\\\", L"\"C:\\my folder\\\\\\\\\""},
    {L"back\\\"quote", L"\"back\\\\\\\"quote\""},
    {L"\\\\server\\share name\\", L"\"\\\\server\\share name\\\\\""},
    {L"  ", L"\"  \""},
    {L"a\\\\b c", L"\"a\\\\b c\""},
    {L"-passin env:VEZORAD_PASS", L"\"-passin env:VEZORAD_PASS\""},
    {L"\u00F1 \u00E1 \u20AC", L"\"\u00F1 \u00E1 \u20AC\""},
};

TEST(CommandLineTest, ArgumentsAreQuotedForTheRuntimeRules) {
  for (const QuoteCase& c : kQuoteCases) {
    SCOPED_TRACE(WideToCp1252(c.argument));
    EXPECT_EQ(QuoteArgument(c.argument), c.quoted);
  }
}

// CommandLineToArgvW reads every argument back unchanged.
TEST(CommandLineTest, TheSystemsParserReadsEveryArgumentBack) {
  std::vector<std::wstring> argv{L"C:\\Program Files\\x.exe"};
  for (const QuoteCase& c : kQuoteCases) argv.push_back(c.argument);
  const std::wstring line = BuildCommandLine(argv);
  int count = 0;
  wchar_t** parsed = ::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(count, static_cast<int>(argv.size()));
  for (int i = 0; i < count; ++i) EXPECT_EQ(std::wstring(parsed[i]), argv[i]) << i;
  ::LocalFree(parsed);
}

TEST(EnvironmentBlockTest, SortedByNameWithExtrasOverridingWithoutRegardToCase) {
  const std::vector<std::wstring> current{L"Path=C:\\w", L"=C:=C:\\x", L"zeta=1", L"Alpha=2",
                                          L"SECRET=old"};
  const std::wstring block =
      BuildEnvironmentBlock(current, {{L"secret", L"new \u00F1"}, {L"beta", L""}});
  const std::wstring expected = std::wstring(L"=C:=C:\\x") + L'\0' + L"Alpha=2" + L'\0' +
                                L"beta=" + L'\0' + L"Path=C:\\w" + L'\0' + L"secret=new \u00F1" +
                                L'\0' + L"zeta=1" + L'\0' + L'\0';
  EXPECT_EQ(block, expected);
}

TEST(EnvironmentBlockTest, AnEmptyBlockIsTwoNuls) {
  EXPECT_EQ(BuildEnvironmentBlock({}, {}), std::wstring(2, L'\0'));
}

class ProcessRunnerTest : public ::testing::Test {
 protected:
  const std::string echo_ = EchoProgram();
};

// Every argument of the quoting table arrives unchanged in a real child,
// where the C runtime and CommandLineToArgvW read the same.
TEST_F(ProcessRunnerTest, ArgumentsSurviveTheTripToAChild) {
  std::vector<std::string> argv{echo_};
  std::string expected;
  for (const QuoteCase& c : kQuoteCases) {
    argv.push_back(WideToCp1252(c.argument));
    expected += WideToCp1252(c.argument) + "\n";
  }
  const ProcessResult result = RunChildProcess(argv, {});
  EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
  EXPECT_EQ(result.stderr_text, expected);
}

TEST_F(ProcessRunnerTest, TheExitCodeIsTheChilds) {
  for (const int code : {0, 1, 3, 255, 1000}) {
    SCOPED_TRACE(code);
    const ProcessResult result = RunChildProcess({echo_}, {{"ECHO_EXIT", std::to_string(code)}});
    EXPECT_EQ(result.exit_status, code);
    EXPECT_EQ(result.stderr_text, "");
  }
}

// The extra variables reach the child only; one of the same name in other
// letter case is replaced, not doubled.
TEST_F(ProcessRunnerTest, ExtraEnvironmentReachesTheChildOnly) {
  ProcessResult result = RunChildProcess(
      {echo_}, {{"ECHO_ENV", "VEZORAD_TEST_SECRET"}, {"VEZORAD_TEST_SECRET", "p\xE1ss w\x80rd"}});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.stderr_text, "VEZORAD_TEST_SECRET=p\xE1ss w\x80rd\n");
  EXPECT_EQ(GetVariable(L"VEZORAD_TEST_SECRET"), L"");

  ScopedVariable parent(L"VEZORAD_TEST_CASE", L"parent");
  result = RunChildProcess({echo_}, {{"ECHO_ENV", "VEZORAD_TEST_CASE"},
                                     {"vezorad_test_case", "child"}});
  EXPECT_EQ(result.stderr_text, "VEZORAD_TEST_CASE=child\n");
  EXPECT_EQ(GetVariable(L"VEZORAD_TEST_CASE"), L"parent");

  result = RunChildProcess({echo_}, {{"ECHO_ENV", "VEZORAD_TEST_CASE"}});
  EXPECT_EQ(result.stderr_text, "VEZORAD_TEST_CASE=parent\n");
}

TEST_F(ProcessRunnerTest, StandardInputIsEmpty) {
  const ProcessResult result = RunChildProcess({echo_}, {{"ECHO_STDIN", "1"}});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.stderr_text, "stdin:0\n");
}

// A child that fills both pipes far past their buffers still ends: both are
// read at once; standard output is dropped.
TEST_F(ProcessRunnerTest, BothPipesAreDrainedAndOnlyStandardErrorKept) {
  const ProcessResult result = RunChildProcess({echo_, "end"}, {{"ECHO_FLOOD", "1000000"}});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.stderr_text, std::string(1000000, 'x') + "\nend\n");
}

// A child that outlives the time-out is ended with everything it started,
// also a grandchild that holds the pipes after the child has gone; what was
// written before is kept. Within the time-out nothing changes.
TEST_F(ProcessRunnerTest, TimeOutEndsTheChildAndEveryProcessItStarted) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {
      {"sleeping child", {{"ECHO_SLEEP", "30"}}},
      {"grandchild holding the pipes", {{"ECHO_SPAWN", "1"}, {"ECHO_SLEEP", "30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ULONGLONG start = ::GetTickCount64();
    const ProcessResult result = RunChildProcess({echo_, "started"}, c.env, 1);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.stderr_text.substr(0, 8), "started\n");
    // Ended by the time-out, not by the child's own 30 seconds.
    EXPECT_LT(::GetTickCount64() - start, 20000u);
    const std::size_t at = result.stderr_text.find("spawned ");
    if (at == std::string::npos) {
      EXPECT_EQ(result.exit_status, 128 + 9);
      continue;
    }
    const DWORD pid = std::stoul(result.stderr_text.substr(at + 8));
    HANDLE grandchild = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (grandchild != nullptr) {
      EXPECT_EQ(::WaitForSingleObject(grandchild, 5000), WAIT_OBJECT_0) << "grandchild still runs";
      ::CloseHandle(grandchild);
    }
  }
  const ProcessResult quick = RunChildProcess({echo_}, {{"ECHO_EXIT", "3"}}, 30);
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.exit_status, 3);
}

TEST_F(ProcessRunnerTest, AProgramThatCannotStartGivesMinusOne) {
  const std::vector<std::vector<std::string>> cases{
      {},
      {""},
      {"vezorad-no-such-program"},
      {Folder(echo_) + "\\no-such-program.exe"},
      {Folder(echo_) + "\\no such folder\\echo_args.exe", "x"},
  };
  for (const auto& argv : cases) {
    SCOPED_TRACE(argv.empty() ? "(none)" : argv[0]);
    const ProcessResult result = RunChildProcess(argv, {});
    EXPECT_EQ(result.exit_status, -1);
    EXPECT_EQ(result.stderr_text, "");
  }
}

// A bare name is looked for on PATH, ".exe" added; the working folder is
// not searched.
TEST_F(ProcessRunnerTest, ABareNameIsFoundOnPathOnly) {
  const std::wstring folder = Cp1252ToWide(Folder(echo_));
  {
    ScopedVariable path(L"PATH", L"C:\\vezorad-nowhere;" + folder + L";" + GetVariable(L"PATH"));
    const ProcessResult result = RunChildProcess({"echo_args", "found"}, {});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_text, "found\n");
  }
  wchar_t old_folder[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, old_folder);
  ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
  ScopedVariable path(L"PATH", L"C:\\vezorad-nowhere");
  const ProcessResult result = RunChildProcess({"echo_args", "found"}, {});
  ::SetCurrentDirectoryW(old_folder);
  EXPECT_EQ(result.exit_status, -1);
}

}  // namespace
}  // namespace vezorad::platform
