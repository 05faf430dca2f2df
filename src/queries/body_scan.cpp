// SPDX-License-Identifier: Apache-2.0
#include "queries/body_scan.h"

namespace vezorad {

namespace {

// Matches "Body" or any name ending in ":Body"; "myBody" fails because the character before "Body"
// must be a colon.
bool IsBodyName(std::string_view name) {
  constexpr std::string_view kBody = "Body";
  if (name == kBody) return true;
  return name.size() > kBody.size() && name.substr(name.size() - kBody.size() - 1) == ":Body";
}

}  // namespace

BodyScan::BodyScan(TXmlDocument& document) : document_(document) {
  // The search starts after the root, and the first matching element in document order is taken as
  // the Body.
  for (const TXmlNode* node = document_.oRoot()->NextInTree(); node != nullptr;
       node = node->NextInTree()) {
    if (node->nType() == kXmlElement && IsBodyName(node->cName())) {
      body_ = node;
      break;
    }
  }
}

bool BodyScan::Inside(const TXmlNode* node) const {
  // Without a Body every node counts as inside, so the whole answer is scanned.
  if (body_ == nullptr) return true;
  // Only ancestors are compared, so the Body element itself never counts as inside.
  for (const TXmlNode* up = node->oParent(); up != nullptr; up = up->oParent()) {
    if (up == body_) return true;
  }
  return false;
}

const TXmlNode* BodyScan::Accept(const TXmlNode* node) {
  while (node != nullptr && !Inside(node)) node = document_.FindNext();
  return node;
}

const TXmlNode* BodyScan::First(std::string_view name) {
  return Accept(document_.FindFirst(name));
}

const TXmlNode* BodyScan::Next() { return Accept(document_.FindNext()); }

}  // namespace vezorad
