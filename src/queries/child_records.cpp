// SPDX-License-Identifier: Apache-2.0
#include "queries/child_records.h"

#include "queries/named_records.h"
#include "soap/digest.h"
#include "util/files.h"
#include "util/result_line.h"
#include "util/run_outcome.h"
#include "util/values.h"

namespace vezorad {

namespace {

// True only for a named element whose name has the same length as `name` and matches it character
// by character. Only ASCII a to z is folded to upper case, so "cuitAgente" matches "CUITAGENTE".
// Any other byte, accented letters included, must match exactly.
bool NameIs(const TXmlNode& node, std::string_view name) {
  if (node.nType() != kXmlElement || !node.HasName()) return false;
  const std::string_view own = node.cName();
  if (own.size() != name.size()) return false;
  for (std::size_t i = 0; i < own.size(); ++i) {
    char a = own[i];
    char b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

const TXmlNode* ChildNamed(const TXmlNode* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  // Only direct children are looked at, in document order, and the loop stops at the first match.
  // A later sibling of the same name, or a deeper element with that name, is never returned.
  for (const TXmlNode* child = parent->oChild(); child != nullptr; child = child->oNext()) {
    if (NameIs(*child, name)) return child;
  }
  return nullptr;
}

const TXmlNode* ChildAt(const TXmlNode* from, std::string_view path) {
  const TXmlNode* node = from;
  // Each pass takes the text up to the next slash as one step. When no slash is left, the rest of
  // the path is the last step and the path becomes empty. For "estado/fechaHoraEstado" the first
  // pass finds estado and the second finds fechaHoraEstado under it. An empty path returns `from`
  // itself.
  while (node != nullptr && !path.empty()) {
    const std::size_t slash = path.find('/');
    node = ChildNamed(node, path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return node;
}

std::string_view ChildText(const TXmlNode* from, std::string_view path) {
  const TXmlNode* node = ChildAt(from, path);
  return node == nullptr ? std::string_view() : node->cData();
}

std::string RecordLine(const RunContext& run, std::string_view type_word, const TXmlNode* record,
                       std::span<const std::string_view> fields) {
  std::string line;
  // `first` decides whether a comma goes before the next field, so a line never starts with one.
  // Type word "X" with two fields gives "X,a,b"; without the type word the line is "a,b".
  bool first = true;
  if (!type_word.empty()) {
    AppendResultField(run, line, type_word);
    first = false;
  }
  for (std::string_view field : fields) {
    if (!first) line.push_back(',');
    first = false;
    // A missing element gives empty text, so the field is still written and every later column
    // keeps its place.
    AppendResultField(run, line, ChildText(record, field));
  }
  return line;
}

void AddChildRecords(LineSink& sink, const TXmlNode* list, std::string_view record,
                     std::string_view type_word, std::span<const std::string_view> fields) {
  if (list == nullptr) return;
  for (const TXmlNode* child = list->oChild(); child != nullptr; child = child->oNext()) {
    // Children with any other name are skipped, so only matching records become lines, in the
    // order they appear.
    if (NameIs(*child, record)) sink.Add(RecordLine(sink.run(), type_word, child, fields));
  }
}

void ReadChildList(RunContext& run, const Answer& answer, const ChildList& list) {
  {
    // The inner block ends the document's lifetime before the unexpected answer is reported.
    TXmlDocument document;
    document.Read(answer.response);
    // The list is checked first, so an observation in the same answer is ignored. Only the list's
    // records go to the result file.
    if (const TXmlNode* found = FindBodyElement(document, list.list)) {
      LineSink sink(run, OutputPath(run, list.result_file));
      // An empty type word is passed, so each line holds only the fields.
      AddChildRecords(sink, found, list.record, {}, list.fields);
      return;
    }
    // Either spelling of the observation marker in the digest counts; a nonzero FindItem means
    // found.
    if (FindItem(answer.digest, "ARRAYOBSERVACIONES") != 0 ||
        FindItem(answer.digest, "ARRAYOBSERVACION") != 0) {
      ReportObservation(run, answer.digest);
      return;
    }
    // Only a list with `empty_return` set may be missing without a report. A required list falls
    // through to the unexpected-answer report.
    if (!list.empty_return.empty() && FindBodyElement(document, list.empty_return) != nullptr) {
      return;
    }
  }
  ReportUnexpectedAnswer(run);
}

void ReportRefusal(RunContext& run, const std::vector<std::string>& lines) {
  // The failure class is raised first, before any box or file output, and it is raised in silent
  // mode too.
  RaiseFailure(run, FailureClass::kSettings);
  if (!run.settings.LSILENCIOSO) {
    std::string text;
    for (const std::string& line : lines) {
      // CR LF goes between lines, not after the last one: {"a", "b"} gives "a\r\nb".
      if (!text.empty()) text.append("\r\n");
      text.append(line);
    }
    WarningBox(run, run.settings.CVERSION, text);
  }
  // Every line goes to the error file, in order, whether or not the run is silent.
  for (const std::string& line : lines) WRITEFILE(run, run.settings.CFILEERROR, line);
}

std::optional<AccountId> IdentifyOrRefuse(RunContext& run, IdentificationForm form,
                                          const std::vector<std::string>& positions) {
  // Positions 9 to 13 are the first five entries of `positions`; any that are missing read as
  // empty.
  Identification identification =
      IdentifyAccount(form, PositionValue(positions, 9), PositionValue(positions, 10),
                      PositionValue(positions, 11), PositionValue(positions, 12),
                      PositionValue(positions, 13));
  // The refusal is reported only when no id was found, using the problems the identification
  // collected.
  if (!identification.id) ReportRefusal(run, identification.problems);
  return std::move(identification.id);
}

std::string_view PositionValue(const std::vector<std::string>& positions, int position) {
  // Position 9 maps to index 0 and position 13 to index 4. A position below 9 wraps to a very
  // large size_t, fails the bound check and reads as empty.
  const std::size_t index = static_cast<std::size_t>(position - 9);
  return index < positions.size() ? std::string_view(positions[index]) : std::string_view();
}

}  // namespace vezorad
