// The walk of a voucher list answer.
#pragma once

#include <string_view>

#include "soap/xml_reader.h"
#include "util/run_context.h"

namespace vezorad {

// Writes, for each "comprobante" element of the answer's SOAP Body, a voucher
// line ("1", 26 fields, "filler"), then an IVA line ("2", code, base,
// amount) when the voucher holds an IVA subtotal array and an other-taxes
// line ("3", code, detail, base, amount) when it holds an other-taxes array,
// to "tamugfc_listadocbtes.csv" in the output folder. A field takes the text
// of the last element below the voucher whose upper-case name is exactly the
// field's name; an array's values are the last of each name inside it.
// Deletes "valores1.txt" and writes nothing into it.
void DETALLECBTES(RunContext& run, std::string_view response);
// The same walk over an answer already read into `document` (read once).
void DETALLECBTES(RunContext& run, TXmlDocument& document);

}  // namespace vezorad
