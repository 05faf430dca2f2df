// SPDX-License-Identifier: Apache-2.0
// What the three list walks (current accounts, vouchers, account detail)
// share: the field dump "valores1.txt" and the reading of node names and
// texts.
#pragma once

#include <string>
#include <string_view>

#include "queries/operation.h"
#include "soap/xml_reader.h"
#include "util/run_context.h"
#include "util/values.h"

namespace vezorad {

// Field dump in the working folder. Construction deletes any earlier dump
// (a failed deletion is not reported); in debug mode each Add appends the
// line "NAME -----> text", or "NAME -----> NIL" for a node without text.
// A debug file: a batch that cannot be written is lost without a report.
class FieldDump {
 public:
  FieldDump(RunContext& run, bool enabled);
  void Add(std::string_view upper_name, const TXmlNode& node);
  // Writes the lines added so far.
  void Flush() { sink_.Flush(); }

 private:
  bool enabled_;
  LineSink sink_;
};

inline constexpr std::string_view kFieldDumpFile = "valores1.txt";

// A node's text as the reader delivers it; empty when it has none.
inline std::string NodeText(const TXmlNode& node) { return std::string(node.cData()); }

// True when `name` begins with `prefix`.
inline bool BeginsWith(std::string_view name, std::string_view prefix) {
  return name.substr(0, prefix.size()) == prefix;
}

}  // namespace vezorad
