// SPDX-License-Identifier: Apache-2.0
// Name scans of an answer that look only inside its SOAP Body, so that the
// informational header the service puts in every answer (`info`, `fecha`,
// ...) is never taken for a record or a value of the body.
#pragma once

#include <string_view>

#include "soap/xml_reader.h"

namespace vezorad {

// A document-order scan by name, with the reader's name match (a node's name
// equal to the requested name or a leading part of it), that yields only
// descendants of the first element named "Body" or ending in ":Body". An
// answer without such an element is scanned whole. Like FindFirst/FindNext,
// a scan continues from the node last returned, into its descendants first;
// a new First replaces the document's scan.
class BodyScan {
 public:
  explicit BodyScan(TXmlDocument& document);
  const TXmlNode* First(std::string_view name);
  const TXmlNode* Next();
  // The Body element, or nullptr when the answer has none.
  const TXmlNode* body() const { return body_; }

 private:
  const TXmlNode* Accept(const TXmlNode* node);
  bool Inside(const TXmlNode* node) const;

  TXmlDocument& document_;
  const TXmlNode* body_ = nullptr;
};

}  // namespace vezorad
