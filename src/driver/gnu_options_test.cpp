// SPDX-License-Identifier: Apache-2.0
#include "driver/gnu_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/installation_settings.h"

namespace vezorad {
namespace {

// Only the four exact spellings, as the single word, count. Case changes, a leading blank, a
// trailing comma, a second word (even an empty one), a prefix like "--vers" and position 1's own
// /H and /V all stay the ordinary list.
TEST(GnuOptions, OnlyTheOneWordOfAnExactSpelling) {
  struct Case {
    std::vector<std::string> words;
    GnuOption option;
  } cases[] = {
      {{"--help"}, GnuOption::kHelp},
      {{"-h"}, GnuOption::kHelp},
      {{"--version"}, GnuOption::kVersion},
      {{"-V"}, GnuOption::kVersion},
      // Near misses: the ordinary parameter list.
      {{}, GnuOption::kNone},
      {{""}, GnuOption::kNone},
      {{"--help", "x"}, GnuOption::kNone},
      {{"-h", ""}, GnuOption::kNone},
      {{"--HELP"}, GnuOption::kNone},
      {{"-H"}, GnuOption::kNone},
      {{"-v"}, GnuOption::kNone},
      {{" --help"}, GnuOption::kNone},
      {{"--help,"}, GnuOption::kNone},
      {{"--vers"}, GnuOption::kNone},
      {{"/H"}, GnuOption::kNone},
      {{"/V"}, GnuOption::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
    EXPECT_EQ(GnuOptionOf(c.words), c.option);
  }
}

// Keeps the text after the last blank, under the lower-case program name, ending in LF.
TEST(GnuOptions, TheVersionLine) {
  EXPECT_EQ(GnuVersionText("VEZORAD 1.2"), "vezorad 1.2\n");
  EXPECT_EQ(GnuVersionText("VEZORAD 2.0.1"), "vezorad 2.0.1\n");
}

TEST(GnuOptions, TheHelpTextWordForWord) {
  // Queries are left empty: the help reads only each entry's code and value form.
  const DispatchTable table = {
      {"T", ValueForm::kNone, {}},
      {"L1", ValueForm::kRoleThen10To14, {}},
      {"M", ValueForm::kPositions9To10, {}},
      {"CC", ValueForm::kPositions9To12, {}},
      {"I", ValueForm::kPositions9To14, {}},
      {"CF", ValueForm::kPositions9To15, {}},
  };
  const std::string expected =
      "Uso: vezorad [modo uso],[no usado],[archivo certificado],[modo silencioso],\n"
      "             [path archivos de entrada],[path archivos de salida],\n"
      "             [password certificado],[transaccion],[par\xE1metros varios]\n"
      "     vezorad --help | -h        esta ayuda\n"
      "     vezorad --version | -V     la versi\xF3n\n"
      "     vezorad --check [--json] [lista]\n"
      "                                diagn\xF3stico de la instalaci\xF3n\n"
      "\n"
      "Posiciones de la lista (separadas por comas):\n"
      "  1       modo de uso: 1=producci\xF3n, otro=prueba (DEFAULT=0);\n"
      "          /H, /?, AYUDA: cuadro de ayuda; /V: cuadro de versi\xF3n\n"
      "  2       no usado\n"
      "  3       archivo certificado (DEFAULT=certif.pfx)\n"
      "  4       modo silencioso: S=si  N=no (DEFAULT=S)\n"
      "  5       path archivos de entrada (DEFAULT=carpeta corriente)\n"
      "  6       path archivos de salida (DEFAULT=carpeta corriente)\n"
      "  7       password del certificado\n"
      "  8       transacci\xF3n\n"
      "  9 a 23  valores de la transacci\xF3n\n"
      "\n"
      "Transacciones (posiciones de sus valores):\n"
      "  T   ninguno\n"
      "  L1  9 (E=Emisor, otro=Receptor), 10 a 14\n"
      "  M   9 y 10\n"
      "  CC  9 a 12\n"
      "  I   9 a 14\n"
      "  CF  9 a 15\n"
      "\n"
      "Configuraci\xF3n: vezorad.ini junto al programa (o el del sistema);\n"
      "VEZORAD_<CLAVE> en el entorno prevalece. Claves:\n"
      "  CUIT, UI\n"
      "\n"
      "VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43\n";
  // Pins every byte, including the 1252 accented bytes and the key line "  CUIT, UI" that the
  // wrapping in GnuHelpText builds.
  EXPECT_EQ(GnuHelpText(table, {"CUIT", "UI"}, "VEZORAD 1.2", "20200121-02:47:43"), expected);
}

// The help reads the program's own table and settings: every code and every
// key is named, and no line is wider than a terminal.
TEST(GnuOptions, TheHelpNamesEveryCodeAndSetting) {
  // Queries{} holds empty functions; MakeDispatchTable only stores them, and none is called.
  const DispatchTable table = MakeDispatchTable(Queries{});
  const std::vector<std::string> keys = InstallationSettingKeys();
  const std::string help = GnuHelpText(table, keys, "VEZORAD 1.2", "x");
  for (const DispatchEntry& entry : table) {
    SCOPED_TRACE(entry.code);
    // The leading "\n  " and trailing blank make a code match only as a listed line of its own;
    // "\n  M " does not match the MG line.
    EXPECT_NE(help.find("\n  " + entry.code + " "), std::string::npos);
  }
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    // Each key is found after a blank, as the wrapping writes them.
    EXPECT_NE(help.find(" " + key), std::string::npos);
  }
  // Walks the help line by line; each line, LF excluded, must be at most 79 characters.
  std::size_t start = 0;
  for (std::size_t end = help.find('\n'); end != std::string::npos;
       start = end + 1, end = help.find('\n', start)) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace vezorad
