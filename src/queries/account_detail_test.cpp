// SPDX-License-Identifier: Apache-2.0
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

// Tests DETALLECUENTA and CONSULTARCUENTA through the QueryTest fixture, whose fake file system,
// posted bodies and message boxes the tests read back. Most cases build an answer from a fragment
// placed inside one "ctaCte" element, run the walk, and compare the list file, the detail file or
// the dump file with exact lines that end in CR LF. Table-driven tests erase or seed the output
// files before each case, so that "<absent>" or the exact text reflects only that run. kFile names
// the list file: header, invoice lines and summary.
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

// The invoice line of a "factura" with no children: the "2" type word, then an empty value for
// every field of kTests.
const char kEmptyInvoice[] = "2,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n";

// Wraps an inner fragment in r/ctaCte and passes it to the fixture's Answer, so that
// AccountElement finds the account as the fragment's direct parent.
std::string Account(const std::string& inner) {
  return Answer("<r><ctaCte>" + inner + "</ctaCte></r>");
}

class AccountDetailTest : public QueryTest {};

// The seeded dump file shows that each run deletes "valores1.txt" and, with debug off, writes
// nothing back into it.
TEST_F(AccountDetailTest, SampleGivesHeaderInvoiceAndSummary) {
  fake.files.files["valores1.txt"] = "old\r\n";
  DETALLECUENTA(run, Sample("consultarCtaCte.ok.xml"));
  EXPECT_EQ(File(OutPath(kFile)), kSampleLines);
  EXPECT_EQ(File("valores1.txt"), "<absent>");
  EXPECT_TRUE(Boxes().empty());
}

// Each case is run on its own fragment. The list file is erased before every run, so its lines
// come from that run alone.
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
  // The trace label names the failing case, because all cases share one EXPECT_EQ.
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
  // The whole answer is given here, not wrapped by Account, so that the header, a missing account
  // or a missing Body can be placed freely.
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
  // In the first case the header's ctaCte is skipped because AccountElement searches the Body
  // only. In the third case, which has no Body, the document root is searched. In the second case
  // the account is missing, so only the header and summary values are empty; the invoice line is
  // still written, since BodyScan finds "factura" whatever its parent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase(OutPath(kFile));
    DETALLECUENTA(run, c.answer);
    EXPECT_EQ(File(OutPath(kFile)), c.lines);
  }
}

// Only the invoices' named nodes are dumped, so codCtaCte and saldo outside the invoice do not
// appear. The dumped names are upper case, and the empty estado is written as NIL.
TEST_F(AccountDetailTest, DebugModeDumpsTheInvoicesOnly) {
  settings.LDEBUG = true;
  DETALLECUENTA(run, Account("<codCtaCte>7</codCtaCte><factura><nroCmp>1</nroCmp><estado/>"
                             "</factura><saldo>3</saldo>"));
  EXPECT_EQ(File("valores1.txt"), "NROCMP -----> 1\r\nESTADO -----> NIL\r\n");
}

// Exercises the whole query: the posted request, the list file, the error file and the message
// boxes for three answers.
TEST_F(AccountDetailTest, QueryRequestAndOutcomes) {
  // The identification element built by CONSULTARCUENTA: EnvelopeLine and ElementLine indent by 9,
  // 12 and 15 spaces and end each line with CR LF. The four values are p9 to p12, in this order.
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
  // LSILENCIOSO is set before every case. Posts and the error file are cleared, so each case sees
  // only its own exchange.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    settings.LSILENCIOSO = true;
    fake.system.posts.clear();
    fake.files.files.erase(settings.CFILEERROR);
    // The list file is seeded with old text. For the observation and the unexpected answer the
    // expected "<absent>" therefore shows that BORRA deleted it before the exchange and that
    // nothing rewrote it.
    fake.files.files[OutPath(kFile)] = "old\r\n";
    Answers({c.answer});
    // CONSULTARCUENTA returns a default FlagList on every path shown, and the test expects its ok
    // to be false for each of the three outcomes.
    EXPECT_FALSE(CONSULTARCUENTA(run, "20111111112", "H", false, "30222222223", "201", "5", "1198").ok);
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{Wrap("consultarCtaCteRequest", body)});
    EXPECT_EQ(File(OutPath(kFile)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_TRUE(Boxes().empty());
  }
}

