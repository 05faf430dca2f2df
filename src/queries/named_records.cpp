// SPDX-License-Identifier: Apache-2.0
#include "queries/named_records.h"

#include <vector>

#include "queries/body_scan.h"
#include "queries/operation.h"
#include "util/values.h"

namespace vezorad {

namespace {

// The node after `node` in document order below `top`, passing over the
// descendants of `node` when `into_children` is false; nullptr once the
// walk leaves `top`.
const TXmlNode* NextBelow(const TXmlNode* node, const TXmlNode* top, bool into_children) {
  // The walk goes to the children first. Otherwise it climbs toward top and takes the first
  // following sibling found. It stops at top, so top's own siblings are never visited. Example:
  // under list with children a(b) and c, from b the climb reaches a, whose next node is c.
  if (into_children && node->oChild() != nullptr) return node->oChild();
  for (; node != top; node = node->oParent()) {
    if (node->oNext() != nullptr) return node->oNext();
  }
  return nullptr;
}

bool Named(const TXmlNode* node, std::string_view upper_name) {
  return node->nType() == kXmlElement && node->HasName() && UpperEquals(node->cName(), upper_name);
}

std::string Upper(std::string_view text) {
  std::string out;
  UpperInto(text, out);
  return out;
}

}  // namespace

const TXmlNode* FindBodyElement(TXmlDocument& document, std::string_view name) {
  const TXmlNode* body = BodyScan(document).body();
  const TXmlNode* top = body != nullptr ? body : document.oRoot();
  // The name is upper-cased once, so each Named test compares against a ready upper form.
  const std::string upper = Upper(name);
  for (const TXmlNode* node = top->oChild(); node != nullptr; node = NextBelow(node, top, true)) {
    if (Named(node, upper)) return node;
  }
  return nullptr;
}

void WriteNamedRecords(RunContext& run, const TXmlNode& list, std::string_view record,
                       std::span<const std::string_view> fields, const std::string& path) {
  const std::string upper_record = Upper(record);
  std::vector<std::string> upper_fields;
  for (std::string_view field : fields) upper_fields.push_back(Upper(field));

  LineSink sink(run, path);
  std::vector<std::string_view> values(fields.size());
  const TXmlNode* node = list.oChild();
  while (node != nullptr) {
    if (!Named(node, upper_record)) {
      node = NextBelow(node, &list, true);
      continue;
    }
    // The values are reset for every record, so a field missing from this record stays empty
    // instead of keeping the previous record's text.
    values.assign(fields.size(), {});
    TXmlIterator below(node);
    // Every element below the record is checked. A later element of the same name overwrites an
    // earlier one, so the last one wins.
    for (const TXmlNode* item = below.Next(); item != nullptr; item = below.Next()) {
      if (item->nType() != kXmlElement || !item->HasName()) continue;
      for (std::size_t i = 0; i < upper_fields.size(); ++i) {
        if (UpperEquals(item->cName(), upper_fields[i])) {
          values[i] = item->cData();
          break;
        }
      }
    }
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) line.push_back(',');
      AppendResultField(run, line, values[i]);
    }
    sink.Add(std::move(line));
    // Passing over the record's children keeps a record nested inside it from producing a line of
    // its own.
    node = NextBelow(node, &list, false);
  }
}

}  // namespace vezorad
