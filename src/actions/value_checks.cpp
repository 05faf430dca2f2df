// SPDX-License-Identifier: Apache-2.0
#include "actions/value_checks.h"

#include "queries/account_identification.h"

namespace vezorad {
namespace {

// A plain ASCII range test, so digits from any other character set never pass.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits [-]digits[.digits] into its integer and decimal parts; false for any
// other form (no digits before the point, a point with nothing after it).
bool SplitNumber(std::string_view value, bool allow_sign, std::string_view& integer,
                 std::string_view& decimals) {
  // Only one leading '-' is removed. In "--1" the second '-' stays in the integer part and fails
  // the digit test.
  if (allow_sign && !value.empty() && value.front() == '-') value.remove_prefix(1);
  const std::size_t point = value.find('.');
  integer = value.substr(0, point);
  decimals = point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
  // ".5" and "-" fail here, because nothing comes before the point or the sign. "1." fails on the
  // next line.
  if (integer.empty()) return false;
  if (point != std::string_view::npos && decimals.empty()) return false;
  for (char c : integer) {
    if (!IsDigit(c)) return false;
  }
  for (char c : decimals) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::string Text(bool ok, std::string_view problem) {
  return ok ? std::string() : std::string(problem);
}

}  // namespace

std::string CheckAmount(std::string_view value) {
  std::string_view integer, decimals;
  // The integer part is counted after the sign and with its leading zeros, so "0001" counts 4
  // digits. "10000000000000" has 14 and is refused.
  const bool ok = SplitNumber(value, true, integer, decimals) && integer.size() <= 13 &&
                  decimals.size() <= 2;
  return Text(ok, "IMPORTE INVALIDO, HASTA 13 ENTEROS Y 2 DECIMALES CON PUNTO");
}

std::string CheckDecimal(std::string_view value) {
  std::string_view integer, decimals;
  return Text(SplitNumber(value, true, integer, decimals), "DEBE SER UN NUMERO CON PUNTO DECIMAL");
}

std::string CheckPercentage(std::string_view value) {
  std::string_view integer, decimals;
  bool ok = SplitNumber(value, false, integer, decimals);
  if (ok) {
    // Leading zeros do not count, so "099.9" has significant digits "99" and passes. An all-zero
    // integer part leaves no significant digits.
    const std::size_t first = integer.find_first_not_of('0');
    const std::string_view significant =
        first == std::string_view::npos ? std::string_view() : integer.substr(first);
    if (significant.size() > 3) {
      ok = false;
    } else if (significant.size() == 3) {
      // Three significant digits are allowed only for 100 with all-zero decimals: "100.00" passes,
      // while "100.01" and "101" are refused.
      ok = significant == "100" && decimals.find_first_not_of('0') == std::string_view::npos;
    }
  }
  return Text(ok, "PORCENTAJE INVALIDO, DE 0 A 100");
}

std::string CheckText250(std::string_view value) {
  // Counts bytes, which is one byte per character for 1252 text.
  return Text(value.size() >= 3 && value.size() <= 250, "DEBE TENER DE 3 A 250 CARACTERES");
}

std::string CheckCbu(std::string_view value) {
  bool ok = value.size() == 22;
  for (char c : value) ok = ok && IsDigit(c);
  return Text(ok, "CBU INVALIDO, DEBE TENER 22 DIGITOS");
}

std::string CheckRequiredText(std::string_view value) {
  return Text(!value.empty(), kMissingValue);
}

// These checks defer to the account identification rules and reuse their problem texts.
std::string CheckShort(std::string_view value) { return Text(IsShortCode(value), kBadShort); }
std::string CheckCuit(std::string_view value) { return Text(IsCuitValue(value), kBadCuit); }
std::string CheckPointOfSale(std::string_view value) {
  return Text(IsPointOfSale(value), kBadPointOfSale);
}
std::string CheckVoucherNumber(std::string_view value) {
  return Text(IsVoucherNumber(value), kBadNumber);
}

std::string CheckYesNo(std::string_view value) {
  return Text(value == "S" || value == "N", "DEBE SER S O N");
}
std::string CheckCancellationType(std::string_view value) {
  return Text(value == "PAR" || value == "TOT", "DEBE SER PAR O TOT");
}
std::string CheckTransferOption(std::string_view value) {
  return Text(value == "SCA" || value == "ADC", "DEBE SER SCA O ADC");
}

}  // namespace vezorad
