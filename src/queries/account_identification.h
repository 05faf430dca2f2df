// How a transaction names the account or the voucher it works on: positions
// 9 to 12 (issuer CUIT, voucher type, point of sale, number) or position 13
// (the account code, as L1, L2 and CC write it), never both.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vezorad {

// What the operation's request takes.
enum class IdentifiedBy {
  kAccount,  // idCtaCte: the invoice (idFactura) or the account code (codCtaCte)
  kVoucher,  // idComprobante: the voucher only
};

struct AccountIdentification {
  // True when position 13 names the account; false when positions 9 to 12
  // name the voucher.
  bool by_account_code = false;
  std::string issuer_cuit;
  std::string voucher_type;
  std::string point_of_sale;
  std::string number;
  std::string account_code;
};

// The texts of a refused identification (each the whole error-file line).
inline constexpr std::string_view kIdentificationMissing =
    "FALTA IDENTIFICAR LA CUENTA: POSICIONES 9 A 12 (COMPROBANTE) O POSICION 13 (CODIGO DE "
    "CUENTA)";
inline constexpr std::string_view kIdentificationBoth =
    "IDENTIFICACION DOBLE: POSICIONES 9 A 12 Y POSICION 13; INDIQUE SOLO UNA";
inline constexpr std::string_view kIdentificationVoucherOnly =
    "ESTA TRANSACCION IDENTIFICA UN COMPROBANTE: POSICIONES 9 A 12; LA POSICION 13 DEBE IR VACIA";
// Followed by the missing positions, e.g. "11, 12".
inline constexpr std::string_view kIdentificationIncomplete =
    "IDENTIFICACION INCOMPLETA: FALTA LA POSICION ";
inline constexpr std::string_view kIdentificationIncompleteMany =
    "IDENTIFICACION INCOMPLETA: FALTAN LAS POSICIONES ";

// Reads positions 9 to 13, given as `values` (index 0 is position 9; missing
// entries count as empty, blanks-only as empty). The identification, or
// nothing with `*refusal` set to the line that says which positions are
// wrong: neither form given, both given, position 13 for an operation that
// takes a voucher, or some but not all of positions 9 to 12.
std::optional<AccountIdentification> ParseAccountIdentification(
    const std::vector<std::string>& values, IdentifiedBy use, std::string* refusal);

// The request lines of the identification, the outer element at indent 9:
// <idCtaCte> around <idFactura> or <codCtaCte> for kAccount, <idComprobante>
// for kVoucher. Values are escaped as every request value is.
std::string IdentificationLines(const AccountIdentification& id, IdentifiedBy use);

}  // namespace vezorad
