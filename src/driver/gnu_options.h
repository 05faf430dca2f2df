// SPDX-License-Identifier: Apache-2.0
// The GNU options of the program: `--help`/`-h` and `--version`/`-V`, each as
// the only word of the command line, answered on standard output before
// anything else is done (no lock is taken, no file is read, written or
// deleted). Position 1's own requests (/H, /?, AYUDA, /V) keep their boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/dispatch.h"

namespace vezorad {

enum class GnuOption {
  kNone,
  kHelp,     // --help or -h
  kVersion,  // --version or -V
};

// The option the words ask for: exactly one word, exactly one of the four
// spellings (letter case as written). Anything else, a second word included,
// is the ordinary parameter list.
GnuOption GnuOptionOf(const std::vector<std::string>& words);

// "vezorad " and the version of CVERSION (the text after its last blank),
// then LF.
std::string GnuVersionText(std::string_view cversion);

// The help (1252, lines ending in LF): the call syntax, the positions, every
// transaction code of `table` with the positions its values come from, the
// installation settings `setting_keys`, and the version line.
std::string GnuHelpText(const DispatchTable& table, const std::vector<std::string>& setting_keys,
                        std::string_view cversion, std::string_view build_stamp);

}  // namespace vezorad