// Empty arguments still produce all four elements, each empty, inside idFactura. The answer, an
// empty account, gives only the header and summary lines with empty values.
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

// The detail file written by WriteAccountDetail after the list file; it is named here as in
// result_files.
const char kDetailFile[] = "tamugfc_cuentadetalle.csv";

// An account as the current contract sends it, with every list: two IVA
// subtotals and two other taxes on the invoice, a rejection reason, a note
// that refers to the invoice (its idComprobanteAsociado and its own IVA
// subtotal must not take the note's columns), a cancellation form, a
// retention, an adjustment and the totals.
const char kWholeAccount[] =
    "<codCtaCte>1500047</codCtaCte>"
    "<estadoCtaCte><estado>Aceptada</estado><fechaHoraEstado>2024-04-29T16:02:10.000-03:00"
    "</fechaHoraEstado></estadoCtaCte>"
    "<factura><cuitEmisor>30222222223</cuitEmisor><codTipoCmp>201</codTipoCmp><ptovta>5</ptovta>"
    "<nroCmp>1198</nroCmp><importeTotal>4812345.67</importeTotal>"
    "<arraySubtotalesIVA>"
    "<subtotalIVA><codigo>5</codigo><baseImponible>3000000.00</baseImponible>"
    "<importe>630000.00</importe></subtotalIVA>"
    "<subtotalIVA><codigo>4</codigo><baseImponible>977145.18</baseImponible>"
    "<importe>102600.24</importe></subtotalIVA>"
    "</arraySubtotalesIVA>"
    "<arrayOtrosTributos>"
    "<otroTributo><codigo>2</codigo><detalle>Percepcion IIBB, Santa Fe</detalle>"
    "<baseImponible>3977145.18</baseImponible><importe>79542.90</importe></otroTributo>"
    "<otroTributo><codigo>99</codigo><baseImponible>3977145.18</baseImponible>"
    "<importe>23057.35</importe></otroTributo>"
    "</arrayOtrosTributos>"
    "<arrayMotivosRechazo><motivoRechazo><codMotivo>3</codMotivo><descMotivo>Precio</descMotivo>"
    "<justificacion>No pactado</justificacion></motivoRechazo></arrayMotivosRechazo>"
    "</factura>"
    "<arrayNotasDCAsociadas><comprobante>"
    "<cuitEmisor>30222222223</cuitEmisor><razonSocialEmi>INSUMOS DEL LITORAL SA</razonSocialEmi>"
    "<codTipoCmp>203</codTipoCmp><ptovta>5</ptovta><nroCmp>77</nroCmp>"
    "<cuitReceptor>30444444440</cuitReceptor><razonSocialRecep>METALURGICA NORTE SRL"
    "</razonSocialRecep><tipoCodAuto>E</tipoCodAuto><codAutorizacion>74162004117731"
    "</codAutorizacion><fechaEmision>2024-04-20</fechaEmision><fechaPuestaDispo>2024-04-21"
    "</fechaPuestaDispo><importeTotal>12100.00</importeTotal><codMoneda>PES</codMoneda>"
    "<cotizacionMoneda>1</cotizacionMoneda><esAnulacion>N</esAnulacion>"
    "<idComprobanteAsociado><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp>"
    "<ptoVta>5</ptoVta><nroCmp>1198</nroCmp></idComprobanteAsociado>"
    "<arraySubtotalesIVA><subtotalIVA><codigo>5</codigo><baseImponible>10000.00</baseImponible>"
    "<importe>2100.00</importe></subtotalIVA></arraySubtotalesIVA>"
    "<codCtaCte>1500047</codCtaCte>"
    "<estado><estado>Recepcionado</estado><fechaHoraEstado>2024-04-21T09:00:00.000-03:00"
    "</fechaHoraEstado></estado>"
    "</comprobante></arrayNotasDCAsociadas>"
    "<arrayFormasCancelacion><codigoDescripcion><codigo>1</codigo><descripcion>Transferencia "
    "Bancaria</descripcion></codigoDescripcion></arrayFormasCancelacion>"
    "<arrayRetenciones><retencion><codTipo>1</codTipo><importe>96246.91</importe>"
    "<porcentaje>2.00</porcentaje><descMotivo>Ganancias</descMotivo></retencion>"
    "</arrayRetenciones>"
    "<arrayAjustesOperacion><ajuste><codigo>2</codigo><importe>-150.00</importe></ajuste>"
    "</arrayAjustesOperacion>"
    "<importeInicial>4812345.67</importeInicial><importeTotalNotasDC>12100.00"
    "</importeTotalNotasDC><importeCancelado>4000000.00</importeCancelado>"
    "<importeTotalRetPesos>96246.91</importeTotalRetPesos><importeEmbargoPesos>0.00"
    "</importeEmbargoPesos><saldoAceptado>4824445.67</saldoAceptado>"
    "<saldo>728048.76</saldo><codMoneda>PES</codMoneda><cotizacionMonedaUlt>1"
    "</cotizacionMonedaUlt>";

