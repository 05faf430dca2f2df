// SPDX-License-Identifier: Apache-2.0
// The command line of a run: the words joined into one parameter text, the
// text split at commas into 23 positions, their defaults, the help and
// version requests, and the folder texts.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vezorad {

constexpr int kPositionCount = 23;

// The names of positions 1 to 8, in order (1252), and the name of the
// transaction's values that follow them: the help box's syntax line and the
// manual page's POSITIONS section show exactly these.
inline constexpr std::array<std::string_view, 8> kPositionNames = {
    "modo uso",        "no usado",           "archivo certificado",     "modo silencioso",
    "path archivos de entrada", "path archivos de salida", "password certificado", "transaccion"};
inline constexpr std::string_view kValuesName = "par\xE1metros varios";

// Positions 1 to 23 of a command line; index 0 is unused, so that
// positions[8] is position 8.
struct Positions {
  std::array<std::string, kPositionCount + 1> at;
  const std::string& operator[](int position) const { return at[static_cast<std::size_t>(position)]; }
  std::string& operator[](int position) { return at[static_cast<std::size_t>(position)]; }
};

// The first 23 words joined with nothing between them, trimmed (leading
// blanks, tabs, CR and LF; trailing blanks, tabs, CR and LF), with every space
// removed wherever it stands. Words after the 23rd are ignored; a tab, CR or
// LF inside the text stays.
std::string JoinParameterText(const std::vector<std::string>& words);

// Splits a non-empty parameter text at every comma (and nothing else) into
// positions 1 to 23; fields after the 23rd are ignored, missing ones empty.
// A field is cut at its first CR or LF: what follows it up to the next
// comma is dropped.
Positions SplitFields(std::string_view text);

// Gives positions 2 to 23 their defaults where the field is empty (no
// characters, or blanks only): 3 "certif.pfx", 4 "S", 8 "A". Position 1 has
// none.
void ApplyDefaults(Positions& positions);

// Position 1, trimmed and upper-cased, is non-empty and occurs inside
// "/H|/?|AYUDA" (help) or "/V|/VERSION" (version).
bool AsksForHelp(std::string_view position1);
bool AsksForVersion(std::string_view position1);

// Position 4, trimmed, is a non-empty part of "Ss".
bool IsSilent(std::string_view position4);

// A folder setting: a non-empty text that ends in neither '/' nor '\' gets
// `separator` (the system's own) appended, so "e" names the folder e/ on
// Linux and e\ on Windows; the empty text (the working folder) and a text
// ending in either separator stay as they are.
std::string FolderText(std::string_view text, char separator);

}  // namespace vezorad
