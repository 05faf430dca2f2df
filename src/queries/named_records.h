// SPDX-License-Identifier: Apache-2.0
// Lists of the current contract read by element name: one line per record
// element of the answer's SOAP Body, its fields the texts of named elements
// below it. Unlike the digest's row walk, a record that leaves out an
// optional element only leaves that field empty: no value moves to another
// column.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "soap/xml_reader.h"
#include "util/run_context.h"

namespace vezorad {

// The first element inside the Body (the whole document when it has none)
// whose name equals `name`, letters compared in upper case; nullptr when
// there is none.
const TXmlNode* FindBodyElement(TXmlDocument& document, std::string_view name);

// For every element named `record` below `list` (names compared in upper
// case; a record inside a record is part of it), appends to `path` one line:
// for each name of `fields`, in order, the text of the last element of that
// name below the record, as the reader delivers it (empty when there is
// none), joined by single commas. Nothing is written when no record is
// found. The file receives every line in one write.
void WriteNamedRecords(RunContext& run, const TXmlNode& list, std::string_view record,
                       std::span<const std::string_view> fields, const std::string& path);

}  // namespace vezorad
