// SPDX-License-Identifier: Apache-2.0
// The walk of a voucher list answer.
#pragma once

#include <string_view>

#include "soap/xml_reader.h"
#include "util/run_context.h"

namespace vezorad {

// Writes, for each "comprobante" element of the answer's SOAP Body, a voucher
// line ("1", 26 fields, "filler"), then one IVA line ("2", code, base,
// amount) per "subtotalIVA" of its IVA subtotal array and one other-tax line
// ("3", code, detail, base, amount) per "otroTributo" of its other-taxes
// array, each in the answer's order, to "tamugfc_listadocbtes.csv" in the
// output folder. A field takes the text of the last element below the
// voucher whose upper-case name is exactly the field's name, leaving out
// what stands inside the tax arrays and inside the identification of an
// associated voucher ("idComprobanteAsociado"), so a credit or debit note
// keeps its own type, point of sale and number. A tax line's values are the
// last of each name inside its entry. The current contract's report to a
// collective depositary agent (infoTransferencia/infoAgtDptoCltv) fills the
// fields the first contract's infoAgDtpoCltv and CBUdePago fill: "S" and its
// CBUAgtDptoCltv; nothing else below infoTransferencia fills a field.
// Deletes "valores1.txt" and writes nothing into it.
void DETALLECBTES(RunContext& run, std::string_view response);
// The same walk over an answer already read into `document` (read once).
void DETALLECBTES(RunContext& run, TXmlDocument& document);

}  // namespace vezorad
