// SPDX-License-Identifier: Apache-2.0
// Linux as the program's host: PosixSystem, PosixFileSystem, arguments
// taken as UTF-8, and the GTK dialog module beside the program.
#include <malloc.h>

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
  //
  // Every thread allocates from the one heap, and the heap keeps what is
  // freed below 4 MiB a block (up to 8 MiB free at its top) for the next
  // allocation: a helper thread (the next page of a list asked for while
  // this one is written) would otherwise get a heap of its own, and a
  // page's megabytes would go back to the system when freed and be faulted
  // in again, zeroed, for the next page; that cost more CPU than the overlap
  // saved. Blocks of 4 MiB and more (a long unpaged answer) still come from
  // the system and go back to it when freed.
  PosixHost() {
    WatchInterruptions();
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
  }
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
