// SPDX-License-Identifier: Apache-2.0
// Linux as the program's host: PosixSystem, PosixFileSystem, arguments
// taken as UTF-8, and the GTK dialog module beside the program.
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/gtk_dialogs_loader.h"
#include "platform/host.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_system.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

class PosixHost final : public Host {
 public:
  // The run can be asked to stop from the moment it exists.
  PosixHost() { WatchInterruptions(); }
  System& system() override { return system_; }
  FileSystem& files() override { return files_; }
  void SetHttpConfig(const HttpConfig& config) override { system_.SetHttpConfig(config); }

  std::vector<std::string> Arguments(int argc, char** argv) override {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.push_back(Utf8ToCp1252(argv[i]));
    return words;
  }

  bool DesktopDialogsAvailable() override { return GtkDialogsAvailable(system_.ProgramPath()); }

  std::unique_ptr<Dialogs> MakeDesktopDialogs(Dialogs& fallback) override {
    return MakeGtkDialogs(system_.ProgramPath(), fallback);
  }

  long MinimumMajorVersion() const override { return PosixSystem::kMinimumMajorVersion; }

 private:
  PosixSystem system_;
  PosixFileSystem files_;
};

}  // namespace

std::unique_ptr<Host> MakeHost() { return std::make_unique<PosixHost>(); }

}  // namespace vezorad::platform
