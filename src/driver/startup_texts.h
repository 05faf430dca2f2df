// SPDX-License-Identifier: Apache-2.0
// The fixed texts of the start-up boxes. Texts are 1252; CR LF breaks lines.
#pragma once

#include <string>
#include <string_view>

#include "driver/command_line.h"
#include "platform/platform.h"

namespace vezorad {

// "MAYOR: ", "MENOR: ", "BUILD: ", "PLATAFORMA: ", "SERVICE PACK: " lines
// joined by CR LF, none after the last.
std::string VersionLines(const platform::OsVersion& version);

// The debug confirmation: seven lines "<label padded to 20>: <value>", each
// followed by CR LF; the password is eight asterisks or nothing.
std::string DebugConfirmationText(const Positions& positions);

std::string HelpBoxTitle(std::string_view cversion, std::string_view build_stamp);
std::string HelpBoxText(std::string_view cversion, std::string_view build_stamp);
std::string VersionBoxTitle(std::string_view cversion, std::string_view build_stamp);
std::string VersionBoxText(std::string_view cversion, std::string_view build_stamp);

}  // namespace vezorad
