// SPDX-License-Identifier: Apache-2.0
#include "queries/vouchers.h"

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "soap/digest.h"
#include "soap/xml_reader.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

const char kFile[] = "tamugfc_listadocbtes.csv";
const char kEmptyVoucher[] = "1,,,,,,,,,,,,,,,,,,,,,,,,,,,filler\r\n";

// The sample's second voucher is a credit note whose associated invoice
// (idComprobanteAsociado) comes later inside it: the note keeps its own
// type, point of sale and number.
const char kSampleLines[] =
    "1,30222222223,INSUMOS DEL LITORAL SA,201,5,1231,30444444440,METALURGICA NORTE SRL,E,"
    "74183527796514,2024-04-26,2024-04-29,2024-06-10,2024-05-29,6250000.00,PES,,,1,"
    "0110599520000012345678,1500012,Recepcionado,2024-04-30T00:00:00.000-03:00,,,,,filler\r\n"
    "2,5,5165289.26,1084710.74\r\n"
    "1,30222222223,INSUMOS DEL LITORAL SA,203,5,41,30444444440,METALURGICA NORTE SRL,E,"
    "74170218833402,2024-04-12,2024-04-15,,,100000.00,PES,N,N,1,,1500047,Aceptado,"
    "2024-04-29T16:02:10.000-03:00,Expresa,2024-04-29T16:02:10.000-03:00,,,filler\r\n"
    "2,5,82644.63,17355.37\r\n"
    "1,30222222223,INSUMOS DEL LITORAL SA,201,5,1175,20111111112,PEREZ JUAN CARLOS,E,"
    "74133650021987,2024-03-08,2024-03-11,2024-05-10,2024-04-10,12500.00,DOL,,,875.500000,"
    "0110599520000012345678,1500093,InformadaAgDpto,2024-04-15T11:40:02.000-03:00,Tacita,"
    "2024-04-11T00:00:00.000-03:00,S,2850590940090418135201,filler\r\n"
    "2,5,10330.58,2169.42\r\n";

std::string List(const std::string& vouchers) {
  return Answer("<r><arrayComprobantes>" + vouchers + "</arrayComprobantes></r>");
}

class VouchersTest : public QueryTest {};

TEST_F(VouchersTest, SampleGivesVoucherAndIvaLines) {
  fake.files.files["valores1.txt"] = "old\r\n";
  settings.LDEBUG = true;
  DETALLECBTES(run, Sample("consultarComprobantes.ok.xml"));
  EXPECT_EQ(File(OutPath(kFile)), kSampleLines);
  EXPECT_EQ(File("valores1.txt"), "<absent>");
}

