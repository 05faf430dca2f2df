// SPDX-License-Identifier: Apache-2.0
// Whether an answer arrived whole: a SOAP answer is complete only when its
// Envelope is closed.
#pragma once

#include "soap/xml_reader.h"

namespace vezorad {

// True when a top-level element of `document` is named "Envelope" (with or
// without a prefix, as in "S:Envelope") and was ended by its end tag (or by
// "/>"). False for an answer cut short (a truncated download, a connection
// closed midway: its Envelope is still open when the text ends), for an
// empty answer, for a body that holds no SOAP envelope at all, and for a text
// the reader stopped reading at an error before the Envelope's end.
bool ClosesEnvelope(const TXmlDocument& document);

}  // namespace vezorad