// One line per list element, in WriteAccountDetail's order: IVA, TRIBUTO, MOTIVORECHAZO, NOTA,
// FORMACANCELACION, RETENCION, AJUSTE, TOTALES. The tax detail "Percepcion IIBB, Santa Fe" keeps
// its comma as received, so that line holds one more comma than its field count. In the NOTA line,
// the associated-invoice identification and the note's own IVA subtotal take none of the 29
// columns. The line goes straight from importeTotal to codMoneda, cotizacionMoneda and then the
// empty CBU and alias columns.
const char kWholeAccountDetail[] =
    "IVA,5,3000000.00,630000.00\r\n"
    "IVA,4,977145.18,102600.24\r\n"
    "TRIBUTO,2,Percepcion IIBB, Santa Fe,3977145.18,79542.90\r\n"
    "TRIBUTO,99,,3977145.18,23057.35\r\n"
    "MOTIVORECHAZO,3,Precio,No pactado\r\n"
    "NOTA,30222222223,INSUMOS DEL LITORAL SA,203,5,77,30444444440,METALURGICA NORTE SRL,E,"
    "74162004117731,2024-04-20,2024-04-21,,,12100.00,PES,1,,,N,,,,,1500047,Recepcionado,"
    "2024-04-21T09:00:00.000-03:00,,,\r\n"
    "FORMACANCELACION,1,Transferencia Bancaria\r\n"
    "RETENCION,1,96246.91,2.00,Ganancias\r\n"
    "AJUSTE,2,-150.00\r\n"
    "TOTALES,12100.00,4000000.00,96246.91,0.00,4824445.67\r\n";

