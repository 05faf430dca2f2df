// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

// The output file of the reported invoices.
const char kFile[] = "tamugfc_listadoinformados.csv";
const char kRequest[] = "consultarFacturasAgtDptoCltvRequest";

// The identification block expected when an issuer CUIT is given, with indents of nine, twelve and
// fifteen spaces.
const std::string kIdBlock =
    "         <idCtaCte>\r\n"
    "            <idFactura>\r\n"
    "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
    "               <codTipoCmp>201</codTipoCmp>\r\n"
    "               <ptoVta>5</ptoVta>\r\n"
    "               <nroCmp>1175</nroCmp>\r\n"
    "            </idFactura>\r\n"
    "         </idCtaCte>\r\n";

// The first contract's date filter, sent as fecha; the current contract sends filtroFecha instead.
std::string DateBlock(const std::string& type, const std::string& from, const std::string& to) {
  return "         <fecha>\r\n"
         "            <tipo>" + type + "</tipo>\r\n"
         "            <desde>" + from + "</desde>\r\n"
         "            <hasta>" + to + "</hasta>\r\n"
         "         </fecha>\r\n";
}

// One invoice with every element of the row, in the row's order; `alias`
// false leaves the last one out.
std::string Invoice(const std::string& number, bool alias) {
  // An invoice with the eighteen elements that make up a row. razonSocialRecep is padded with
  // spaces so the test shows Line expecting it trimmed, and its YYYY-MM-DD dates come out as
  // DD/MM/YYYY.
  return "<comprobante><cuitEmisor>30222222223</cuitEmisor><razonSocialEmi>INSUMOS SA"
         "</razonSocialEmi><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta><nroCmp>" +
         number +
         "</nroCmp><cuitReceptor>30444444440</cuitReceptor><razonSocialRecep> METALURGICA "
         "</razonSocialRecep><tipoCodAuto>E</tipoCodAuto><codAutorizacion>7413"
         "</codAutorizacion><fechaEmision>2024-03-08</fechaEmision><fechaPuestaDispo>2024-03-11"
         "</fechaPuestaDispo><fechaVenPago>2024-05-10</fechaVenPago><fechaVenAcep>2024-04-10"
         "</fechaVenAcep><importeTotal>12500.00</importeTotal><codMoneda>DOL</codMoneda>"
         "<cotizacionMoneda>875.5</cotizacionMoneda><CBUEmisor>0110</CBUEmisor>" +
         (alias ? std::string("<aliasEmisor>PAGO.SA</aliasEmisor>") : std::string()) +
         "</comprobante>";
}

// The expected row for Invoice: eighteen values, ending in the alias, or empty when the invoice
// had none.
std::string Line(const std::string& number, const std::string& last) {
  return "30222222223,INSUMOS SA,201,5," + number +
         ",30444444440,METALURGICA,E,7413,08/03/2024,11/03/2024,10/05/2024,10/04/2024,"
         "12500.00,DOL,875.5,0110," + last + "\r\n";
}

class DepositaryInvoicesTest : public QueryTest {};

// The identification block is sent only when the issuer is non-empty, and its other three elements
// then go out empty if not given. The date block depends only on the type. "202401" becomes
// "2024-01-", showing that the date is cut by character position and not checked.
TEST_F(DepositaryInvoicesTest, RequestBodies) {
  struct Case {
    const char* label;
    std::vector<std::string> positions;  // 9 to 15
    std::string body;
  } cases[] = {
      {"nothing given", {"", "", "", "", "", "", ""}, ""},
      {"empty issuer leaves the block out", {"", "201", "5", "1175", "", "", ""}, ""},
      {"issuer alone sends empty elements",
       {"30222222223", "", "", "", "", "", ""},
       "         <idCtaCte>\r\n            <idFactura>\r\n"
       "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
       "               <codTipoCmp></codTipoCmp>\r\n               <ptoVta></ptoVta>\r\n"
       "               <nroCmp></nroCmp>\r\n            </idFactura>\r\n         </idCtaCte>\r\n"},
      {"date type with default range", {"", "", "", "", "E", "", ""},
       DateBlock("E", "1990-01-01", "2199-12-31")},
      {"everything", {"30222222223", "201", "5", "1175", "R", "20240101", "20240630"},
       kIdBlock + DateBlock("R", "2024-01-01", "2024-06-30")},
      {"dates without a type are not sent", {"", "", "", "", "", "20240101", "20240630"}, ""},
      {"short date cut by position", {"", "", "", "", "E", "202401", ""},
       DateBlock("E", "2024-01-", "2199-12-31")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.system.posts.clear();
    // An empty list answer is enough, since only the posted body is checked.
    Answers({Answer("<r><arrayComprobantes/></r>")});
    const auto& p = c.positions;
    CONSULTARFACTURASINFO(run, "20111111112", "H", false, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{Wrap(kRequest, c.body)});
  }
}

// Rows come from the digest values in order. An invoice missing its alias still gets a full line
// with an empty last field, and the next invoice's line stays whole. A current-contract sample
// lacks ARRAYCOMPROBANTES and so counts as unexpected on the first contract's path.
TEST_F(DepositaryInvoicesTest, Answers) {
  const std::string one = Invoice("1175", true);
  struct Case {
    const char* label;
    std::string answer;
    std::string file;
    std::string error_file;
  } cases[] = {
      {"one invoice, digest values", Answer("<r><arrayComprobantes>" + one + "</arrayComprobantes></r>"),
       Line("1175", "PAGO.SA"), "<absent>"},
      {"missing element shifts the next key item in",
       Answer("<r><arrayComprobantes>" + Invoice("1", false) + Invoice("2", true) +
              "</arrayComprobantes></r>"),
       Line("1", "") + Line("2", "PAGO.SA"), "<absent>"},
      {"last invoice incomplete gets empty fields",
       Answer("<r><arrayComprobantes>" + Invoice("3", false) + "</arrayComprobantes></r>"),
       Line("3", ""), "<absent>"},
      {"marker without invoices", Answer("<r><arrayComprobantes/></r>"), "<absent>", "<absent>"},
      {"observation", Sample("consultarCtasCtes.observacion.xml"), "<absent>",
       "32767 - La b\xFAsqueda no ha arrojado resultados con los filtros indicados\r\n"},
      {"first-contract marker missing from the current answer",
       Sample("consultarFacturasAgtDptoCltv.ok.xml"), "<absent>",
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case runs silent, so no box is expected and only the error file records failures.
    settings.LSILENCIOSO = true;
    fake.files.files.erase(settings.CFILEERROR);
    // A stale output file is seeded so that cases without invoices prove the call deletes it.
    fake.files.files[OutPath(kFile)] = "old\r\n";
    Answers({c.answer});
    EXPECT_FALSE(
        CONSULTARFACTURASINFO(run, "20111111112", "H", false, "", "", "", "", "", "", "").ok);
    EXPECT_EQ(File(OutPath(kFile)), c.file);
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_TRUE(Boxes().empty());
  }
}

}  // namespace
}  // namespace vezorad
