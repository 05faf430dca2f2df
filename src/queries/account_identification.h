// SPDX-License-Identifier: Apache-2.0
// How a transaction names the current account or the voucher it works on:
// positions 9 to 12 (issuer CUIT, voucher type, point of sale, number) or
// position 13 (the account code, `codCtaCte`, as L1, L2 and CC list it).
// Every value is checked against its WSDL type before anything is sent, and
// every problem is named by its position, so a run that cannot tell which
// account is meant stops before any request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vezorad {

// A voucher's own identification (`IdComprobanteType`), values as given.
struct VoucherId {
  std::string issuer_cuit;    // CUITEmisor: 11 digits
  std::string voucher_type;   // codTipoCmp: xsd:short
  std::string point_of_sale;  // ptoVta: 1..99999
  std::string number;         // nroCmp: 1..99999999
};

// The account as the request names it (`IdCtaCteType`): exactly one form.
struct AccountId {
  bool by_code = false;     // true: account_code; false: voucher
  VoucherId voucher;        // positions 9 to 12
  std::string account_code; // position 13
};

// Which forms an operation takes.
enum class IdentificationForm {
  kAccount,  // idCtaCte: positions 9 to 12, or position 13 alone
  kVoucher,  // idComprobante: positions 9 to 12 only
};

// The outcome: the identification, or one text per problem, each naming its
// position(s), in position order (never both).
struct Identification {
  std::optional<AccountId> id;
  std::vector<std::string> problems;
};

// Reads positions 9 to 13 (values as the command line gives them; a value of
// blanks only counts as empty). Problems:
// - 9 to 12 all empty and 13 empty (or not taken): the identification is
//   missing;
// - 9 to 12 (any of them) and 13 both given: two identifications;
// - 13 given for a voucher-only operation;
// - 9 to 12 partly given: one problem per missing position;
// - a value that fails its type: one problem per position.
Identification IdentifyAccount(IdentificationForm form, std::string_view p9, std::string_view p10,
                               std::string_view p11, std::string_view p12, std::string_view p13);

// Checks of the WSDL's simple types shared by the identification and the
// write operations: each true when `value` (already trimmed) is valid.
bool IsCuitValue(std::string_view value);          // 11 digits, not starting with 0
bool IsShortCode(std::string_view value);          // digits, 0..32767
bool IsPointOfSale(std::string_view value);        // digits, 1..99999
bool IsVoucherNumber(std::string_view value);      // digits, 1..99999999
bool IsAccountCode(std::string_view value);        // digits, 1..18 of them, not all 0

// The texts of the problems, without the position prefix, for callers that
// check the same types elsewhere (an item file's fields).
inline constexpr std::string_view kBadCuit = "CUIT INVALIDO, DEBE TENER 11 DIGITOS";
inline constexpr std::string_view kBadShort = "DEBE SER UN NUMERO ENTERO DE 0 A 32767";
inline constexpr std::string_view kBadPointOfSale = "DEBE SER UN NUMERO DE 1 A 99999";
inline constexpr std::string_view kBadNumber = "DEBE SER UN NUMERO DE 1 A 99999999";
inline constexpr std::string_view kBadAccountCode = "DEBE SER UN NUMERO ENTERO DE HASTA 18 DIGITOS";
inline constexpr std::string_view kMissingValue = "FALTA EL VALOR";

// The identification's request lines: `<idCtaCte>` with `<idFactura>` or
// `<codCtaCte>` inside, at `indent` (children at indent + 3, and so on).
std::string IdCtaCteLines(int indent, const AccountId& id);
// `<element>` holding CUITEmisor, codTipoCmp, ptoVta and nroCmp.
std::string VoucherIdLines(int indent, std::string_view element, const VoucherId& voucher);

}  // namespace vezorad
