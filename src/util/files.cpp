// SPDX-License-Identifier: Apache-2.0
// Line files, deletion with reporting, error texts and folder parts of paths.
#include "util/files.h"

#include <utility>

#include "util/unwritable.h"
#include "util/values.h"

namespace vezorad {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDeleteBoxTitle = "DOVAVI/ZOVAVUD";

// The error-text table, texts as written before upper-casing.
constexpr std::pair<long, std::string_view> kErrorTexts[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files (no handles left)"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {15, "Invalid drive was specified"},
    {16, "Attempt to remove the current directory"},
    {17, "Not same device"},
    {18, "No more files"},
    {19, "Attempt to write on write-protected media"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "Cyclic redundancy check (CRC) -- part of disk is bad"},
    {24, "Bad request structure length"},
    {25, "Seek error"},
    {26, "Unknown media type"},
    {27, "Sector not found"},
    {28, "Printer out of paper"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {34, "Invalid disk change"},
    {35, "FCB unavailable"},
    {36, "Sharing buffer overflow"},
    {38, "Unable to complete the operation"},
    {50, "Network request not supported"},
    {51, "Remote computer not listening"},
    {52, "Duplicate name on network"},
    {53, "Network path not found"},
    {54, "Network busy"},
    {55, "Network device no longer exists"},
    {56, "NETBIOS command limit exceeded"},
    {57, "System error, NETBIOS error"},
    {58, "Incorrect response from network"},
    {59, "Unexpected network error"},
    {60, "Incompatible remote adapter"},
    {61, "Print queue full"},
    {62, "Not enough space for print file"},
    {63, "Print file was cancelled"},
    {64, "Network name was denied"},
    {65, "Access denied"},
    {66, "Network device type incorrect"},
    {67, "Network name not found"},
    {68, "Network name limit exceeded"},
    {69, "NETBIOS session limit exceeded"},
    {70, "Sharing temporarily paused"},
    {71, "Network request not accepted"},
    {72, "Print or disk redirection is paused"},
    {80, "File exists"},
    {82, "Cannot make directory entry"},
    {83, "Fail on INT 24"},
    {84, "Too many redirections"},
    {85, "Duplicate redirection"},
    {86, "Invalid password"},
    {87, "Invalid parameter"},
    {88, "Network data fault"},
    {89, "Function not supported by network"},
    {90, "Required system component not installed"},
};
static_assert(std::size(kErrorTexts) == 69);

// Appends whole lines; a refusal of the error file is reported here, since
// there is no other file to report it to.
// Notes in the run's outcome the lines meant for the error file (written or
// not) and those appended to a result file of the output folder.
void RecordLines(RunContext& run, const std::string& path, std::string_view bytes, bool written) {
  if (run.outcome == nullptr) return;
  if (path == run.settings.CFILEERROR) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      std::size_t end = bytes.find(kLineEnd, pos);
      if (end == std::string_view::npos) end = bytes.size();
      run.outcome->error_lines.emplace_back(bytes.substr(pos, end - pos));
      pos = end + kLineEnd.size();
    }
    return;
  }
  const bool result = path.size() > 4 && path.compare(path.size() - 4, 4, ".csv") == 0 &&
                      VERPATH(path) == run.settings.CPATHOUT;
  if (!result || !written) return;
  long lines = 0;
  for (std::size_t at = bytes.find(kLineEnd); at != std::string_view::npos;
       at = bytes.find(kLineEnd, at + kLineEnd.size())) {
    ++lines;
  }
  run.outcome->result_lines[path] += lines;
}

bool AppendLines(RunContext& run, const std::string& path, std::string_view bytes) {
  // Append creates a missing file and never truncates one that exists, so a
  // file that cannot be opened for a moment keeps its lines.
  const bool written = run.os.files.Append(path, bytes);
  RecordLines(run, path, bytes, written);
  if (written) return true;
  if (path == run.settings.CFILEERROR) ReportLostErrorLines(run, bytes);
  return false;
}

}  // namespace

std::size_t ALENG(const std::vector<std::optional<std::string>>& list) {
  std::size_t n = 0;
  while (n < list.size() && list[n].has_value()) ++n;
  return n;
}

bool WRITEFILE(RunContext& run, const std::string& path, std::string_view line) {
  std::string bytes(line);
  bytes += kLineEnd;
  return AppendLines(run, path, bytes);
}

bool WRITEFILE(RunContext& run, const std::string& path,
               const std::vector<std::optional<std::string>>& lines) {
  std::string bytes;
  const std::size_t count = ALENG(lines);
  for (std::size_t i = 0; i < count; ++i) {
    bytes += *lines[i];
    bytes += kLineEnd;
  }
  return AppendLines(run, path, bytes);
}

bool BORRA(RunContext& run, const std::string& path) {
  if (!run.os.files.Exists(path)) return true;
  const int number = run.os.files.Remove(path);
  if (number != 0) {
    const std::string error = "ERROR " + STR(number, 4) + " " + ERRORTXT(number);
    RaiseFailure(run, FailureClass::kUnwritable);
    WarningBox(run, kDeleteBoxTitle, error + "\r\nAL BORRAR ARCHIVO " + path);
    WRITEFILE(run, run.settings.CFILEERROR, error + " AL BORRAR " + path);
    return false;
  }
  if (run.os.files.Exists(path)) {
    RaiseFailure(run, FailureClass::kUnwritable);
    WarningBox(run, kDeleteBoxTitle, "ERROR AL BORRAR ARCHIVO\r\n" + path);
    WRITEFILE(run, run.settings.CFILEERROR, "ERROR AL BORRAR " + path);
    return false;
  }
  return true;
}

std::string ERRORTXT(long number) {
  for (const auto& [code, text] : kErrorTexts) {
    if (code == number) return UPPER(text);
  }
  return "ERROR INDETERMINADO";
}

std::string VERPATH(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/:");
  if (last == std::string_view::npos) return {};
  return std::string(path.substr(0, last + 1));
}

}  // namespace vezorad
