#include "queries/account_identification.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

const char kInvoiceLines[] =
    "         <idCtaCte>\r\n"
    "            <idFactura>\r\n"
    "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
    "               <codTipoCmp>201</codTipoCmp>\r\n"
    "               <ptoVta>5</ptoVta>\r\n"
    "               <nroCmp>1198</nroCmp>\r\n"
    "            </idFactura>\r\n"
    "         </idCtaCte>\r\n";
const char kCodeLines[] =
    "         <idCtaCte>\r\n"
    "            <codCtaCte>1500047</codCtaCte>\r\n"
    "         </idCtaCte>\r\n";
const char kVoucherLines[] =
    "         <idComprobante>\r\n"
    "            <CUITEmisor>30222222223</CUITEmisor>\r\n"
    "            <codTipoCmp>203</codTipoCmp>\r\n"
    "            <ptoVta>5</ptoVta>\r\n"
    "            <nroCmp>77</nroCmp>\r\n"
    "         </idComprobante>\r\n";

TEST(AccountIdentification, AcceptedFormsGiveTheirRequestLines) {
  struct Case {
    const char* label;
    std::vector<std::string> positions;  // 9 to 13
    IdentifiedBy use;
    std::string lines;
  } cases[] = {
      {"invoice for an account", {"30222222223", "201", "5", "1198", ""}, IdentifiedBy::kAccount,
       kInvoiceLines},
      {"account code alone", {"", "", "", "", "1500047"}, IdentifiedBy::kAccount, kCodeLines},
      {"code with blank voucher positions", {" ", "", "\t", "", "1500047"},
       IdentifiedBy::kAccount, kCodeLines},
      {"positions after 12 missing", {"30222222223", "201", "5", "1198"}, IdentifiedBy::kAccount,
       kInvoiceLines},
      {"voucher", {"30222222223", "203", "5", "77", ""}, IdentifiedBy::kVoucher, kVoucherLines},
      {"values escaped",
       {"1&2", "<", ">", "4", ""},
       IdentifiedBy::kVoucher,
       "         <idComprobante>\r\n"
       "            <CUITEmisor>1&amp;2</CUITEmisor>\r\n"
       "            <codTipoCmp>&lt;</codTipoCmp>\r\n"
       "            <ptoVta>&gt;</ptoVta>\r\n"
       "            <nroCmp>4</nroCmp>\r\n"
       "         </idComprobante>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string refusal = "untouched";
    const std::optional<AccountIdentification> id =
        ParseAccountIdentification(c.positions, c.use, &refusal);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(refusal, "untouched");
    EXPECT_EQ(IdentificationLines(*id, c.use), c.lines);
  }
}

TEST(AccountIdentification, NearMissesAreRefusedNamingThePositions) {
  struct Case {
    const char* label;
    std::vector<std::string> positions;
    IdentifiedBy use;
    std::string refusal;
  } cases[] = {
      {"neither", {"", "", "", "", ""}, IdentifiedBy::kAccount,
       "FALTA IDENTIFICAR LA CUENTA: POSICIONES 9 A 12 (COMPROBANTE) O POSICION 13 (CODIGO DE "
       "CUENTA)"},
      {"nothing at all", {}, IdentifiedBy::kVoucher,
       "FALTA IDENTIFICAR LA CUENTA: POSICIONES 9 A 12 (COMPROBANTE) O POSICION 13 (CODIGO DE "
       "CUENTA)"},
      {"both", {"30222222223", "201", "5", "1198", "1500047"}, IdentifiedBy::kAccount,
       "IDENTIFICACION DOBLE: POSICIONES 9 A 12 Y POSICION 13; INDIQUE SOLO UNA"},
      {"one voucher position and the code", {"", "", "5", "", "1500047"},
       IdentifiedBy::kAccount,
       "IDENTIFICACION DOBLE: POSICIONES 9 A 12 Y POSICION 13; INDIQUE SOLO UNA"},
      {"code for a voucher operation", {"", "", "", "", "1500047"}, IdentifiedBy::kVoucher,
       "ESTA TRANSACCION IDENTIFICA UN COMPROBANTE: POSICIONES 9 A 12; LA POSICION 13 DEBE IR "
       "VACIA"},
      {"code beside a whole voucher for a voucher operation",
       {"30222222223", "201", "5", "1198", "1"},
       IdentifiedBy::kVoucher,
       "ESTA TRANSACCION IDENTIFICA UN COMPROBANTE: POSICIONES 9 A 12; LA POSICION 13 DEBE IR "
       "VACIA"},
      {"one position missing", {"30222222223", "201", "", "1198", ""}, IdentifiedBy::kAccount,
       "IDENTIFICACION INCOMPLETA: FALTA LA POSICION 11"},
      {"two positions missing", {"30222222223", "", "5", "", ""}, IdentifiedBy::kVoucher,
       "IDENTIFICACION INCOMPLETA: FALTAN LAS POSICIONES 10, 12"},
      {"blank counts as missing", {"30222222223", "201", "5", "  "}, IdentifiedBy::kVoucher,
       "IDENTIFICACION INCOMPLETA: FALTA LA POSICION 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string refusal;
    EXPECT_FALSE(ParseAccountIdentification(c.positions, c.use, &refusal).has_value());
    EXPECT_EQ(refusal, c.refusal);
  }
}

}  // namespace
}  // namespace vezorad
