// SPDX-License-Identifier: Apache-2.0
// The WSDL's simple types of the write operations, checked before anything
// is sent: a write changes an account's legal state and cannot be undone, so
// a value the service would refuse, or read otherwise than meant, never
// leaves the program. Each check takes the value already trimmed and returns
// the empty text when it is valid, else the text of the problem (1252,
// upper case), which callers prefix with the position or the item file's
// line and field.
#pragma once

#include <string>
#include <string_view>

namespace vezorad {

// ImporteSimpleType: an optional '-', 1 to 13 integer digits, optionally a
// point and 1 or 2 decimals.
std::string CheckAmount(std::string_view value);
// xsd:decimal: an optional '-', digits, optionally a point and digits.
std::string CheckDecimal(std::string_view value);
// PorcentajeSimpleType: a decimal from 0 to 100.
std::string CheckPercentage(std::string_view value);
// Texto250SimpleType: 3 to 250 characters.
std::string CheckText250(std::string_view value);
// CBUSimpleType: 22 digits.
std::string CheckCbu(std::string_view value);
// xsd:string that the request needs: not empty.
std::string CheckRequiredText(std::string_view value);
// xsd:short codes (codigo, codTipo, codMotivo, codTipoCmp): 0..32767.
std::string CheckShort(std::string_view value);
// CuitSimpleType, PuntoVentaSimpleType, NumeroComprobanteSimpleType.
std::string CheckCuit(std::string_view value);
std::string CheckPointOfSale(std::string_view value);
std::string CheckVoucherNumber(std::string_view value);
// SiNoSimpleType (`S`|`N`), TipoCancelacionSimpleType (`PAR`|`TOT`),
// OpcionTransferenciaSimpleType (`SCA`|`ADC`): exactly as the WSDL lists them.
std::string CheckYesNo(std::string_view value);
std::string CheckCancellationType(std::string_view value);
std::string CheckTransferOption(std::string_view value);

}  // namespace vezorad
