// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/process_runner.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "platform/win32/wide_text.h"

namespace vezorad::platform {
namespace {

// A handle closed when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  HANDLE* out() {
    Close();
    return &h_;
  }
  void Reset(HANDLE h) {
    Close();
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
  void Close() {
    if (h_ != nullptr) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// A pipe whose write end the child inherits and whose read end it does not.
bool MakePipe(Handle& read_end, Handle& write_end) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(read_end.out(), write_end.out(), &inherit, 0)) return false;
  return ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// Reads a pipe to its end; keeps the first `limit` bytes it read.
void Drain(HANDLE pipe, std::string* keep, std::size_t limit) {
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    if (keep->size() < limit) keep->append(buffer, std::min<std::size_t>(n, limit - keep->size()));
  }
}

std::wstring UpperName(std::wstring_view entry) {
  // "=C:=C:\..." entries keep their leading '='.
  const std::size_t equals = entry.find(L'=', 1);
  const std::wstring name(entry.substr(0, equals));
  if (name.empty()) return name;
  // The system's own upper case, whatever the C runtime's locale.
  std::wstring upper(name.size(), L'\0');
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(),
                                static_cast<int>(name.size()), upper.data(),
                                static_cast<int>(upper.size()), nullptr, nullptr, 0);
  return n == static_cast<int>(upper.size()) ? upper : name;
}

bool HasFolder(std::wstring_view name) {
  return name.find_first_of(L"\\/:") != std::wstring_view::npos;
}

// The program file for argv[0]: a name with a folder as it is, otherwise
// the first match on PATH. Empty when it cannot be found.
std::wstring FindProgram(const std::wstring& name) {
  if (HasFolder(name)) return name;
  const DWORD path_size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (path_size == 0) return std::wstring();
  std::wstring path(path_size, L'\0');
  const DWORD path_length = ::GetEnvironmentVariableW(L"PATH", path.data(), path_size);
  if (path_length == 0 || path_length >= path_size) return std::wstring();
  path.resize(path_length);
  std::wstring found(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = ::SearchPathW(path.c_str(), name.c_str(), L".exe",
                                  static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (n == 0) return std::wstring();
    if (n < found.size()) {
      found.resize(n);
      return found;
    }
    found.assign(n, L'\0');
  }
  return std::wstring();
}

// True when the child and every process of its job have ended within
// `seconds`: a grandchild still holding the pipes counts as still running.
bool EndsWithin(HANDLE job, HANDLE process, long seconds) {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  const ULONGLONG now = ::GetTickCount64();
  if (::WaitForSingleObject(process, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) {
    return false;
  }
  while (job != nullptr) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                     nullptr) ||
        info.ActiveProcesses == 0) {
      return true;
    }
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(10);
  }
  return true;
}

std::vector<std::wstring> CurrentEnvironment() {
  std::vector<std::wstring> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* p = block; *p != L'\0'; p += entries.back().size() + 1) {
    entries.emplace_back(p);
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace

std::wstring QuoteArgument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Each backslash before a quote doubled, and one more for the quote.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote doubled, so it stays a quote.
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring BuildCommandLine(const std::vector<std::wstring>& argv) {
  std::wstring line;
  for (const std::wstring& argument : argv) {
    if (!line.empty()) line += L' ';
    line += QuoteArgument(argument);
  }
  return line;
}

std::wstring BuildEnvironmentBlock(const std::vector<std::wstring>& current,
                                   const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
  std::vector<std::pair<std::wstring, std::wstring>> entries;  // upper-case name, entry
  for (const std::wstring& entry : current) {
    const std::wstring name = UpperName(entry);
    bool overridden = false;
    for (const auto& [key, value] : extra) {
      if (UpperName(key + L"=") == name) overridden = true;
    }
    if (!overridden) entries.emplace_back(name, entry);
  }
  for (const auto& [key, value] : extra) entries.emplace_back(UpperName(key + L"="), key + L"=" + value);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry.second;
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

ProcessResult RunChildProcess(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& extra_env,
                              long timeout_seconds) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) return result;

  std::vector<std::wstring> args;
  for (const std::string& a : argv) args.push_back(Cp1252ToWide(a));
  const std::wstring program = FindProgram(args[0]);
  if (program.empty()) return result;
  std::wstring command_line = BuildCommandLine(args);

  std::vector<std::pair<std::wstring, std::wstring>> extra;
  for (const auto& [key, value] : extra_env) extra.emplace_back(Cp1252ToWide(key), Cp1252ToWide(value));
  std::wstring environment = BuildEnvironmentBlock(CurrentEnvironment(), extra);

  Handle out_read, out_write, err_read, err_write, input;
  if (!MakePipe(out_read, out_write) || !MakePipe(err_read, err_write)) return result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  input.Reset(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (input.get() == nullptr) return result;

  // Every process the child starts stays in its job, so a time-out ends
  // them all; closing the job's last handle ends them too.
  Handle job;
  job.Reset(::CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) return result;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

  // Exactly the three standard handles pass to the child, whatever else
  // this process holds inheritable.
  HANDLE inherited[3] = {input.get(), out_write.get(), err_write.get()};
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_storage(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return result;
  const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                  inherited, sizeof inherited, nullptr, nullptr);
  if (!listed) {
    ::DeleteProcThreadAttributeList(list);
    return result;
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = list;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(
      program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
          CREATE_SUSPENDED,
      environment.data(), nullptr, &startup.StartupInfo, &process);
  ::DeleteProcThreadAttributeList(list);
  // The parent keeps only the read ends, so end of file arrives when the
  // child (and whatever inherited its handles) has finished writing.
  out_write.Close();
  err_write.Close();
  input.Close();
  if (!started) return result;
  // In the job before it runs a single instruction, so nothing it starts
  // escapes it. Where the system refuses (a job that forbids nesting), the
  // time-out still ends the child itself.
  if (!::AssignProcessToJobObject(job.get(), process.hProcess)) job.Close();
  ::ResumeThread(process.hThread);
  ::CloseHandle(process.hThread);

  // Both pipes read at once, so a child that fills one never blocks on it;
  // this thread waits for the child meanwhile.
  std::string out_bytes, err_bytes;
  std::thread drain_out(
      [&out_read, &out_bytes] { Drain(out_read.get(), &out_bytes, kMaxProcessOutput); });
  std::thread drain_err([&err_read, &err_bytes] {
    Drain(err_read.get(), &err_bytes, std::numeric_limits<std::size_t>::max());
  });
  if (timeout_seconds > 0 && !EndsWithin(job.get(), process.hProcess, timeout_seconds)) {
    // The time is up: the child and everything it started end at once,
    // which also closes the pipes they held.
    if (job.get() != nullptr) {
      ::TerminateJobObject(job.get(), 128 + 9);
    } else {
      ::TerminateProcess(process.hProcess, 128 + 9);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    result.timed_out = true;
  }
  drain_err.join();
  drain_out.join();
  if (timeout_seconds <= 0) ::WaitForSingleObject(process.hProcess, INFINITE);

  DWORD code = 0;
  result.exit_status =
      ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
  ::CloseHandle(process.hProcess);
  result.stderr_text = ForeignTextToCp1252(err_bytes);
  result.stdout_text = ForeignTextToCp1252(out_bytes);
  return result;
}

}  // namespace vezorad::platform
