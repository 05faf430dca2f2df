// SPDX-License-Identifier: Apache-2.0
#include "queries/account_identification.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

using Form = IdentificationForm;

// One accepted case: the five positions and the exact request text expected for them.
struct Good {
  Form form;
  const char* p9;
  const char* p10;
  const char* p11;
  const char* p12;
  const char* p13;
  const char* lines;  // IdCtaCteLines at indent 9 (account) or VoucherIdLines (voucher)
};

// Each accepted form must give an id, no problems, and the exact lines, CRLF endings and space
// indentation included.
TEST(AccountIdentificationTest, AcceptedFormsGiveTheirRequestLines) {
  // The cases cover a voucher, a code alone, blanks-only positions with a padded code, each type
  // at its upper limit, and the voucher-only form.
  const Good cases[] = {
      {Form::kAccount, "30222222223", "201", "5", "1175", "",
       "         <idCtaCte>\r\n"
       "            <idFactura>\r\n"
       "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
       "               <codTipoCmp>201</codTipoCmp>\r\n"
       "               <ptoVta>5</ptoVta>\r\n"
       "               <nroCmp>1175</nroCmp>\r\n"
       "            </idFactura>\r\n"
       "         </idCtaCte>\r\n"},
      {Form::kAccount, "", "", "", "", "7340112",
       "         <idCtaCte>\r\n"
       "            <codCtaCte>7340112</codCtaCte>\r\n"
       "         </idCtaCte>\r\n"},
      // Blanks only count as empty; values are trimmed.
      {Form::kAccount, " ", "\t", "", " ", " 9 ",
       "         <idCtaCte>\r\n"
       "            <codCtaCte>9</codCtaCte>\r\n"
       "         </idCtaCte>\r\n"},
      // Limits of the WSDL's types.
      {Form::kAccount, "99999999999", "32767", "99999", "99999999", "",
       "         <idCtaCte>\r\n"
       "            <idFactura>\r\n"
       "               <CUITEmisor>99999999999</CUITEmisor>\r\n"
       "               <codTipoCmp>32767</codTipoCmp>\r\n"
       "               <ptoVta>99999</ptoVta>\r\n"
       "               <nroCmp>99999999</nroCmp>\r\n"
       "            </idFactura>\r\n"
       "         </idCtaCte>\r\n"},
      {Form::kVoucher, "30222222223", "203", "1", "1", "",
       "         <idComprobante>\r\n"
       "            <CUITEmisor>30222222223</CUITEmisor>\r\n"
       "            <codTipoCmp>203</codTipoCmp>\r\n"
       "            <ptoVta>1</ptoVta>\r\n"
       "            <nroCmp>1</nroCmp>\r\n"
       "         </idComprobante>\r\n"},
  };
  for (const Good& c : cases) {
    // Labels any failure with the five positions, so a failing case can be told apart from the
    // others in the table.
    SCOPED_TRACE(std::string(c.p9) + "," + c.p10 + "," + c.p11 + "," + c.p12 + "," + c.p13);
    const Identification result = IdentifyAccount(c.form, c.p9, c.p10, c.p11, c.p12, c.p13);
    // ASSERT ends this case before `result.id` is dereferenced below.
    ASSERT_TRUE(result.id.has_value());
    EXPECT_TRUE(result.problems.empty());
    // The voucher-only form is rendered as `idComprobante` with its fields directly inside, since
    // it has no `idCtaCte` wrapper.
    const std::string lines = c.form == Form::kVoucher
                                  ? VoucherIdLines(9, "idComprobante", result.id->voucher)
                                  : IdCtaCteLines(9, *result.id);
    EXPECT_EQ(lines, c.lines);
  }
}

// One refused case: the positions and every problem text expected, in order.
struct Refused {
  Form form;
  const char* p9;
  const char* p10;
  const char* p11;
  const char* p12;
  const char* p13;
  std::vector<std::string> problems;
};

