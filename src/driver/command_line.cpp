// SPDX-License-Identifier: Apache-2.0
#include "driver/command_line.h"

#include "util/values.h"

namespace vezorad {

std::string JoinParameterText(const std::vector<std::string>& words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size() && i < static_cast<std::size_t>(kPositionCount); ++i) {
    joined += words[i];
  }
  // A caller that builds the list from a line of text often leaves its line
  // end or a tab behind; they are dropped at the end as blanks are, so they
  // never reach the last value.
  std::string_view text = joined;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return STRTRAN(ALLTRIM(text), " ");
}

Positions SplitFields(std::string_view text) {
  Positions positions;
  int position = 1;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    std::string_view field =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // A line break ends the value as the trailing blanks do: what follows it
    // in the field (a second line glued on by the caller) is no part of it,
    // and so never reaches a request, an error line or a result file.
    field = field.substr(0, field.find_first_of("\r\n"));
    positions[position] = std::string(field);
    if (comma == std::string_view::npos || position == kPositionCount) break;
    ++position;
    start = comma + 1;
  }
  return positions;
}

void ApplyDefaults(Positions& positions) {
  if (EMPTY(positions[3])) positions[3] = "certif.pfx";
  if (EMPTY(positions[4])) positions[4] = "S";
  if (EMPTY(positions[8])) positions[8] = "A";
}

bool AsksForHelp(std::string_view position1) {
  return Contains(UPPER(ALLTRIM(position1)), "/H|/?|AYUDA");
}

bool AsksForVersion(std::string_view position1) {
  return Contains(UPPER(ALLTRIM(position1)), "/V|/VERSION");
}

bool IsSilent(std::string_view position4) { return Contains(ALLTRIM(position4), "Ss"); }

std::string FolderText(std::string_view text, char separator) {
  std::string folder(text);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += separator;
  return folder;
}

}  // namespace vezorad
