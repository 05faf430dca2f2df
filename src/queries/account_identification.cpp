// SPDX-License-Identifier: Apache-2.0
#include "queries/account_identification.h"

#include <array>

#include "queries/operation.h"
#include "util/values.h"

namespace vezorad {
namespace {

// An empty value is not all digits, so it fails every type check built on this one.
bool AllDigits(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits whose value lies in [low, high]; leading zeros allowed.
bool DigitsInRange(std::string_view value, unsigned long long low, unsigned long long high) {
  if (!AllDigits(value)) return false;
  // Leading zeros are skipped, so "007" reads as 7; an all-zero value is 0, which passes only when
  // the range starts at 0.
  std::size_t first = value.find_first_not_of('0');
  if (first == std::string_view::npos) return low == 0;
  // More than 19 significant digits is refused before accumulating; 19 nines (about 1e19) still
  // fit in unsigned long long, so the loop cannot wrap.
  if (value.size() - first > 19) return false;
  unsigned long long number = 0;
  for (std::size_t i = first; i < value.size(); ++i) {
    number = number * 10 + static_cast<unsigned long long>(value[i] - '0');
  }
  return number >= low && number <= high;
}

// For example, Position(10, kMissingValue) gives "POSICION 10: FALTA EL VALOR".
std::string Position(int position, std::string_view what) {
  return "POSICION " + std::to_string(position) + ": " + std::string(what);
}

}  // namespace

bool IsCuitValue(std::string_view value) {
  // Exactly 11 digits with a non-zero first digit; no check digit is tested, so 99999999999
  // passes.
  return value.size() == 11 && AllDigits(value) && value[0] != '0';
}
bool IsShortCode(std::string_view value) { return DigitsInRange(value, 0, 32767); }
bool IsPointOfSale(std::string_view value) { return DigitsInRange(value, 1, 99999); }
bool IsVoucherNumber(std::string_view value) { return DigitsInRange(value, 1, 99999999); }
bool IsAccountCode(std::string_view value) {
  // The length cap is applied to the whole text, leading zeros included, so "1234567890123456789"
  // (19 digits) fails even though it is all digits.
  return value.size() <= 18 && DigitsInRange(value, 1, 999999999999999999ULL);
}

Identification IdentifyAccount(IdentificationForm form, std::string_view p9, std::string_view p10,
                               std::string_view p11, std::string_view p12, std::string_view p13) {
  // Values are trimmed, so " 9 " becomes "9" and a position holding only blanks counts as empty.
  const std::array<std::string, 4> voucher = {ALLTRIM(p9), ALLTRIM(p10), ALLTRIM(p11),
                                              ALLTRIM(p12)};
  const std::string code = ALLTRIM(p13);
  bool any_voucher = false;
  for (const std::string& v : voucher) any_voucher = any_voucher || !v.empty();

  Identification out;
  // The order of these checks sets which single message wins: a voucher-only operation given
  // position 13 gets this message even when 9 to 12 are also given.
  if (form == IdentificationForm::kVoucher && !code.empty()) {
    out.problems.push_back(
        "POSICION 13: NO CORRESPONDE A ESTA TRANSACCION, EL COMPROBANTE SE IDENTIFICA CON LAS "
        "POSICIONES 9 A 12");
    return out;
  }
  if (any_voucher && !code.empty()) {
    out.problems.push_back(
        "POSICIONES 9 A 12 Y 13: DOS IDENTIFICACIONES, INDIQUE EL COMPROBANTE (9 A 12) O EL "
        "CODIGO DE CUENTA (13)");
    return out;
  }
  if (!any_voucher && code.empty()) {
    out.problems.push_back(form == IdentificationForm::kVoucher
                               ? "POSICIONES 9 A 12: FALTA IDENTIFICAR EL COMPROBANTE"
                               : "POSICIONES 9 A 12 O 13: FALTA IDENTIFICAR LA CUENTA");
    return out;
  }

  AccountId id;
  // Position 13 alone: positions 9 to 12 are all empty here, so the code is the whole
  // identification.
  if (!code.empty()) {
    if (!IsAccountCode(code)) {
      out.problems.push_back(Position(13, kBadAccountCode));
      return out;
    }
    id.by_code = true;
    id.account_code = code;
    out.id = std::move(id);
    return out;
  }

  using Check = bool (*)(std::string_view);
  const std::array<Check, 4> checks = {IsCuitValue, IsShortCode, IsPointOfSale, IsVoucherNumber};
  const std::array<std::string_view, 4> texts = {kBadCuit, kBadShort, kBadPointOfSale,
                                                 kBadNumber};
  // Every position is checked without stopping, so problems pile up in position order; for example
  // "30222222223", "", "5", "" gives problems for 10 and 12 only.
  for (std::size_t i = 0; i < 4; ++i) {
    const int position = 9 + static_cast<int>(i);
    if (voucher[i].empty()) {
      out.problems.push_back(Position(position, kMissingValue));
    } else if (!checks[i](voucher[i])) {
      out.problems.push_back(Position(position, texts[i]));
    }
  }
  // Any problem means no id, which keeps the outcome to one of the two.
  if (!out.problems.empty()) return out;
  // The stored values are the trimmed ones, so the request carries "9", not " 9 ".
  id.voucher = VoucherId{voucher[0], voucher[1], voucher[2], voucher[3]};
  out.id = std::move(id);
  return out;
}

std::string VoucherIdLines(int indent, std::string_view element, const VoucherId& voucher) {
  std::string lines;
  // Each line is indented with spaces and ends in CRLF; the tests show ElementLine escaping
  // values, turning "1<2" into "1&lt;2".
  lines.append(EnvelopeLine(indent, "<" + std::string(element) + ">"));
  lines.append(ElementLine(indent + 3, "CUITEmisor", voucher.issuer_cuit));
  lines.append(ElementLine(indent + 3, "codTipoCmp", voucher.voucher_type));
  lines.append(ElementLine(indent + 3, "ptoVta", voucher.point_of_sale));
  lines.append(ElementLine(indent + 3, "nroCmp", voucher.number));
  lines.append(EnvelopeLine(indent, "</" + std::string(element) + ">"));
  return lines;
}

std::string IdCtaCteLines(int indent, const AccountId& id) {
  std::string lines = EnvelopeLine(indent, "<idCtaCte>");
  if (id.by_code) {
    lines.append(ElementLine(indent + 3, "codCtaCte", id.account_code));
  } else {
    // At indent 9 the `<idFactura>` element sits at 12 and its four fields at 15.
    lines.append(VoucherIdLines(indent + 3, "idFactura", id.voucher));
  }
  lines.append(EnvelopeLine(indent, "</idCtaCte>"));
  return lines;
}

}  // namespace vezorad