TEST_F(VouchersTest, FieldRules) {
  const std::string iva =
      "<arraySubtotalesIVA><subtotalIVA><codigo>5</codigo><baseImponible>100</baseImponible>"
      "<importe>21</importe></subtotalIVA><subtotalIVA><codigo>4</codigo><baseImponible>50"
      "</baseImponible><importe>5.25</importe></subtotalIVA></arraySubtotalesIVA>";
  const std::string other =
      "<arrayOtrosTributos><otroTributo><codigo>99</codigo><detalle>Tasa, municipal</detalle>"
      "<baseImponible>10</baseImponible><importe>1</importe></otroTributo></arrayOtrosTributos>";
  struct Case {
    const char* label;
    std::string vouchers;
    std::string lines;
  } cases[] = {
      {"empty voucher keeps 28 fields", "<comprobante/>", kEmptyVoucher},
      {"names compared whole: no prefix match",
       "<comprobante><importeTotalX>1</importeTotalX><estadoCmp>2</estadoCmp></comprobante>",
       kEmptyVoucher},
      {"two IVA rates: a line each, in order; amounts never reach the total",
       "<comprobante><importeTotal>121</importeTotal>" + iva + "</comprobante>",
       "1,,,,,,,,,,,,,,121,,,,,,,,,,,,,filler\r\n2,5,100,21\r\n2,4,50,5.25\r\n"},
      {"both arrays, each read only inside itself",
       "<comprobante>" + iva + other + "</comprobante>",
       std::string(kEmptyVoucher) + "2,5,100,21\r\n2,4,50,5.25\r\n3,99,Tasa, municipal,10,1\r\n"},
      {"two other taxes: a line each, in order, after the IVA lines",
       "<comprobante><arrayOtrosTributos><otroTributo><codigo>7</codigo><detalle>Percepci\xF3n"
       "</detalle><baseImponible>100</baseImponible><importe>3</importe></otroTributo>"
       "<otroTributo><codigo>99</codigo><baseImponible>100</baseImponible><importe>1</importe>"
       "</otroTributo></arrayOtrosTributos>" + iva + "</comprobante>",
       std::string(kEmptyVoucher) +
           "2,5,100,21\r\n2,4,50,5.25\r\n3,7,Percepci\xF3n,100,3\r\n3,99,,100,1\r\n"},
      {"entry without some names gives empty values",
       "<comprobante><arrayOtrosTributos><otroTributo><detalle>D</detalle></otroTributo>"
       "</arrayOtrosTributos></comprobante>",
       std::string(kEmptyVoucher) + "3,,D,,\r\n"},
      {"array without entries: no tax line",
       "<comprobante><arraySubtotalesIVA><codigo>1</codigo></arraySubtotalesIVA>"
       "<arrayOtrosTributos/></comprobante>",
       kEmptyVoucher},
      {"two arrays: the entries of both",
       "<comprobante><arraySubtotalesIVA><subtotalIVA><codigo>1</codigo></subtotalIVA>"
       "</arraySubtotalesIVA><arraySubtotalesIVA><subtotalIVA><importe>2</importe></subtotalIVA>"
       "</arraySubtotalesIVA></comprobante>",
       std::string(kEmptyVoucher) + "2,1,,\r\n2,,,2\r\n"},
      {"entry names compared whole, without case",
       "<comprobante><arraySubtotalesIVA><SUBTOTALIVA><codigo>1</codigo></SUBTOTALIVA>"
       "<subtotalIVAx><codigo>2</codigo></subtotalIVAx></arraySubtotalesIVA></comprobante>",
       std::string(kEmptyVoucher) + "2,1,,\r\n"},
      {"nothing passes to the next voucher",
       "<comprobante><tipoAcep>Expresa</tipoAcep>" + iva + "</comprobante><comprobante/>",
       "1,,,,,,,,,,,,,,,,,,,,,,,Expresa,,,,filler\r\n2,5,100,21\r\n2,4,50,5.25\r\n" +
           std::string(kEmptyVoucher)},
      {"array contents never fill voucher fields",
       "<comprobante><arraySubtotalesIVA><subtotalIVA><codMoneda>DOL</codMoneda></subtotalIVA>"
       "</arraySubtotalesIVA></comprobante>",
       std::string(kEmptyVoucher) + "2,,,\r\n"},
      {"a note keeps its own identification, its invoice's comes after it",
       "<comprobante><cuitEmisor>30222222223</cuitEmisor><codTipoCmp>203</codTipoCmp>"
       "<ptovta>5</ptovta><nroCmp>41</nroCmp><idComprobanteAsociado><CUITEmisor>30111111118"
       "</CUITEmisor><codTipoCmp>201</codTipoCmp><ptoVta>6</ptoVta><nroCmp>1198</nroCmp>"
       "</idComprobanteAsociado><codCtaCte>9</codCtaCte></comprobante>",
       "1,30222222223,,203,5,41,,,,,,,,,,,,,,,9,,,,,,,filler\r\n"},
      {"a note keeps its own identification, its invoice's comes first",
       "<comprobante><idComprobanteAsociado><codTipoCmp>201</codTipoCmp><nroCmp>1198</nroCmp>"
       "</idComprobanteAsociado><codTipoCmp>203</codTipoCmp><nroCmp>41</nroCmp></comprobante>",
       "1,,,203,,41,,,,,,,,,,,,,,,,,,,,,,filler\r\n"},
      {"the walk goes on after a passed-over element deep inside",
       "<comprobante><a><b><idComprobanteAsociado><nroCmp>1</nroCmp></idComprobanteAsociado>"
       "</b></a><z><nroCmp>2</nroCmp></z><estado><estado>Aceptado</estado></estado>"
       "</comprobante>",
       "1,,,,,2,,,,,,,,,,,,,,,,Aceptado,,,,,,filler\r\n"},
      {"voucher nested in a voucher is a voucher of its own",
       "<comprobante><nroCmp>1</nroCmp><comprobante><nroCmp>2</nroCmp></comprobante>"
       "</comprobante>",
       "1,,,,,2,,,,,,,,,,,,,,,,,,,,,,filler\r\n1,,,,,2,,,,,,,,,,,,,,,,,,,,,,filler\r\n"},
      {"comma in a value is written unchanged",
       "<comprobante><razonSocialEmi>PEREZ, JUAN</razonSocialEmi></comprobante>",
       "1,,PEREZ, JUAN,,,,,,,,,,,,,,,,,,,,,,,,,filler\r\n"},
      {"marker without vouchers", "", "<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase(OutPath(kFile));
    DETALLECBTES(run, List(c.vouchers));
    EXPECT_EQ(File(OutPath(kFile)), c.lines);
  }
}

TEST_F(VouchersTest, RequestBodies) {
  struct Case {
    const char* label;
    std::vector<std::string> args;  // role, counterpart, type, state, date type, from
    std::string body;
  } cases[] = {
      {"role alone", {"Receptor", "", "", "", "", ""},
       "         <rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n"},
      {"every filter",
       {"Emisor", "30222222223", "201", "Aceptado", "E", "20240101"},
       "         <rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n"
       "         <CUITContraparte>30222222223</CUITContraparte>\r\n"
       "         <codTipoCmp>201</codTipoCmp>\r\n"
       "         <estadoCmp>Aceptado</estadoCmp>\r\n"
       "         <fecha>\r\n"
       "            <tipo>E</tipo>\r\n"
       "            <desde>2024-01-01</desde>\r\n"
       "            <hasta>2199-12-31</hasta>\r\n"
       "         </fecha>\r\n"},
      {"date type alone: default range",
       {"Receptor", "", "", "", "P", ""},
       "         <rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n"
       "         <fecha>\r\n"
       "            <tipo>P</tipo>\r\n"
       "            <desde>1990-01-01</desde>\r\n"
       "            <hasta>2199-12-31</hasta>\r\n"
       "         </fecha>\r\n"},
      {"first date without type: no block", {"Receptor", "", "", "", "", "20240101"},
       "         <rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.system.posts.clear();
    Answers({List("")});
    const auto& a = c.args;
    EXPECT_FALSE(
        CONSULTARCBTES(run, "20111111112", "H", false, a[0], a[1], a[2], a[3], a[4], a[5]).ok);
    EXPECT_EQ(PostedBodies(),
              std::vector<std::string>{Wrap("consultarComprobantesRequest", c.body)});
  }
}

TEST_F(VouchersTest, Outcomes) {
  struct Case {
    const char* label;
    std::string answer;
    std::string file;
    std::string error_file;
  } cases[] = {
      {"sample list", Sample("consultarComprobantes.ok.xml"), kSampleLines, "<absent>"},
      {"observation", Sample("consultarCtasCtes.observacion.xml"), "<absent>",
       "32767 - La b\xFAsqueda no ha arrojado resultados con los filtros indicados\r\n"},
      {"fault", Sample("fault.tokenVencido.xml"), "<absent>",
       "ns3: Receiver - [wscommon_002] Token vencido Fecha y Hora de Vencimiento del Token "
       "Enviado: 20-05-2024 21:14:03 - Fecha y Hora Actual del Servidor: 21-05-2024 08:02:11\r\n"},
      {"unexpected", Answer("<r><comprobante/></r>"), "<absent>",
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    settings.LSILENCIOSO = true;
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.files[TicketPath()] = testing::TicketFile();  // a rejected ticket is moved aside
    fake.files.files[OutPath(kFile)] = "old\r\n";
    Answers({c.answer});
    EXPECT_FALSE(CONSULTARCBTES(run, "20111111112", "H", false, "Receptor", "", "", "", "", "").ok);
    EXPECT_EQ(File(OutPath(kFile)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_TRUE(Boxes().empty());
  }
}


// The walk over a document already read writes what the walk over the text
// writes.
TEST_F(VouchersTest, WalkOfADocumentEqualsWalkOfItsText) {
  const std::vector<std::pair<std::string, bool>> answers = {  // answer, lines expected
      {Sample("consultarComprobantes.ok.xml"), true},
      {List("<comprobante><nroCmp>7</nroCmp><arrayOtrosTributos><otroTributo><codigo>99"
            "</codigo><detalle>a&amp;b</detalle></otroTributo></arrayOtrosTributos>"
            "</comprobante><comprobante/>"),
       true},
      {Answer("<r><comprobante><nroCmp>1</nroCmp></comprobante>"), false},  // cut short
  };
  for (const auto& [answer, lines] : answers) {
    SCOPED_TRACE(answer.substr(0, 200));
    fake.files.files.erase(OutPath(kFile));
    DETALLECBTES(run, answer);
    const std::string from_text = File(OutPath(kFile));
    EXPECT_EQ(from_text != "<absent>", lines);
    fake.files.files.erase(OutPath(kFile));
    TXmlDocument document;
    document.ReadInPlace(std::string(answer));
    DETALLECBTES(run, document);
    EXPECT_EQ(File(OutPath(kFile)), from_text);
  }
}

// The answer is read once and its digest first kept to the deciding
// markers; a list that also carries errors or a fault is still refused with
// every error reported, and the debug dump is the whole digest's, once.
TEST_F(VouchersTest, ListsWithErrorsAndTheDebugDump) {
  const std::string voucher = "<comprobante><nroCmp>7</nroCmp></comprobante>";
  struct Case {
    const char* label;
    std::string answer;
    std::string file;
    std::string error_file;
  } cases[] = {
      {"list", List(voucher), "1,,,,,7,,,,,,,,,,,,,,,,,,,,,,filler\r\n", "<absent>"},
      {"list then errors",
       Answer("<r><arrayComprobantes>" + voucher + "</arrayComprobantes><arrayErrores><codigo>"
              "600</codigo><descripcion>uno</descripcion><x/><codigo>601</codigo><descripcion>"
              "dos</descripcion></arrayErrores></r>"),
       "<absent>", "600 - uno\r\n601 - dos\r\n"},
      {"format errors before the list",
       Answer("<r><arrayErroresFormato><codigo>9</codigo><descripcion>f</descripcion>"
              "</arrayErroresFormato><arrayComprobantes>" + voucher + "</arrayComprobantes></r>"),
       "<absent>", "9 - f\r\n"},
      {"list and fault",
       Answer("<r><arrayComprobantes>" + voucher + "</arrayComprobantes></r><faultcode>c"
              "</faultcode><faultstring>s</faultstring>"),
       "<absent>", "c - s\r\n"},
  };
  for (const bool debug : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (debug ? " (debug)" : ""));
      // The dump a digest of the text writes, on a platform of its own.
      platform::FakePlatform other;
      RunSettings other_settings = settings;
      other_settings.LDEBUG = debug;
      RunContext other_run{other_settings, other.services};
      LEERXMLREC(other_run, c.answer, "TODOS");

      settings.LSILENCIOSO = true;
      settings.LDEBUG = debug;
      fake.files.files.erase(settings.CFILEERROR);
      fake.files.files[OutPath(kFile)] = "old\r\n";
      fake.files.files["valores.txt"] = "old\r\n";
      Answers({c.answer});
      EXPECT_FALSE(
          CONSULTARCBTES(run, "20111111112", "H", debug, "Receptor", "", "", "", "", "").ok);
      EXPECT_EQ(File(OutPath(kFile)), c.file);
      EXPECT_EQ(ErrorFile(), c.error_file);
      EXPECT_EQ(File("valores.txt"), other.files.Content("valores.txt"));
      if (debug) {
        EXPECT_NE(File("valores.txt"), "<absent>");
      }
    }
  }
}

}  // namespace
}  // namespace vezorad
