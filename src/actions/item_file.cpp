// SPDX-License-Identifier: Apache-2.0
#include "actions/item_file.h"

#include "actions/value_checks.h"
#include "queries/account_identification.h"
#include "util/values.h"

namespace vezorad {
namespace {

using Check = std::string (*)(std::string_view);

// An absent optional field passes; a given one must still be 3 to 250 characters. ReadItemFile
// recognizes optional fields by comparing a check's pointer with this function.
std::string Optional250(std::string_view value) {
  return value.empty() ? std::string() : CheckText250(value);
}

// The fields of each item type after the type itself; an optional field is
// checked only when given.
struct LineForm {
  // `checks` holds one check per field after the type, in order, and its size fixes how many
  // fields the line may have. `target` is the member of ItemFile that receives accepted lines.
  char type;
  std::vector<Check> checks;
  std::vector<ItemFields> ItemFile::*target;
};

// Built once. Each type letter appears in one entry only, which the lookups in ReadItemFile rely
// on.
const std::vector<LineForm>& LineForms() {
  static const std::vector<LineForm> forms = {
      {'N', {CheckYesNo, CheckCuit, CheckShort, CheckPointOfSale, CheckVoucherNumber},
       &ItemFile::notes},
      {'F', {CheckShort, CheckRequiredText}, &ItemFile::forms},
      {'R', {CheckShort, CheckAmount, CheckPercentage, Optional250}, &ItemFile::retentions},
      {'A', {CheckShort, CheckAmount}, &ItemFile::adjustments},
      {'M', {CheckShort, CheckText250, CheckText250}, &ItemFile::motives},
  };
  return forms;
}

// Field numbers count from 1 with the type as field 1, so the first value after the type is field
// 2.
std::string Where(std::string_view file, int line, std::size_t field) {
  return "ARCHIVO DE ITEMS " + std::string(file) + " LINEA " + std::to_string(line) + " CAMPO " +
         std::to_string(field) + ": ";
}

}  // namespace

// Splits on commas. An unquoted field runs up to the next comma and is trimmed, so "M,," gives
// "M", "", "" and an empty line gives one empty field. A quote only opens a field when it comes
// first after blanks; a quote inside an unquoted field is kept as text.
bool SplitItemLine(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t i = 0;
  while (true) {
    // Blanks before an opening quote do not count.
    std::size_t start = i;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    if (start < line.size() && line[start] == '"') {
      std::string value;
      std::size_t j = start + 1;
      bool closed = false;
      while (j < line.size()) {
        if (line[j] == '"') {
          // A doubled quote inside a quoted field becomes one quote and does not close the field.
          if (j + 1 < line.size() && line[j + 1] == '"') {
            value.push_back('"');
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        value.push_back(line[j++]);
      }
      // The line ended before the closing quote; `fields` then holds only the fields read so far.
      if (!closed) return false;
      while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
      fields.push_back(std::move(value));
      if (j == line.size()) return true;
      // After a closing quote and blanks, only a comma may follow, so "\"cerrada\"y" is refused.
      if (line[j] != ',') return false;
      i = j + 1;
      continue;
    }
    const std::size_t comma = line.find(',', i);
    fields.push_back(ALLTRIM(line.substr(i, comma == std::string_view::npos ? std::string_view::npos
                                                                             : comma - i)));
    if (comma == std::string_view::npos) return true;
    i = comma + 1;
  }
}

ItemFileRead ReadItemFile(std::string_view text, std::string_view file, std::string_view types,
                          char required, const ItemHeader* header) {
  ItemFileRead out;
  bool header_seen = false;
  int number = 0;
  std::size_t pos = 0;
  std::vector<std::string> fields;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // After the last line, `pos` moves past the end of `text` and the loop stops.
    pos = end + 1;
    // Counts every physical line, comments and empty ones included, so a problem names the line an
    // editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = ALLTRIM(line);
    // The trimmed copy only decides whether to skip. The raw line is what gets split, so quoted
    // fields keep their blanks.
    if (trimmed.empty() || trimmed.front() == '#') continue;

    if (!SplitItemLine(line, fields)) {
      out.problems.push_back(Where(file, number, 1) + "COMILLAS SIN CERRAR O MAL UBICADAS");
      continue;
    }
    // A successful split always pushes at least one field, so fields[0] exists.
    const std::string& type = fields[0];
    // The first line that is not skipped is taken as the header even when it is wrong, so the
    // header is checked only once. A later H matches no form and is refused as a type.
    if (!header_seen) {
      header_seen = true;
      if (type != "H") {
        out.problems.push_back(Where(file, number, 1) + "LA PRIMERA LINEA DEBE SER H");
        continue;
      }
      // More than six fields never match. Missing trailing fields compare as empty, so
      // "H,30222222223,201,5,1175" matches a header whose fifth position is empty.
      bool same = fields.size() <= 6;
      for (std::size_t f = 0; header != nullptr && f < 5; ++f) {
        const std::string given = f + 1 < fields.size() ? fields[f + 1] : std::string();
        same = same && given == (*header)[f];
      }
      // Without a header, neither the positions nor the field count are checked.
      if (header != nullptr && !same) {
        out.problems.push_back("ARCHIVO DE ITEMS NO CORRESPONDE AL COMPROBANTE: " +
                               std::string(file));
      }
      continue;
    }

    const LineForm* form = nullptr;
    for (const LineForm& candidate : LineForms()) {
      // A type of more than one character matches no form.
      if (type.size() == 1 && type[0] == candidate.type) form = &candidate;
    }
    // An unknown type and a type this transaction does not take give the same problem.
    if (form == nullptr || types.find(form->type) == std::string_view::npos) {
      out.problems.push_back(Where(file, number, 1) + "TIPO DE LINEA NO ADMITIDO EN ESTA TRANSACCION: " + type);
      continue;
    }
    const std::size_t count = form->checks.size();
    bool line_ok = true;
    for (std::size_t f = 0; f < count; ++f) {
      const std::string value = f + 1 < fields.size() ? fields[f + 1] : std::string();
      const bool optional = form->checks[f] == Optional250;
      // An empty required field gets kMissingValue without its check being called, so every type
      // reports a missing value with the same text.
      const std::string problem = value.empty() && !optional ? std::string(kMissingValue)
                                                             : form->checks[f](value);
      if (!problem.empty()) {
        line_ok = false;
        out.problems.push_back(Where(file, number, f + 2) + problem);
      }
    }
    // A field at index f is field f+1, because the type is field 1.
    for (std::size_t f = count + 1; f < fields.size(); ++f) {
      line_ok = false;
      out.problems.push_back(Where(file, number, f + 1) + "CAMPO DE MAS");
    }
    // A refused line is not stored, but reading goes on so that every problem in the file is
    // listed.
    if (!line_ok) continue;
    ItemFields values(fields.begin() + 1, fields.end());
    // Pads missing optional trailing fields with empty texts, so "R,7,99.99,1.5" is stored with ""
    // as its fourth value.
    values.resize(count);
    (out.items.*(form->target)).push_back(std::move(values));
  }
  if (!header_seen) {
    out.problems.push_back(Where(file, number + 1, 1) + "LA PRIMERA LINEA DEBE SER H");
  }
  if (required != 0) {
    bool present = false;
    for (const LineForm& form : LineForms()) {
      // Only the form whose letter equals `required` sets `present`, and it is true when that list
      // holds at least one accepted line.
      if (form.type == required) present = !(out.items.*(form.target)).empty();
    }
    // A required line that was refused is already named by its own problem.
    if (!present && out.problems.empty()) {
      out.problems.push_back("ARCHIVO DE ITEMS " + std::string(file) + ": FALTA UNA LINEA " +
                             std::string(1, required));
    }
  }
  return out;
}

}  // namespace vezorad
