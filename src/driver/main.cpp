// SPDX-License-Identifier: Apache-2.0
// The program: builds the real platform of the system it runs on and runs
// the start-up.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/dispatch.h"
#include "driver/installation_settings.h"
#include "driver/startup.h"
#include "platform/console/box_log_dialogs.h"
#include "platform/console/console_dialogs.h"
#include "platform/console/unattended.h"
#include "platform/host.h"

#ifndef VEZORAD_BUILD_STAMP
#define VEZORAD_BUILD_STAMP "00000000-00:00:00"
#endif

int main(int argc, char** argv) {
  using namespace vezorad;
  try {
    const std::unique_ptr<platform::Host> host = platform::MakeHost();
    platform::System& system = host->system();
    platform::FileSystem& files = host->files();
    const InstallationSettings install = LoadInstallationSettings(system, files);
    host->SetHttpConfig(platform::HttpConfig{install.CA_FILE, install.CONNECT_TIMEOUT,
                                             install.TIMEOUT, install.TLS_CIPHERS});

    platform::ConsoleDialogs console(std::cin, std::cerr);
    platform::UnattendedDialogs unattended(std::cerr);
    platform::UnattendedSystem unattended_system(system);
    // The desktop is probed only when the setting (trimmed when read) leaves
    // the choice open.
    const UserInterface ui =
        ChooseUserInterface(install.UI, install.UI.empty() && host->DesktopDialogsAvailable());
    std::unique_ptr<platform::Dialogs> desktop;
    platform::Dialogs* dialogs = &console;
    platform::System* run_system = &system;
    if (ui == UserInterface::kGui) {
      desktop = host->MakeDesktopDialogs(console);
      if (desktop) dialogs = desktop.get();
    } else if (ui == UserInterface::kNone) {
      dialogs = &unattended;
      run_system = &unattended_system;
    }
    std::optional<platform::BoxLogDialogs> logged;
    if (!install.BOX_LOG.empty()) {
      logged.emplace(*dialogs, files, install.BOX_LOG);
      dialogs = &*logged;
    }

    const std::vector<std::string> words = host->Arguments(argc, argv);
    platform::Services services{*run_system, files, *dialogs};
    StartupOptions options;
    options.build_stamp = VEZORAD_BUILD_STAMP;
    options.minimum_os_major = host->MinimumMajorVersion();
    // The console and unattended boxes are records on standard error, and so
    // are the desktop's when it has no desktop to show them on. (On Linux, a
    // dialog module that is there but fails to open its display at the first
    // box hands that box to the console too, after the start-up's plain line.)
    options.boxes_on_standard_error = desktop == nullptr || !host->DesktopDialogsAvailable();
    return RunProgram(services, install, words, MakeDispatchTable(RealQueries()), options);
  } catch (...) {
    // Nothing of the run could start; the outcome is told by the files.
  }
  return 0;
}
