// SPDX-License-Identifier: Apache-2.0
// The operating system the program runs on, as its entry point needs it:
// the real system and file system, the program's arguments, and the desktop
// dialogs of that system. One implementation per system (posix/posix_host.cpp,
// win32/win32_host.cpp); exactly one of them is linked into the program, so
// the entry point itself knows no system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

class Host {
 public:
  virtual ~Host() = default;

  virtual System& system() = 0;
  virtual FileSystem& files() = 0;
  // Settings of every HTTP client the system creates afterwards.
  virtual void SetHttpConfig(const HttpConfig& config) = 0;
  // The arguments after the program's name, in code page 1252, as the
  // system handed them over (`argc`/`argv` of main, or the system's own
  // wide command line where that is the truer source).
  virtual std::vector<std::string> Arguments(int argc, char** argv) = 0;
  // Whether desktop dialogs can be shown to a user now. Cheap: loads nothing.
  virtual bool DesktopDialogsAvailable() = 0;
  // The desktop dialogs. Boxes they cannot show go to `fallback`, which must
  // outlive them. Nothing when this system has none.
  virtual std::unique_ptr<Dialogs> MakeDesktopDialogs(Dialogs& fallback) = 0;
  // The lowest major version number the start-up's version check accepts.
  virtual long MinimumMajorVersion() const = 0;
};

// The host of the system this program was built for.
std::unique_ptr<Host> MakeHost();

}  // namespace vezorad::platform