// Each case erases both output files, because DETALLECUENTA writes the list file before the detail
// file and no case here calls BORRA.
TEST_F(AccountDetailTest, DetailFileHoldsEveryListElementAndTheTotals) {
  struct Case {
    const char* label;
    std::string answer;
    // The third case shows that lists are taken only as direct children of ctaCte or of its
    // factura. An arrayRetenciones under x, or an arraySubtotalesIVA under factura/x, yields no
    // line, and only the empty TOTALES line remains.
    std::string detail;
  } cases[] = {
      {"every list", Account(kWholeAccount), kWholeAccountDetail},
      {"no lists: the totals line alone, empty where absent",
       Account("<codCtaCte>7</codCtaCte><saldoAceptado>10</saldoAceptado>"), "TOTALES,,,,,10\r\n"},
      {"lists of an element other than the account's are not the account's",
       Account("<x><arrayRetenciones><retencion><codTipo>1</codTipo></retencion>"
               "</arrayRetenciones></x><factura><x><arraySubtotalesIVA><subtotalIVA><codigo>5"
               "</codigo></subtotalIVA></arraySubtotalesIVA></x></factura>"),
       "TOTALES,,,,,\r\n"},
      {"no account element: the totals line, empty",
       Answer("<r><importeCancelado>1</importeCancelado></r>"), "TOTALES,,,,,\r\n"},
      {"the sample of the first contract", Sample("consultarCtaCte.ok.xml"),
       "IVA,5,3977145.18,835200.49\r\n"
       "NOTA,30222222223,INSUMOS DEL LITORAL SA,203,5,41,30444444440,METALURGICA NORTE SRL,E,"
       "74170218833402,2024-04-12,2024-04-15,,,100000.00,PES,1,,,N,N,,,,1500047,Aceptado,"
       "2024-04-29T16:02:10.000-03:00,Expresa,2024-04-29T16:02:10.000-03:00,\r\n"
       "NOTA,30222222223,INSUMOS DEL LITORAL SA,202,5,87,30444444440,METALURGICA NORTE SRL,E,"
       "74170218834119,2024-04-18,2024-04-19,,,60500.00,PES,1,,,N,N,,,,1500047,Rechazado,"
       "2024-04-24T10:11:56.000-03:00,,2024-04-24T10:11:56.000-03:00,\r\n"
       "FORMACANCELACION,1,Transferencia bancaria\r\n"
       "RETENCION,902,94246.91,2.00,\r\n"
       "TOTALES,-100000.00,,94246.91,,4618098.76\r\n"},
  };
  // The TOTALES line is written on every path, even without an account element. RecordLine then
  // leaves each of its five values empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase(OutPath(kDetailFile));
    fake.files.files.erase(OutPath(kFile));
    DETALLECUENTA(run, c.answer);
    EXPECT_EQ(File(OutPath(kDetailFile)), c.detail);
  }
}

// Its IVA columns hold only the invoice's first IVA subtotal; the second
// subtotal and the other taxes are in the detail file alone.
TEST_F(AccountDetailTest, TheFirstFileIsUnchangedBesideTheDetailFile) {
  // Traced through the kTests walk. Lower-case ptovta still fills PTOVTA (5), because names are
  // compared in upper case. The IVA columns take 5, 3000000.00 and 630000.00 from the first
  // subtotalIVA only. The otroTributo codigo and importe are skipped because their parent is not
  // that subtotal. codMotivo, descMotivo and justificacion fill columns 25 to 27. No CBU element
  // exists, so the last column stays empty.
  DETALLECUENTA(run, Account(kWholeAccount));
  EXPECT_EQ(File(OutPath(kFile)),
            "1,1500047,Aceptada,2024-04-29T16:02:10.000-03:00\r\n"
            "2,30222222223,,201,5,1198,,,,,,,,,4812345.67,,,,,5,3000000.00,630000.00,,,,,3,"
            "Precio,No pactado,\r\n"
            "3,4812345.67,728048.76,PES,1\r\n");
}

// Each answer, an observation and an unexpected one, follows a seeded detail file, and both must
// leave it absent. BORRA on the detail path runs before the exchange, and neither answer reaches
// WriteAccountDetail to write it again.
TEST_F(AccountDetailTest, EveryRunDeletesTheDetailFileFirst) {
  for (const std::string& answer :
       {Sample("consultarCtasCtes.observacion.xml"), Answer("<r><factura/></r>")}) {
    fake.files.files[OutPath(kDetailFile)] = "earlier run\r\n";
    settings.LSILENCIOSO = true;
    Answers({answer});
    CONSULTARCUENTA(run, "20111111112", "H", false, "30222222223", "201", "5", "1198");
    EXPECT_EQ(File(OutPath(kDetailFile)), "<absent>");
  }
}

}  // namespace
}  // namespace vezorad
