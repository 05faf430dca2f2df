// SPDX-License-Identifier: Apache-2.0
#include "driver/startup_texts.h"

namespace vezorad {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Builds one "label: value" line: resize pads the label with spaces to exactly 20 characters
// ("MODO" gets 16 spaces) and cuts a longer label to 20, so every colon lines up in column 21.
std::string Line(std::string_view label, std::string_view value) {
  std::string line(label);
  line.resize(20, ' ');
  return line + ": " + std::string(value) + std::string(kCrLf);
}

}  // namespace

std::string VersionLines(const platform::OsVersion& v) {
  // Each number is written in decimal with no padding, and the service pack text is copied as is;
  // the text ends without CR LF.
  return "MAYOR: " + std::to_string(v.major) + "\r\nMENOR: " + std::to_string(v.minor) +
         "\r\nBUILD: " + std::to_string(v.build) + "\r\nPLATAFORMA: " + std::to_string(v.platform) +
         "\r\nSERVICE PACK: " + v.service_pack;
}

// Only positions 1 and 3 to 8 are read, so positions 2 and 9 never appear. A password of any
// non-empty length shows as the same eight asterisks, and an empty one as nothing.
std::string DebugConfirmationText(const Positions& p) {
  return Line("MODO", p[1]) + Line("CERTIFICADO", p[3]) + Line("MODO SILENCIOSO", p[4]) +
         Line("PATH ENTRADA", p[5]) + Line("PATH SALIDA", p[6]) +
         Line("PASSWORD CERTIF.", p[7].empty() ? "" : "********") + Line("COMANDO", p[8]);
}

std::string HelpBoxTitle(std::string_view cversion, std::string_view build_stamp) {
  return "VEZORAD  VERSION " + std::string(cversion) + "  COMPILACION " + std::string(build_stamp);
}

std::string HelpBoxText(std::string_view cversion, std::string_view build_stamp) {
  // The syntax: the eight positions' names in brackets, then the values';
  // a line break after the fourth.
  std::string syntax = "vezorad ";
  // Each name is bracketed and followed by a comma, the last one too. CR LF after index 3 splits
  // the syntax after the fourth name.
  for (std::size_t i = 0; i < kPositionNames.size(); ++i) {
    syntax += "[" + std::string(kPositionNames[i]) + "],";
    if (i == 3) syntax += std::string(kCrLf);
  }
  // The values' name closes the syntax line with no comma after it.
  syntax += "[" + std::string(kValuesName) + "]";
  const std::string lines[] = {
      "SINTAXIS DE USO:",
      syntax,
      "",
      "Modo de uso: 0=prueba  1=producci\xF3n  DEFAULT=0",
      "Archivo Certificado: DEFAULT=certif.pfx",
      "Modo silencioso: S=si  N=no  DEFAULT=S",
      "Path archivos de entrada: DEFAULT=carpeta corriente",
      "Path archivos de salida: DEFAULT=carpeta corriente",
  };
  // The text starts with CR LF, so the box opens with a blank line. Every fixed line, and the
  // version and build lines, end with CR LF.
  std::string text(kCrLf);
  for (const std::string& line : lines) text += line + std::string(kCrLf);
  text += "VERSION " + std::string(cversion) + std::string(kCrLf);
  text += "COMPILACION " + std::string(build_stamp) + std::string(kCrLf);
  return text;
}

std::string VersionBoxTitle(std::string_view cversion, std::string_view build_stamp) {
  // Unlike the help title, there is no "VEZORAD" prefix here; whatever cversion holds is shown
  // verbatim.
  return "VERSION " + std::string(cversion) + "  COMPILACION " + std::string(build_stamp);
}

std::string VersionBoxText(std::string_view cversion, std::string_view build_stamp) {
  // The same two lines as the end of the help text, with a leading CR LF and a trailing one.
  return "\r\nVERSION " + std::string(cversion) + "\r\nCOMPILACION " + std::string(build_stamp) +
         "\r\n";
}

}  // namespace vezorad
