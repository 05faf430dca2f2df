// SPDX-License-Identifier: Apache-2.0
// Lists of the answers read by the place of each value: one line per record
// element, each field the text of the element at a fixed path of direct
// children below the record (for example "estado/fechaHoraEstado"). A value
// is never taken from an element of the same name deeper down, such as the
// identity of the invoice a note refers to; a record that leaves out an
// optional element leaves that field empty. Names are compared without
// regard to case; texts are written as the reader delivers them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "queries/account_identification.h"
#include "queries/operation.h"
#include "soap/xml_reader.h"
#include "util/run_context.h"

namespace vezorad {

// The first direct child of `parent` named `name`; nullptr when `parent` is
// nullptr or has none.
const TXmlNode* ChildNamed(const TXmlNode* parent, std::string_view name);

// The element at `path` ("a/b/c", direct children step by step) below
// `from`; nullptr when a step is missing.
const TXmlNode* ChildAt(const TXmlNode* from, std::string_view path);

// The text of ChildAt(from, path); empty when it is missing or has none.
std::string_view ChildText(const TXmlNode* from, std::string_view path);

// One result line: `type_word` (left out when empty), then the text at each
// of `fields` below `record`, each a field of the line (AppendResultField).
std::string RecordLine(const RunContext& run, std::string_view type_word, const TXmlNode* record,
                       std::span<const std::string_view> fields);

// For every direct child of `list` named `record`, in document order,
// appends RecordLine to `sink`. Nothing when `list` is nullptr.
void AddChildRecords(LineSink& sink, const TXmlNode* list, std::string_view record,
                     std::string_view type_word, std::span<const std::string_view> fields);

// What a list query reads from an answer that passed the error check.
struct ChildList {
  std::string_view list;         // the list element, searched in the Body
  std::string_view record;       // its record elements (direct children)
  std::span<const std::string_view> fields;
  std::string_view result_file;  // in the output folder
  // The return element that, present without the list, means a complete
  // answer with no records (nothing is written, nothing reported); empty
  // when the list is required.
  std::string_view empty_return;
};

// Steps 11 to 13 for such a list: the list's records to the result file;
// else an observation reported (ARRAYOBSERVACIONES or ARRAYOBSERVACION in
// the digest); else, for a list that may be absent, nothing; else the
// unexpected answer reported.
void ReadChildList(RunContext& run, const Answer& answer, const ChildList& list);

// A run refused before any request: unless silent, one warning box with
// every line (CR LF between them); each line in the error file.
void ReportRefusal(RunContext& run, const std::vector<std::string>& lines);

// The account or voucher positions 9 to 13 name, read as `form` takes them;
// nothing when they name none, each problem then reported as ReportRefusal
// does, before any request.
std::optional<AccountId> IdentifyOrRefuse(RunContext& run, IdentificationForm form,
                                          const std::vector<std::string>& positions);

// Command-line position `position` (9 on) of `positions`, which starts at
// position 9; empty when the list is shorter.
std::string_view PositionValue(const std::vector<std::string>& positions, int position);

}  // namespace vezorad
