// SPDX-License-Identifier: Apache-2.0
#include "actions/item_file.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

// The fifth position is empty, so an H line that stops after 1175, or ends with a trailing comma,
// matches.
const ItemHeader kHeader = {"30222222223", "201", "5", "1175", ""};

// Each case gives a line, whether the split succeeds, and the expected fields. Fields are compared
// only on success, since a failed split leaves a partial list.
TEST(ItemFileTest, SplitsQuotedAndPlainFields) {
  struct Case {
    const char* line;
    bool ok;
    std::vector<std::string> fields;
  } cases[] = {
      {"M,3,Mercaderia,Faltante", true, {"M", "3", "Mercaderia", "Faltante"}},
      {" M , 3 ,x", true, {"M", "3", "x"}},
      {"M,3,\"Faltan, dos cajas\",\"dijo \"\"no\"\"\"", true,
       {"M", "3", "Faltan, dos cajas", "dijo \"no\""}},
      {"M,3,\" con blancos \" ,x", true, {"M", "3", " con blancos ", "x"}},
      {"M,,", true, {"M", "", ""}},
      {"M,\"sin cerrar", false, {}},
      {"M,\"cerrada\"y mas,x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> fields;
    // SplitItemLine takes a string_view, so each C string converts without a copy.
    EXPECT_EQ(SplitItemLine(c.line, fields), c.ok);
    if (c.ok) {
      EXPECT_EQ(fields, c.fields);
    }
  }
}

TEST(ItemFileTest, ReadsEveryTypeInFileOrderIgnoringCommentsAndEmptyLines) {
  // Mixes CR LF and LF endings with a comment and an empty line, none of which may produce a
  // problem. The H line's trailing comma stands for the empty fifth position.
  const std::string text =
      "# items for the invoice\r\n"
      "H,30222222223,201,5,1175,\r\n"
      "\r\n"
      "R,6,1500.00,3,\"Ganancias, RG 830\"\r\n"
      "N,S,30222222223,203,5,12\r\n"
      "A,1,-20.5\r\n"
      "F,2,Transferencia\n"
      "R,7,99.99,1.5\n"
      "N,N,30222222223,202,5,3\n";
  // "NFRA" accepts every type except M, and 0 requires none.
  const ItemFileRead read = ReadItemFile(text, "in/fecred_af.csv", "NFRA", 0, &kHeader);
  EXPECT_EQ(read.problems, std::vector<std::string>{});
  using F = std::vector<ItemFields>;
  // Each list keeps file order even though the types are interleaved in the text.
  EXPECT_EQ(read.items.notes, (F{{"S", "30222222223", "203", "5", "12"},
                                 {"N", "30222222223", "202", "5", "3"}}));
  // The second retention has no reason and is padded with "".
  EXPECT_EQ(read.items.retentions,
            (F{{"6", "1500.00", "3", "Ganancias, RG 830"}, {"7", "99.99", "1.5", ""}}));
  EXPECT_EQ(read.items.adjustments, (F{{"1", "-20.5"}}));
  EXPECT_EQ(read.items.forms, (F{{"2", "Transferencia"}}));
  EXPECT_TRUE(read.items.motives.empty());
}

TEST(ItemFileTest, NearMissesNameTheFileLineAndField) {
  // The shared start of the line problems; each case appends the line, the field and the text.
  const std::string f = "ARCHIVO DE ITEMS in/x.csv LINEA ";
  struct Case {
    const char* what;
    std::string text;
    std::string types;
    char required;
    std::vector<std::string> problems;
  } cases[] = {
      {"another invoice's H", "H,30222222223,201,5,1176,\r\nM,1,abc,def\r\n", "M", 'M',
       {"ARCHIVO DE ITEMS NO CORRESPONDE AL COMPROBANTE: in/x.csv"}},
      {"H naming the account code too", "H,30222222223,201,5,1175,77\r\nM,1,abc,def\r\n", "M", 'M',
       {"ARCHIVO DE ITEMS NO CORRESPONDE AL COMPROBANTE: in/x.csv"}},
      {"H with an extra field", "H,30222222223,201,5,1175,,x\r\nM,1,abc,def\r\n", "M", 'M',
       {"ARCHIVO DE ITEMS NO CORRESPONDE AL COMPROBANTE: in/x.csv"}},
      {"no H first", "# c\r\nM,1,abc,def\r\n", "M", 'M',
       {f + "2 CAMPO 1: LA PRIMERA LINEA DEBE SER H"}},
      {"empty file", "", "M", 'M', {f + "1 CAMPO 1: LA PRIMERA LINEA DEBE SER H"}},
      {"a 2-character text", "H,30222222223,201,5,1175\r\nM,1,ab,def\r\n", "M", 'M',
       {f + "2 CAMPO 3: DEBE TENER DE 3 A 250 CARACTERES"}},
      {"3 decimals", "H,30222222223,201,5,1175\r\nR,6,1.005,3\r\n", "NFRA", 0,
       {f + "2 CAMPO 3: IMPORTE INVALIDO, HASTA 13 ENTEROS Y 2 DECIMALES CON PUNTO"}},
      {"a type the transaction does not take", "H,30222222223,201,5,1175\r\nR,6,1,3\r\nM,1,abc,def\r\n",
       "M", 'M', {f + "2 CAMPO 1: TIPO DE LINEA NO ADMITIDO EN ESTA TRANSACCION: R"}},
      {"an unknown type", "H,30222222223,201,5,1175\r\nX,1\r\nM,1,abc,def\r\n", "M", 'M',
       {f + "2 CAMPO 1: TIPO DE LINEA NO ADMITIDO EN ESTA TRANSACCION: X"}},
      {"a second H", "H,30222222223,201,5,1175\r\nH,30222222223,201,5,1175\r\nM,1,abc,def\r\n",
       "M", 'M', {f + "2 CAMPO 1: TIPO DE LINEA NO ADMITIDO EN ESTA TRANSACCION: H"}},
      {"every bad field of a note", "H,30222222223,201,5,1175\r\nN,Y,302,x,0,\r\n", "NFRA", 0,
       {f + "2 CAMPO 2: DEBE SER S O N", f + "2 CAMPO 3: CUIT INVALIDO, DEBE TENER 11 DIGITOS",
        f + "2 CAMPO 4: DEBE SER UN NUMERO ENTERO DE 0 A 32767",
        f + "2 CAMPO 5: DEBE SER UN NUMERO DE 1 A 99999", f + "2 CAMPO 6: FALTA EL VALOR"}},
      {"a field too many", "H,30222222223,201,5,1175\r\nF,1,Efectivo,x\r\n", "F", 'F',
       {f + "2 CAMPO 4: CAMPO DE MAS"}},
      {"a missing field", "H,30222222223,201,5,1175\r\nM,1,abc\r\n", "M", 'M',
       {f + "2 CAMPO 4: FALTA EL VALOR"}},
      {"a quote not closed", "H,30222222223,201,5,1175\r\nM,1,\"abc,def\r\n", "M", 'M',
       {f + "2 CAMPO 1: COMILLAS SIN CERRAR O MAL UBICADAS"}},
      {"no motive at all", "H,30222222223,201,5,1175\r\n# none\r\n", "M", 'M',
       {"ARCHIVO DE ITEMS in/x.csv: FALTA UNA LINEA M"}},
      {"no form of payment", "H,30222222223,201,5,1175\r\n", "F", 'F',
       {"ARCHIVO DE ITEMS in/x.csv: FALTA UNA LINEA F"}},
      {"a retention percentage over 100", "H,30222222223,201,5,1175\r\nR,6,10,100.5,abc\r\n",
       "NFRA", 0, {f + "2 CAMPO 4: PORCENTAJE INVALIDO, DE 0 A 100"}},
      {"a retention reason of 2 characters", "H,30222222223,201,5,1175\r\nR,6,10,10,ab\r\n",
       "NFRA", 0, {f + "2 CAMPO 5: DEBE TENER DE 3 A 250 CARACTERES"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same header is compared for every case, so an H that differs from it in one position or
    // has a seventh field is refused.
    const ItemFileRead read = ReadItemFile(c.text, "in/x.csv", c.types, c.required, &kHeader);
    EXPECT_EQ(read.problems, c.problems);
  }
}

TEST(ItemFileTest, WithoutAnIdentificationTheHeaderIsNotCompared) {
  // With a null header, even an H with only four positions and other values is accepted.
  const ItemFileRead read =
      ReadItemFile("H,1,2,3,4\r\nM,1,abc,def\r\n", "x.csv", "M", 'M', nullptr);
  EXPECT_TRUE(read.problems.empty());
  // The M line is stored although its H could not be compared.
  EXPECT_EQ(read.items.motives.size(), 1u);
}

}  // namespace
}  // namespace vezorad
