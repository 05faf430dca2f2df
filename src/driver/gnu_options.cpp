// SPDX-License-Identifier: Apache-2.0
#include "driver/gnu_options.h"

namespace vezorad {
namespace {

// Where a value form takes the transaction's values from.
std::string_view ValuesOf(ValueForm form) {
  // Each text names the positions TakeValues copies for that form; for example kPositions9To10 is
  // "9 y 10". A form with no case here gets an empty description.
  switch (form) {
    case ValueForm::kNone: return "ninguno";
    case ValueForm::kRoleThen10To14: return "9 (E=Emisor, otro=Receptor), 10 a 14";
    case ValueForm::kPositions9To10: return "9 y 10";
    case ValueForm::kPositions9To12: return "9 a 12";
    case ValueForm::kPositions9To14: return "9 a 14";
    case ValueForm::kPositions9To15: return "9 a 15";
    case ValueForm::kPosition9: return "9";
    case ValueForm::kPositions9To13: return "9 a 13";
    case ValueForm::kPositions9To23: return "9 a 23";
  }
  return "";
}

// Pads with blanks up to `width` and never cuts: with 4, "L1" becomes "L1  ", so two blanks
// separate it from its values.
std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.resize(width, ' ');
  return out;
}

}  // namespace

GnuOption GnuOptionOf(const std::vector<std::string>& words) {
  // A single word is compared whole and case-sensitively: "-H", "-v", " --help" and "--help," all
  // go on as the ordinary list, as does any list with a second word.
  if (words.size() != 1) return GnuOption::kNone;
  if (words[0] == "--help" || words[0] == "-h") return GnuOption::kHelp;
  if (words[0] == "--version" || words[0] == "-V") return GnuOption::kVersion;
  return GnuOption::kNone;
}

std::string GnuVersionText(std::string_view cversion) {
  // "VEZORAD 2.0.1" gives "2.0.1"; with no blank, the whole text is the version.
  const std::size_t blank = cversion.find_last_of(' ');
  const std::string_view number =
      blank == std::string_view::npos ? cversion : cversion.substr(blank + 1);
  return "vezorad " + std::string(number) + "\n";
}

std::string GnuHelpText(const DispatchTable& table, const std::vector<std::string>& setting_keys,
                        std::string_view cversion, std::string_view build_stamp) {
  std::string text =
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
      "Transacciones (posiciones de sus valores):\n";
  // Follows table order, so the help lists the codes exactly as MakeDispatchTable arranges them.
  for (const DispatchEntry& entry : table) {
    text += "  " + Padded(entry.code, 4) + std::string(ValuesOf(entry.values)) + "\n";
  }
  text +=
      "\n"
      "Configuraci\xF3n: vezorad.ini junto al programa (o el del sistema);\n"
      "VEZORAD_<CLAVE> en el entorno prevalece. Claves:\n";
  // Each line starts with one blank and takes " KEY," per key, the last key without a comma. A
  // word that would push the line past 78 characters first flushes it; {"CUIT", "UI"} gives "
  // CUIT, UI".
  std::string line = " ";
  for (std::size_t i = 0; i < setting_keys.size(); ++i) {
    const std::string word = " " + setting_keys[i] + (i + 1 < setting_keys.size() ? "," : "");
    if (line.size() + word.size() > 78) {
      text += line + "\n";
      line = " ";
    }
    line += word;
  }
  // Only the leading blank remains just when setting_keys is empty, and then no key line is
  // written.
  if (line.size() > 1) text += line + "\n";
  text += "\nVERSION " + std::string(cversion) + "  COMPILACION " + std::string(build_stamp) + "\n";
  return text;
}

}  // namespace vezorad
