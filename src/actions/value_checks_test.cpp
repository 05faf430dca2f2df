// SPDX-License-Identifier: Apache-2.0
#include "actions/value_checks.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

// One check, the values it must accept, the values it must refuse, and the single problem text
// that every refusal must return.
struct Case {
  std::string (*check)(std::string_view);
  const char* name;
  std::vector<std::string> good;
  std::vector<std::string> bad;
  std::string problem;
};

// Good and bad values sit close to each limit. For example, "9999999999999.99" passes while
// "10000000000000" fails, and "100.00" passes while "100.01" fails.
TEST(ValueChecksTest, GoodValuesPassAndNearMissesAreRefusedWithTheirText) {
  const Case cases[] = {
      {CheckAmount, "amount",
       {"0", "1", "1.5", "1.50", "-3.25", "9999999999999.99", "0001"},
       {"", "1.505", "1,50", "1.", ".5", "+1", "10000000000000", "1e3", "1 0", "--1", "-"},
       "IMPORTE INVALIDO, HASTA 13 ENTEROS Y 2 DECIMALES CON PUNTO"},
      {CheckDecimal, "decimal",
       {"1", "1.000001", "185.5", "-2.5"},
       {"", "1,5", ".5", "1.", "a"},
       "DEBE SER UN NUMERO CON PUNTO DECIMAL"},
      {CheckPercentage, "percentage",
       {"0", "3", "3.5", "100", "100.00", "099.9", "2.123456"},
       {"", "100.01", "101", "-1", "1000", "3,5", "x"},
       "PORCENTAJE INVALIDO, DE 0 A 100"},
      {CheckText250, "text",
       {"abc", std::string(250, 'x'), "a,b"},
       {"", "ab", std::string(251, 'x')},
       "DEBE TENER DE 3 A 250 CARACTERES"},
      {CheckCbu, "cbu",
       {"0110599520000012345678"},
       {"", "011059952000001234567", "01105995200000123456789", "011059952000001234567A"},
       "CBU INVALIDO, DEBE TENER 22 DIGITOS"},
      {CheckYesNo, "S/N", {"S", "N"}, {"", "s", "SI", "X"}, "DEBE SER S O N"},
      {CheckCancellationType, "PAR/TOT", {"PAR", "TOT"}, {"", "par", "TOTAL", "P"},
       "DEBE SER PAR O TOT"},
      {CheckTransferOption, "SCA/ADC", {"SCA", "ADC"}, {"", "sca", "ADCX"}, "DEBE SER SCA O ADC"},
      {CheckShort, "short", {"0", "1", "32767"}, {"", "32768", "-1", "1.0"},
       "DEBE SER UN NUMERO ENTERO DE 0 A 32767"},
      {CheckCuit, "cuit", {"30222222223"}, {"", "3022222222", "302222222231", "03022222222"},
       "CUIT INVALIDO, DEBE TENER 11 DIGITOS"},
      {CheckPointOfSale, "point of sale", {"1", "99999"}, {"0", "100000", ""},
       "DEBE SER UN NUMERO DE 1 A 99999"},
      {CheckVoucherNumber, "number", {"1", "99999999"}, {"0", "100000000", ""},
       "DEBE SER UN NUMERO DE 1 A 99999999"},
      {CheckRequiredText, "required text", {"PES", "x"}, {""}, "FALTA EL VALOR"},
  };
  for (const Case& c : cases) {
    for (const std::string& value : c.good) {
      // The value is shown in brackets, so an empty value or one with blanks stays visible in a
      // failure.
      SCOPED_TRACE(std::string(c.name) + " accepts [" + value + "]");
      EXPECT_EQ(c.check(value), "");
    }
    for (const std::string& value : c.bad) {
      SCOPED_TRACE(std::string(c.name) + " refuses [" + value + "]");
      // Every refusal must return exactly the problem text, not just any non-empty text.
      EXPECT_EQ(c.check(value), c.problem);
    }
  }
}

}  // namespace
}  // namespace vezorad