// Refusals must give no id and exactly the listed problems, each naming its position.
TEST(AccountIdentificationTest, NearMissesAreRefusedNamingThePositions) {
  // The two-identifications text, shared by the case with all of 9 to 12 and the case with only
  // position 12 given.
  const std::string both =
      "POSICIONES 9 A 12 Y 13: DOS IDENTIFICACIONES, INDIQUE EL COMPROBANTE (9 A 12) O EL "
      "CODIGO DE CUENTA (13)";
  // "3022222222" is 10 digits and "302222222234" is 12; "-201" and "1.5" fail the digits test;
  // "12A" is not digits, "0" is below 1, and 19 digits exceed the 18 allowed.
  const Refused cases[] = {
      {Form::kAccount, "", "", "", "", "", {"POSICIONES 9 A 12 O 13: FALTA IDENTIFICAR LA CUENTA"}},
      {Form::kVoucher, "", "", "", "", "", {"POSICIONES 9 A 12: FALTA IDENTIFICAR EL COMPROBANTE"}},
      {Form::kAccount, "30222222223", "201", "5", "1175", "7340112", {both}},
      {Form::kAccount, "", "", "", "1175", "7340112", {both}},
      {Form::kVoucher, "30222222223", "201", "5", "1175", "7340112",
       {"POSICION 13: NO CORRESPONDE A ESTA TRANSACCION, EL COMPROBANTE SE IDENTIFICA CON LAS "
        "POSICIONES 9 A 12"}},
      {Form::kAccount, "30222222223", "", "5", "", "",
       {"POSICION 10: FALTA EL VALOR", "POSICION 12: FALTA EL VALOR"}},
      {Form::kAccount, "3022222222", "201", "5", "1175", "",
       {"POSICION 9: CUIT INVALIDO, DEBE TENER 11 DIGITOS"}},
      {Form::kAccount, "302222222234", "201", "5", "1175", "",
       {"POSICION 9: CUIT INVALIDO, DEBE TENER 11 DIGITOS"}},
      {Form::kAccount, "3022222222A", "201", "5", "1175", "",
       {"POSICION 9: CUIT INVALIDO, DEBE TENER 11 DIGITOS"}},
      {Form::kAccount, "30222222223", "32768", "0", "100000000", "",
       {"POSICION 10: DEBE SER UN NUMERO ENTERO DE 0 A 32767",
        "POSICION 11: DEBE SER UN NUMERO DE 1 A 99999",
        "POSICION 12: DEBE SER UN NUMERO DE 1 A 99999999"}},
      {Form::kAccount, "30222222223", "-201", "100000", "1.5", "",
       {"POSICION 10: DEBE SER UN NUMERO ENTERO DE 0 A 32767",
        "POSICION 11: DEBE SER UN NUMERO DE 1 A 99999",
        "POSICION 12: DEBE SER UN NUMERO DE 1 A 99999999"}},
      {Form::kAccount, "", "", "", "", "12A", {"POSICION 13: DEBE SER UN NUMERO ENTERO DE HASTA 18 DIGITOS"}},
      {Form::kAccount, "", "", "", "", "0", {"POSICION 13: DEBE SER UN NUMERO ENTERO DE HASTA 18 DIGITOS"}},
      {Form::kAccount, "", "", "", "", "1234567890123456789",
       {"POSICION 13: DEBE SER UN NUMERO ENTERO DE HASTA 18 DIGITOS"}},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(std::string(c.p9) + "," + c.p10 + "," + c.p11 + "," + c.p12 + "," + c.p13);
    const Identification result = IdentifyAccount(c.form, c.p9, c.p10, c.p11, c.p12, c.p13);
    // A refusal must never carry an id alongside its problems.
    EXPECT_FALSE(result.id.has_value());
    EXPECT_EQ(result.problems, c.problems);
  }
}

// Values reach the request escaped, so a `<` in a code cannot open an element.
TEST(AccountIdentificationTest, ValuesAreEscapedInTheRequestLines) {
  AccountId id;
  id.by_code = true;
  id.account_code = "1<2";
  EXPECT_EQ(IdCtaCteLines(0, id), "<idCtaCte>\r\n   <codCtaCte>1&lt;2</codCtaCte>\r\n</idCtaCte>\r\n");
}

}  // namespace
}  // namespace vezorad
