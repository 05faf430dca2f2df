// SPDX-License-Identifier: Apache-2.0
#include "soap/envelope.h"

#include <string_view>

namespace vezorad {

namespace {

// Matches "Envelope" alone or right after a colon. For "S:Envelope", start is 2 and name[1] is
// ':', so it passes. "SEnvelope" has 'S' before the suffix and fails. "EnvelopeX" fails because
// its last eight characters differ.
bool IsEnvelopeName(std::string_view name) {
  constexpr std::string_view kEnvelope = "Envelope";
  if (name.size() < kEnvelope.size()) return false;
  const std::size_t start = name.size() - kEnvelope.size();
  return name.substr(start) == kEnvelope && (start == 0 || name[start - 1] == ':');
}

}  // namespace

bool ClosesEnvelope(const TXmlDocument& document) {
  // Only direct children of the root are walked, so an Envelope nested inside another element is
  // never found.
  for (const TXmlNode* node = document.oRoot()->oChild(); node != nullptr; node = node->oNext()) {
    if (node->nType() == kXmlElement && IsEnvelopeName(node->cName()) && node->Ended()) {
      return true;
    }
  }
  return false;
}

}  // namespace vezorad
