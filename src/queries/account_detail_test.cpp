#include "queries/account_detail.h"

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

const char kFile[] = "tamugfc_listadocuenta.csv";

// Header and summary: the account's own elements, although the invoice
// before the summary holds an IVA amount ("importe"), a currency and an
// exchange rate of similar or leading-part names.
const char kSampleLines[] =
    "1,1500047,Aceptada,2024-04-29T16:02:10.000-03:00\r\n"
    "2,30222222223,INSUMOS DEL LITORAL SA,201,5,1198,30444444440,METALURGICA NORTE SRL,E,"
    "74162004117730,2024-04-05,2024-04-08,2024-05-20,2024-05-08,4812345.67,PES,1,"
    "0110599520000012345678,,5,3977145.18,835200.49,Aceptado,2024-04-29T16:02:10.000-03:00,"
    "Expresa,2024-04-29T16:02:10.000-03:00,,,,\r\n"
    "3,4812345.67,4712345.67,PES,1\r\n";

const char kEmptyInvoice[] = "2,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n";

std::string Account(const std::string& inner) {
  return Answer("<r><ctaCte>" + inner + "</ctaCte></r>");
}

class AccountDetailTest : public QueryTest {};

TEST_F(AccountDetailTest, SampleGivesHeaderInvoiceAndSummary) {
  fake.files.files["valores1.txt"] = "old\r\n";
  DETALLECUENTA(run, Sample("consultarCtaCte.ok.xml"));
  EXPECT_EQ(File(OutPath(kFile)), kSampleLines);
  EXPECT_EQ(File("valores1.txt"), "<absent>");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(AccountDetailTest, FieldRules) {
  struct Case {
    const char* label;
    std::string inner;
    std::string lines;
  } cases[] = {
      {"no invoice: header and summary only, empty fields", "",
       "1,,,\r\n3,,,,\r\n"},
      {"empty invoice keeps 30 fields", "<factura/>", "1,,,\r\n" + std::string(kEmptyInvoice) +
                                                          "3,,,,\r\n"},
      {"total before IVA amount, state date not taken as state",
       "<factura><importeTotal>121</importeTotal><arraySubtotalesIVA><subtotalIVA>"
       "<importe>21</importe></subtotalIVA></arraySubtotalesIVA>"
       "<fechaHoraEstado>F</fechaHoraEstado><estado>E</estado></factura>",
       "1,,,\r\n2,,,,,,,,,,,,,,121,,,,,,,21,E,F,,,,,,\r\n3,,,,\r\n"},
      {"reason names with further letters still match",
       "<factura><codMotivoRechazo>2</codMotivoRechazo><descMotivoX>Precio</descMotivoX>"
       "<justificacion>J</justificacion><CBUdePago>285</CBUdePago></factura>",
       "1,,,\r\n2,,,,,,,,,,,,,,,,,,,,,,,,,,2,Precio,J,285\r\n3,,,,\r\n"},
      // The IVA columns hold the first IVA subtotal, whatever follows it.
      {"two IVA subtotals: the first is written",
       "<factura><arraySubtotalesIVA><subtotalIVA><codigo>5</codigo>"
       "<baseImponible>100</baseImponible><importe>21</importe></subtotalIVA><subtotalIVA>"
       "<codigo>4</codigo><baseImponible>50</baseImponible><importe>5</importe></subtotalIVA>"
       "</arraySubtotalesIVA></factura>",
       "1,,,\r\n2,,,,,,,,,,,,,,,,,,,5,100,21,,,,,,,,\r\n3,,,,\r\n"},
      {"other taxes and items after the IVA subtotals fill no IVA column",
       "<factura><arraySubtotalesIVA><subtotalIVA><codigo>5</codigo>"
       "<baseImponible>100</baseImponible><importe>21</importe></subtotalIVA>"
       "</arraySubtotalesIVA><arrayOtrosTributos><otroTributo><codigo>7</codigo>"
       "<detalle>IIBB</detalle><baseImponible>1000</baseImponible><importe>30</importe>"
       "</otroTributo><otroTributo><codigo>3</codigo><baseImponible>900</baseImponible>"
       "<importe>9</importe></otroTributo></arrayOtrosTributos><arrayItems><item>"
       "<codigoMtx>1</codigoMtx><codigo>X</codigo><importeIVA>2</importeIVA>"
       "<importeItem>12</importeItem></item></arrayItems><codMoneda>PES</codMoneda></factura>",
       "1,,,\r\n2,,,,,,,,,,,,,,,PES,,,,5,100,21,,,,,,,,\r\n3,,,,\r\n"},
      {"other taxes before the IVA subtotals fill no IVA column either",
       "<factura><arrayOtrosTributos><otroTributo><codigo>7</codigo><importe>30</importe>"
       "</otroTributo></arrayOtrosTributos><arraySubtotalesIVA><subtotalIVA><codigo>4</codigo>"
       "<importe>5</importe></subtotalIVA></arraySubtotalesIVA></factura>",
       "1,,,\r\n2,,,,,,,,,,,,,,,,,,,4,,5,,,,,,,,\r\n3,,,,\r\n"},
      {"a value missing from the first subtotal is not taken from the second",
       "<factura><arraySubtotalesIVA><SubtotalIva><Codigo>5</Codigo></SubtotalIva><subtotalIVA>"
       "<codigo>4</codigo><baseImponible>50</baseImponible><importe>5</importe></subtotalIVA>"
       "</arraySubtotalesIVA></factura>",
       "1,,,\r\n2,,,,,,,,,,,,,,,,,,,5,,,,,,,,,,\r\n3,,,,\r\n"},
      {"only other taxes, or IVA names outside any subtotal: the IVA columns stay empty",
       "<factura><codigo>1</codigo><baseImponible>2</baseImponible><importe>3</importe>"
       "<arrayOtrosTributos><otroTributo><codigo>7</codigo><baseImponible>1000</baseImponible>"
       "<importe>30</importe></otroTributo></arrayOtrosTributos><nroCmp>9</nroCmp></factura>",
       "1,,,\r\n2,,,,,9,,,,,,,,,,,,,,,,,,,,,,,,\r\n3,,,,\r\n"},
      {"state container then inner state",
       "<factura><estado><estado>Rechazado</estado></estado></factura>",
       "1,,,\r\n2,,,,,,,,,,,,,,,,,,,,,,Rechazado,,,,,,,\r\n3,,,,\r\n"},
      {"account's own values when no invoice element comes first",
       "<codCtaCte>7</codCtaCte><estadoCtaCte><estado>Aceptada</estado><fechaHoraEstado>D"
       "</fechaHoraEstado></estadoCtaCte><importeInicial>100</importeInicial><saldo>50</saldo>"
       "<codMoneda>DOL</codMoneda><cotizacionMonedaUlt>900</cotizacionMonedaUlt>",
       "1,7,Aceptada,D\r\n3,100,50,DOL,900\r\n"},
      {"account's own values after an invoice holding similar names",
       "<codCtaCte>7</codCtaCte><estadoCtaCte><estado>Aceptada</estado><fechaHoraEstado>D"
       "</fechaHoraEstado></estadoCtaCte><factura><codCtaCte>8</codCtaCte><arraySubtotalesIVA>"
       "<subtotalIVA><importe>21</importe></subtotalIVA></arraySubtotalesIVA>"
       "<codMoneda>PES</codMoneda><cotizacionMoneda>1</cotizacionMoneda></factura>"
       "<importeInicial>100</importeInicial><saldo>50</saldo><codMoneda>DOL</codMoneda>"
       "<cotizacionMonedaUlt>900</cotizacionMonedaUlt>",
       "1,7,Aceptada,D\r\n2,,,,,,,,,,,,,,,PES,1,,,,,21,,,,,,,,\r\n3,100,50,DOL,900\r\n"},
      {"account's own state after an invoice's state",
       "<factura><estado><estado>Rechazado</estado><fechaHoraEstado>F</fechaHoraEstado></estado>"
       "</factura><codCtaCte>7</codCtaCte><estadoCtaCte><estado>Modificable</estado>"
       "<fechaHoraEstado>D</fechaHoraEstado></estadoCtaCte>",
       "1,7,Modificable,D\r\n2,,,,,,,,,,,,,,,,,,,,,,Rechazado,F,,,,,,\r\n3,,,,\r\n"},
      {"leading parts and longer names of the account's elements are not taken",
       "<cod>1</cod><codCtaCteX>2</codCtaCteX><estado>E</estado><importe>3</importe>"
       "<saldoAceptado>4</saldoAceptado><cotizacionMoneda>5</cotizacionMoneda>"
       "<estadoCtaCte><est>6</est><fecha>7</fecha></estadoCtaCte>",
       "1,,,\r\n3,,,,\r\n"},
      {"names compared without regard to case",
       "<CODCTACTE>7</CODCTACTE><EstadoCtaCte><ESTADO>Aceptada</ESTADO></EstadoCtaCte>"
       "<IMPORTEINICIAL>100</IMPORTEINICIAL>",
       "1,7,Aceptada,\r\n3,100,,,\r\n"},
      {"values of an element nested deeper are not the account's",
       "<x><codCtaCte>7</codCtaCte><saldo>1</saldo></x><otra><estadoCtaCte><estado>A</estado>"
       "</estadoCtaCte></otra>",
       "1,,,\r\n3,,,,\r\n"},
      {"invoice nested in an invoice is an invoice of its own",
       "<factura><nroCmp>1</nroCmp><factura><nroCmp>2</nroCmp></factura></factura>",
       "1,,,\r\n2,,,,,2,,,,,,,,,,,,,,,,,,,,,,,,\r\n2,,,,,2,,,,,,,,,,,,,,,,,,,,,,,,\r\n3,,,,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase(OutPath(kFile));
    DETALLECUENTA(run, Account(c.inner));
    EXPECT_EQ(File(OutPath(kFile)), c.lines);
  }
}

// The account is the "ctaCte" element of the SOAP Body: one in the header
// is not taken, and without one the header and summary values are empty.
TEST_F(AccountDetailTest, TheAccountElementOfTheBody) {
  const struct {
    const char* label;
    std::string answer;
    std::string lines;
  } cases[] = {
      {"an account element in the header too",
       "<S:Envelope><S:Header><ctaCte><codCtaCte>9</codCtaCte></ctaCte></S:Header><S:Body><r>"
       "<ctaCte><codCtaCte>7</codCtaCte><saldo>1</saldo></ctaCte></r></S:Body></S:Envelope>",
       "1,7,,\r\n3,,1,,\r\n"},
      {"no account element",
       Answer("<r><codCtaCte>7</codCtaCte><factura><nroCmp>1</nroCmp></factura></r>"),
       "1,,,\r\n2,,,,,1,,,,,,,,,,,,,,,,,,,,,,,,\r\n3,,,,\r\n"},
      {"an answer without a Body", "<ctaCte><codCtaCte>7</codCtaCte></ctaCte>", "1,7,,\r\n3,,,,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase(OutPath(kFile));
    DETALLECUENTA(run, c.answer);
    EXPECT_EQ(File(OutPath(kFile)), c.lines);
  }
}

TEST_F(AccountDetailTest, DebugModeDumpsTheInvoicesOnly) {
  settings.LDEBUG = true;
  DETALLECUENTA(run, Account("<codCtaCte>7</codCtaCte><factura><nroCmp>1</nroCmp><estado/>"
                             "</factura><saldo>3</saldo>"));
  EXPECT_EQ(File("valores1.txt"), "NROCMP -----> 1\r\nESTADO -----> NIL\r\n");
}

TEST_F(AccountDetailTest, QueryRequestAndOutcomes) {
  const std::string body =
      "         <idCtaCte>\r\n"
      "            <idFactura>\r\n"
      "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
      "               <codTipoCmp>201</codTipoCmp>\r\n"
      "               <ptoVta>5</ptoVta>\r\n"
      "               <nroCmp>1198</nroCmp>\r\n"
      "            </idFactura>\r\n"
      "         </idCtaCte>\r\n";
  struct Case {
    const char* label;
    std::string answer;
    std::string file;
    std::string error_file;
  } cases[] = {
      {"sample", Sample("consultarCtaCte.ok.xml"), kSampleLines, "<absent>"},
      {"observation", Sample("consultarCtasCtes.observacion.xml"), "<absent>",
       "32767 - La b\xFAsqueda no ha arrojado resultados con los filtros indicados\r\n"},
      {"unexpected", Answer("<r><factura/></r>"), "<absent>",
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    settings.LSILENCIOSO = true;
    fake.system.posts.clear();
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.files[OutPath(kFile)] = "old\r\n";
    Answers({c.answer});
    EXPECT_FALSE(CONSULTARCUENTA(run, "20111111112", "H", false, "30222222223", "201", "5", "1198").ok);
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{Wrap("consultarCtaCteRequest", body)});
    EXPECT_EQ(File(OutPath(kFile)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(AccountDetailTest, EmptyPositionsStillSendTheIdentification) {
  Answers({Account("")});
  CONSULTARCUENTA(run, "20111111112", "H", false, "", "", "", "");
  EXPECT_EQ(PostedBodies(), std::vector<std::string>{Wrap(
                                "consultarCtaCteRequest",
                                "         <idCtaCte>\r\n            <idFactura>\r\n"
                                "               <CUITEmisor></CUITEmisor>\r\n"
                                "               <codTipoCmp></codTipoCmp>\r\n"
                                "               <ptoVta></ptoVta>\r\n"
                                "               <nroCmp></nroCmp>\r\n"
                                "            </idFactura>\r\n         </idCtaCte>\r\n")});
  EXPECT_EQ(File(OutPath(kFile)), "1,,,\r\n3,,,,\r\n");
}

}  // namespace
}  // namespace vezorad
