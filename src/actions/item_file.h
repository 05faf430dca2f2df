// SPDX-License-Identifier: Apache-2.0
// The item file of a write: what a command line cannot carry (lists, free
// texts with commas). Read only, never changed. 1252 text, CR LF or LF line
// ends; empty lines and lines starting with '#' are ignored; fields are
// separated by commas and may be enclosed in double quotes ("" inside for
// one quote), as they must be when they hold a comma. Unquoted fields are
// trimmed; quoted ones are taken as written.
//
// The first line is `H` and repeats the identification of positions 9 to 13,
// so that a file left from an earlier run is never applied to another
// account. Then item lines, by their first field:
//   N accepts(S|N), note's issuer CUIT, type, point of sale, number
//   F code, description
//   R code, amount, percentage, reason (optional)
//   A code, amount
//   M code, description, justification
// Line numbers count every physical line from 1; field numbers count from 1
// with the type as field 1.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vezorad {

// One item line: its fields after the type, in file order, missing optional
// fields as empty texts.
using ItemFields = std::vector<std::string>;

struct ItemFile {
  std::vector<ItemFields> notes;        // N: arrayConfirmarNotasDC/confirmarNota
  std::vector<ItemFields> forms;        // F: arrayFormasCancelacion/codigoDescripcion
  std::vector<ItemFields> retentions;   // R: arrayRetenciones/retencion
  std::vector<ItemFields> adjustments;  // A: arrayAjustesOperacion/ajuste
  std::vector<ItemFields> motives;      // M: arrayMotivosRechazo/motivoRechazo
};

struct ItemFileRead {
  ItemFile items;
  // One text per problem, in line order; the items mean nothing when any.
  std::vector<std::string> problems;
};

// The identification the H line must repeat: positions 9 to 13, trimmed.
using ItemHeader = std::array<std::string, 5>;

// Reads `text`, the content of the file named `file` (the name used in the
// problem texts). `types` lists the item types the transaction takes (for
// example "NFRA"); `required` names a type of which at least one line must
// be present (0 for none); `header` is the identification to compare the H
// line with, or nullptr to skip the comparison (the positions were refused).
// Problems: "ARCHIVO DE ITEMS <file> LINEA <n> CAMPO <m>: <what>" for a
// line or field, "ARCHIVO DE ITEMS NO CORRESPONDE AL COMPROBANTE: <file>"
// for an H line that names another account, "ARCHIVO DE ITEMS <file>:
// FALTA UNA LINEA <type>" for a missing required type.
ItemFileRead ReadItemFile(std::string_view text, std::string_view file, std::string_view types,
                          char required, const ItemHeader* header);

// The fields of one line (its CR removed), or nothing when a quote is not
// closed or is followed by something other than a comma.
bool SplitItemLine(std::string_view line, std::vector<std::string>& fields);

}  // namespace vezorad
