// SPDX-License-Identifier: Apache-2.0
#include "actions/write_operations.h"

#include <gtest/gtest.h>

#include "actions/write_outcome.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Wrap;

// The expected idCtaCte block, at indent 9, for the invoice that Invoice() puts in positions 9 to
// 12.
const char kAccount[] =
    "         <idCtaCte>\r\n"
    "            <idFactura>\r\n"
    "               <CUITEmisor>30222222223</CUITEmisor>\r\n"
    "               <codTipoCmp>201</codTipoCmp>\r\n"
    "               <ptoVta>5</ptoVta>\r\n"
    "               <nroCmp>1175</nroCmp>\r\n"
    "            </idFactura>\r\n"
    "         </idCtaCte>\r\n";
// The expected idCtaCte block when the account is named only by its code in position 13.
const char kByCode[] =
    "         <idCtaCte>\r\n"
    "            <codCtaCte>7340112</codCtaCte>\r\n"
    "         </idCtaCte>\r\n";
// An item file header matching Invoice()'s positions. The trailing empty field stands for the
// empty position 13.
const char kHeaderLine[] = "H,30222222223,201,5,1175,\r\n";

// Always 15 values, covering positions 9 to 23. Each listed position overwrites its slot, and
// every other slot stays empty.
std::vector<std::string> Positions(std::initializer_list<std::pair<int, std::string>> given) {
  std::vector<std::string> values(15);
  for (const auto& [position, value] : given) values[static_cast<std::size_t>(position - 9)] = value;
  return values;
}

// The invoice positions 9 to 12, plus any further positions, which are set afterwards and so win
// over the defaults.
std::vector<std::string> Invoice(std::initializer_list<std::pair<int, std::string>> more = {}) {
  std::vector<std::string> values =
      Positions({{9, "30222222223"}, {10, "201"}, {11, "5"}, {12, "1175"}});
  for (const auto& [position, value] : more) values[static_cast<std::size_t>(position - 9)] = value;
  return values;
}

class WriteOperationsTest : public QueryTest {
 protected:
  // Selects the second contract, which OT and AF's positions 21 and 22 need.
  void V2() { settings.install.WSFECRED_CONTRACT = "v2"; }
  // Places the item file under the input path in the fake file system, where PrepareWrite reads
  // it.
  void ItemFile(const std::string& name, const std::string& text) {
    fake.files.files[InPath(name)] = text;
  }
  // Fails the test at once if the code is not a write transaction, before RunWrite is reached.
  void Run(std::string_view code, const std::vector<std::string>& values) {
    const WriteOperation* operation = FindWriteOperation(code);
    ASSERT_NE(operation, nullptr);
    RunWrite(run, QueryCommon{testing::kCuit, "H", false}, *operation, values);
  }
  // Gathers the SOAPAction header of every recorded post, in posting order.
  std::vector<std::string> Actions() const {
    std::vector<std::string> out;
    for (const auto& post : fake.system.posts) {
      for (const auto& header : post.headers) {
        if (header.name == "SOAPAction") out.push_back(header.value);
      }
    }
    return out;
  }
};

// An approval used as the answer for every body case; those cases inspect only the request that
// was sent.
const std::string kAccepted = Answer(
    "<ns2:aceptarFECredResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
    "<operacionFECredReturn><resultado>A</resultado><idCtaCte><idFactura>"
    "<CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp><ptoVta>5</ptoVta>"
    "<nroCmp>1175</nroCmp></idFactura></idCtaCte></operacionFECredReturn>"
    "</ns2:aceptarFECredResponse>");

// One request body case: the contract, the positions, an optional item file, and the expected
// request element and body lines.
struct BodyCase {
  const char* what;
  std::string code;
  bool v2;
  std::vector<std::string> values;
  std::string item_name;  // empty: no item file
  std::string item_text;
  std::string request;
  std::string body;
};

TEST_F(WriteOperationsTest, PositionsAndItemFileMakeTheRequestBody) {
  // The lines are deliberately out of the request's order (adjustments, retentions, forms, notes),
  // yet the expected body lists notes, forms, retentions and adjustments. The second R line has
  // only four fields, so its descMotivo is left out. The quoted field keeps its comma.
  const std::string largest_items = std::string(kHeaderLine) +
      "A,2,-15.50\r\n"
      "R,6,1500.00,3,\"Ganancias, RG 830\"\r\n"
      "F,1,Transferencia bancaria\r\n"
      "N,S,30222222223,203,5,12\r\n"
      "R,7,99.99,1.5\r\n"
      "N,N,30222222223,202,5,3\r\n";
  // The RF case takes the default file name and expects "&" escaped as "&amp;". The RN case
  // identifies the note itself and so expects idComprobante. The CT case identifies the account by
  // code through a header with empty invoice fields.
  const BodyCase cases[] = {
      {"AF with the required positions only, no item file", "AF", false,
       Invoice({{14, "1000.00"}, {15, "PES"}, {16, "1"}}), "", "", "aceptarFECredRequest",
       std::string(kAccount) +
           "         <saldoAceptado>1000.00</saldoAceptado>\r\n"
           "         <codMoneda>PES</codMoneda>\r\n"
           "         <cotizacionMonedaUlt>1</cotizacionMonedaUlt>\r\n"},
      {"AF by account code", "AF", false,
       Positions({{13, "7340112"}, {14, "5"}, {15, "DOL"}, {16, "1015.5"}}), "", "",
       "aceptarFECredRequest",
       std::string(kByCode) +
           "         <saldoAceptado>5</saldoAceptado>\r\n"
           "         <codMoneda>DOL</codMoneda>\r\n"
           "         <cotizacionMonedaUlt>1015.5</cotizacionMonedaUlt>\r\n"},
      {"the largest AF: every array and every optional element", "AF", true,
       Invoice({{14, "98484.50"}, {15, "PES"}, {16, "1"}, {17, "PAR"}, {18, "1000"},
                {19, "1599.99"}, {20, "0.01"}, {21, "S"}, {22, "0110599520000012345678"},
                {23, "mias.csv"}}),
       "mias.csv", largest_items, "aceptarFECredRequest",
       std::string(kAccount) +
           "         <arrayConfirmarNotasDC>\r\n"
           "            <confirmarNota>\r\n"
           "               <acepta>S</acepta>\r\n"
           "               <idNota>\r\n"
           "                  <CUITEmisor>30222222223</CUITEmisor>\r\n"
           "                  <codTipoCmp>203</codTipoCmp>\r\n"
           "                  <ptoVta>5</ptoVta>\r\n"
           "                  <nroCmp>12</nroCmp>\r\n"
           "               </idNota>\r\n"
           "            </confirmarNota>\r\n"
           "            <confirmarNota>\r\n"
           "               <acepta>N</acepta>\r\n"
           "               <idNota>\r\n"
           "                  <CUITEmisor>30222222223</CUITEmisor>\r\n"
           "                  <codTipoCmp>202</codTipoCmp>\r\n"
           "                  <ptoVta>5</ptoVta>\r\n"
           "                  <nroCmp>3</nroCmp>\r\n"
           "               </idNota>\r\n"
           "            </confirmarNota>\r\n"
           "         </arrayConfirmarNotasDC>\r\n"
           "         <arrayFormasCancelacion>\r\n"
           "            <codigoDescripcion>\r\n"
           "               <codigo>1</codigo>\r\n"
           "               <descripcion>Transferencia bancaria</descripcion>\r\n"
           "            </codigoDescripcion>\r\n"
           "         </arrayFormasCancelacion>\r\n"
           "         <arrayRetenciones>\r\n"
           "            <retencion>\r\n"
           "               <codTipo>6</codTipo>\r\n"
           "               <importe>1500.00</importe>\r\n"
           "               <porcentaje>3</porcentaje>\r\n"
           "               <descMotivo>Ganancias, RG 830</descMotivo>\r\n"
           "            </retencion>\r\n"
           "            <retencion>\r\n"
           "               <codTipo>7</codTipo>\r\n"
           "               <importe>99.99</importe>\r\n"
           "               <porcentaje>1.5</porcentaje>\r\n"
           "            </retencion>\r\n"
           "         </arrayRetenciones>\r\n"
           "         <arrayAjustesOperacion>\r\n"
           "            <ajuste>\r\n"
           "               <codigo>2</codigo>\r\n"
           "               <importe>-15.50</importe>\r\n"
           "            </ajuste>\r\n"
           "         </arrayAjustesOperacion>\r\n"
           "         <tipoCancelacion>PAR</tipoCancelacion>\r\n"
           "         <importeCancelado>1000</importeCancelado>\r\n"
           "         <importeTotalRetPesos>1599.99</importeTotalRetPesos>\r\n"
           "         <importeEmbargoPesos>0.01</importeEmbargoPesos>\r\n"
           "         <saldoAceptado>98484.50</saldoAceptado>\r\n"
           "         <codMoneda>PES</codMoneda>\r\n"
           "         <cotizacionMonedaUlt>1</cotizacionMonedaUlt>\r\n"
           "         <informaCBU>S</informaCBU>\r\n"
           "         <CBUComprador>0110599520000012345678</CBUComprador>\r\n"},
      {"RF with the default item file, an escaped text", "RF", false, Invoice(), "fecred_rf.csv",
       std::string(kHeaderLine) + "M,3,Mercaderia no entregada,\"Faltan 2 cajas, remito 4 & 5\"\r\n",
       "rechazarFECredRequest",
       std::string(kAccount) +
           "         <arrayMotivosRechazo>\r\n"
           "            <motivoRechazo>\r\n"
           "               <codMotivo>3</codMotivo>\r\n"
           "               <descMotivo>Mercaderia no entregada</descMotivo>\r\n"
           "               <justificacion>Faltan 2 cajas, remito 4 &amp; 5</justificacion>\r\n"
           "            </motivoRechazo>\r\n"
           "         </arrayMotivosRechazo>\r\n"},
      {"RN names the note itself", "RN", false,
       Positions({{9, "30222222223"}, {10, "203"}, {11, "5"}, {12, "12"}, {14, "n.csv"}}),
       "n.csv", "H,30222222223,203,5,12\r\nM,1,Precio,No corresponde\r\nM,2,Otro,Duplicada\r\n",
       "rechazarNotaDCRequest",
       "         <idComprobante>\r\n"
       "            <CUITEmisor>30222222223</CUITEmisor>\r\n"
       "            <codTipoCmp>203</codTipoCmp>\r\n"
       "            <ptoVta>5</ptoVta>\r\n"
       "            <nroCmp>12</nroCmp>\r\n"
       "         </idComprobante>\r\n"
       "         <arrayMotivosRechazo>\r\n"
       "            <motivoRechazo>\r\n"
       "               <codMotivo>1</codMotivo>\r\n"
       "               <descMotivo>Precio</descMotivo>\r\n"
       "               <justificacion>No corresponde</justificacion>\r\n"
       "            </motivoRechazo>\r\n"
       "            <motivoRechazo>\r\n"
       "               <codMotivo>2</codMotivo>\r\n"
       "               <descMotivo>Otro</descMotivo>\r\n"
       "               <justificacion>Duplicada</justificacion>\r\n"
       "            </motivoRechazo>\r\n"
       "         </arrayMotivosRechazo>\r\n"},
      {"CT by account code", "CT", false, Positions({{13, "7340112"}, {14, "98484.50"}}),
       "fecred_ct.csv", "H,,,,,7340112\r\nF,1,Transferencia\r\n",
       "informarCancelacionTotalFECredRequest",
       std::string(kByCode) +
           "         <arrayFormasCancelacion>\r\n"
           "            <codigoDescripcion>\r\n"
           "               <codigo>1</codigo>\r\n"
           "               <descripcion>Transferencia</descripcion>\r\n"
           "            </codigoDescripcion>\r\n"
           "         </arrayFormasCancelacion>\r\n"
           "         <importeCancelacion>98484.50</importeCancelacion>\r\n"},
      {"OT", "OT", true, Invoice({{14, "ADC"}}), "", "", "modificarOpcionTransferenciaRequest",
       std::string(kAccount) + "         <opcionTransferencia>ADC</opcionTransferencia>\r\n"},
  };
  // Each case clears posts and queued answers and sets its own contract, so no earlier case leaks
  // into it.
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    settings.install.WSFECRED_CONTRACT = c.v2 ? "v2" : "v1";
    if (!c.item_name.empty()) ItemFile(c.item_name, c.item_text);
    Answers({kAccepted});
    Run(c.code, c.values);
    // Exactly one post, whose whole body is the expected element wrapped by the fixture's
    // envelope.
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{Wrap(c.request, c.body)});
    // Removes "Request" (7 characters), so "aceptarFECredRequest" becomes "aceptarFECred".
    const std::string operation = c.request.substr(0, c.request.size() - 7);
    // The SOAPAction must be the namespace followed by the bare operation name.
    EXPECT_EQ(Actions(), std::vector<std::string>{std::string(testing::kNs) + operation});
    // Removing the file matters: later cases would otherwise pick up default-named files such as
    // fecred_rf.csv.
    if (!c.item_name.empty()) fake.files.files.erase(InPath(c.item_name));
  }
}

// One refusal case: its inputs and the exact problem lines it must produce, in order.
struct Refusal {
  const char* what;
  std::string code;
  bool v2;
  std::vector<std::string> values;
  std::string item_name;
  std::string item_text;
  std::vector<std::string> lines;
};

TEST_F(WriteOperationsTest, NearMissesAreRefusedBeforeAnythingIsSent) {
  // A header line alone, with no item lines and no trailing field; it is reused as a file that
  // passes the header test.
  const std::string af_required = "H,30222222223,201,5,1175\r\n";
  // Among the cases: one file header differs from the invoice number (1174 against 1175); a
  // 2-character text breaks the 3-to-250 length rule; CT lacks both its amount and its required F
  // line; and a 10-digit CUIT fails in position 9 while the file's short M line is also reported.
  // That last case expects no header-mismatch line.
  const Refusal cases[] = {
      {"OT with the first contract", "OT", false, Invoice({{14, "SCA"}}), "", "",
       {"TRANSACCION NO DISPONIBLE EN EL CONTRATO v1: OT"}},
      {"informaCBU and CBUComprador with the first contract", "AF", false,
       Invoice({{14, "1"}, {15, "PES"}, {16, "1"}, {21, "S"}, {22, "0110599520000012345678"}}), "",
       "",
       {"POSICION 21: informaCBU NO DISPONIBLE EN EL CONTRATO v1",
        "POSICION 22: CBUComprador NO DISPONIBLE EN EL CONTRATO v1"}},
      {"both identifications", "AF", false,
       Invoice({{13, "7340112"}, {14, "1"}, {15, "PES"}, {16, "1"}}), "", "",
       {"POSICIONES 9 A 12 Y 13: DOS IDENTIFICACIONES, INDIQUE EL COMPROBANTE (9 A 12) O EL "
        "CODIGO DE CUENTA (13)"}},
      {"missing required positions", "AF", false, Invoice(), "", "",
       {"POSICION 14: FALTA EL VALOR", "POSICION 15: FALTA EL VALOR", "POSICION 16: FALTA EL VALOR"}},
      {"3 decimals and bad optional values", "AF", true,
       Invoice({{14, "1.005"}, {15, "PES"}, {16, "1,5"}, {17, "PARCIAL"}, {21, "s"}, {22, "123"}}),
       "", "",
       {"POSICION 14: IMPORTE INVALIDO, HASTA 13 ENTEROS Y 2 DECIMALES CON PUNTO",
        "POSICION 16: DEBE SER UN NUMERO CON PUNTO DECIMAL", "POSICION 17: DEBE SER PAR O TOT",
        "POSICION 21: DEBE SER S O N", "POSICION 22: CBU INVALIDO, DEBE TENER 22 DIGITOS"}},
      {"an item file left from another invoice", "AF", false,
       Invoice({{14, "1"}, {15, "PES"}, {16, "1"}}), "fecred_af.csv",
       "H,30222222223,201,5,1174\r\nR,6,1,1\r\n",
       {"ARCHIVO DE ITEMS NO CORRESPONDE AL COMPROBANTE: in/fecred_af.csv"}},
      {"a named item file that is missing", "AF", false,
       Invoice({{14, "1"}, {15, "PES"}, {16, "1"}, {23, "otro.csv"}}), "", "",
       {"ARCHIVO DE ITEMS NO ENCONTRADO: in/otro.csv"}},
      {"RF without its item file", "RF", false, Invoice(), "", "",
       {"ARCHIVO DE ITEMS NO ENCONTRADO: in/fecred_rf.csv"}},
      {"RF with a 2-character text", "RF", false, Invoice(), "fecred_rf.csv",
       af_required + "M,3,ok!,no\r\n",
       {"ARCHIVO DE ITEMS in/fecred_rf.csv LINEA 2 CAMPO 4: DEBE TENER DE 3 A 250 CARACTERES"}},
      {"RN by account code", "RN", false, Positions({{13, "7340112"}}), "fecred_rn.csv",
       "H,,,,,7340112\r\nM,1,abc,def\r\n",
       {"POSICION 13: NO CORRESPONDE A ESTA TRANSACCION, EL COMPROBANTE SE IDENTIFICA CON LAS "
        "POSICIONES 9 A 12"}},
      {"CT without an amount or a form of payment", "CT", false, Invoice(), "fecred_ct.csv",
       af_required, {"POSICION 14: FALTA EL VALOR", "ARCHIVO DE ITEMS in/fecred_ct.csv: FALTA UNA LINEA F"}},
      {"OT with a lower-case option", "OT", true, Invoice({{14, "sca"}}), "", "",
       {"POSICION 14: DEBE SER SCA O ADC"}},
      {"a wrong CUIT in positions and file", "RF", false, Invoice({{9, "3022222222"}}),
       "fecred_rf.csv", "H,3022222222,201,5,1175\r\nM,3,abc\r\n",
       {"POSICION 9: CUIT INVALIDO, DEBE TENER 11 DIGITOS",
        "ARCHIVO DE ITEMS in/fecred_rf.csv LINEA 2 CAMPO 4: FALTA EL VALOR"}},
  };
  // Every case runs twice: loud, then silent. Only the boxes may differ between the two runs.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool silent : {false, true}) {
      fake.system.posts.clear();
      fake.dialogs.boxes.clear();
      // The error file is erased so each run's lines can be compared whole.
      fake.files.files.erase(settings.CFILEERROR);
      settings.LSILENCIOSO = silent;
      settings.install.WSFECRED_CONTRACT = c.v2 ? "v2" : "v1";
      if (!c.item_name.empty()) ItemFile(c.item_name, c.item_text);
      Run(c.code, c.values);
      // No refusal may send anything.
      EXPECT_TRUE(fake.system.posts.empty());
      std::string lines, box;
      // The expected error file holds one CRLF-ended line per problem. The box joins the same
      // lines with CRLF and has no trailing break.
      for (const std::string& line : c.lines) {
        lines += line + "\r\n";
        box += (box.empty() ? "" : "\r\n") + line;
      }
      EXPECT_EQ(ErrorFile(), lines);
      // A refusal must write no result line at all.
      EXPECT_EQ(File(settings.CFILESALIDA), "<absent>");
      // A loud run shows exactly one warning box, titled with the version, holding every problem.
      // A silent run shows none.
      EXPECT_EQ(Boxes(), silent ? std::vector<std::string>{}
                                : std::vector<std::string>{"warning|VEZORAD 1.2|" + box});
      if (!c.item_name.empty()) fake.files.files.erase(InPath(c.item_name));
    }
  }
}

// Wraps the given inner elements as an aceptarFECred answer, so each case varies only what the
// return holds.
std::string OperacionReturn(const std::string& inner) {
  return Answer(
      "<ns2:aceptarFECredResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
      "<operacionFECredReturn>" + inner + "</operacionFECredReturn></ns2:aceptarFECredResponse>");
}

// The account identification as the answer repeats it. It matches the invoice that Run sends.
const std::string kIdInAnswer =
    "<idCtaCte><idFactura><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>201</codTipoCmp>"
    "<ptoVta>5</ptoVta><nroCmp>1175</nroCmp></idFactura></idCtaCte>";

// One answer case: the expected result line, the error file contents ("<absent>" when nothing is
// written) and the one box shown.
struct AnswerCase {
  const char* what;
  std::string answer;
  std::string result_line;
  std::string error_lines;
  std::string box;
};

TEST_F(WriteOperationsTest, AnswersGiveTheResultLineAndTheErrorLines) {
  // The result line for an unknown outcome: the invoice fields, an empty account code, X and code
  // 0.
  const std::string unknown = "AF,30222222223,201,5,1175,,X,0,"
                              "RESULTADO DESCONOCIDO - CONSULTE LA CUENTA (CC) ANTES DE REPETIR\r\n";
  const std::string unknown_box =
      "warning|VEZORAD 1.2|RESULTADO DESCONOCIDO - CONSULTE LA CUENTA (CC) ANTES DE REPETIR";
  // Removing the last 30 characters of this approval makes the "cut short" case.
  const std::string full = OperacionReturn("<resultado>A</resultado>" + kIdInAnswer);
  // An approval with an event puts code 55 in the result line. An observed answer's result line
  // takes the account code from the answer and the first observation (12), while the error file
  // lists the event first. A rejection's result line takes the first error (1108), and its error
  // file lists the observation first. Format errors and SOAP faults with no result count as R.
  const AnswerCase cases[] = {
      {"approved", full, "AF,30222222223,201,5,1175,,A,0,SIN OBSERVACIONES\r\n", "<absent>",
       "plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A"},
      {"approved with an event", OperacionReturn("<resultado>A</resultado>" + kIdInAnswer +
                                                 "<evento><codigo>55</codigo><descripcion>Cuenta "
                                                 "aceptada, saldo 1.000,00</descripcion></evento>"),
       "AF,30222222223,201,5,1175,,A,55,Cuenta aceptada, saldo 1.000,00\r\n",
       "55 - Cuenta aceptada, saldo 1.000,00\r\n",
       "plain||OPERACION APROBADA POR AFIP\r\nRESULTADO A"},
      {"observed: the observation goes before the event",
       OperacionReturn("<resultado>O</resultado><idCtaCte><codCtaCte>7340112</codCtaCte></idCtaCte>"
                       "<evento><codigo>55</codigo><descripcion>Evento</descripcion></evento>"
                       "<arrayObservaciones><codigoDescripcion><codigo>12</codigo><descripcion>"
                       "Primera</descripcion></codigoDescripcion><codigoDescripcion><codigo>13"
                       "</codigo><descripcion>Segunda</descripcion></codigoDescripcion>"
                       "</arrayObservaciones>"),
       "AF,30222222223,201,5,1175,7340112,O,12,Primera\r\n",
       "55 - Evento\r\n12 - Primera\r\n13 - Segunda\r\n",
       "plain||OPERACION OBSERVADA POR AFIP\r\nRESULTADO O\r\nCODIGO 12\r\nDESCRIPCION Primera"},
      {"rejected with errors", Utf8ToCp1252(
           "<?xml version='1.0'?><S:Envelope xmlns:S=\"x\"><S:Body><r><operacionFECredReturn>"
           "<resultado>R</resultado>" + kIdInAnswer +
           "<arrayObservaciones><codigoDescripcion><codigo>9</codigo><descripcion>Obs"
           "</descripcion></codigoDescripcion></arrayObservaciones>"
           "<arrayErrores><codigoDescripcion><codigo>1108</codigo><descripcion>El estado actual "
           "no le permite realizar esta operación.</descripcion></codigoDescripcion>"
           "<codigoDescripcion><codigo>1102</codigo><descripcion>No existe</descripcion>"
           "</codigoDescripcion></arrayErrores></operacionFECredReturn></r></S:Body>"
           "</S:Envelope>"),
       "AF,30222222223,201,5,1175,,R,1108,El estado actual no le permite realizar esta "
       "operaci\xF3n.\r\n",
       "9 - Obs\r\n1108 - El estado actual no le permite realizar esta operaci\xF3n.\r\n"
       "1102 - No existe\r\n",
       "plain||OPERACION RECHAZADA POR AFIP\r\nRESULTADO R\r\nCODIGO 1108\r\nDESCRIPCION El "
       "estado actual no le permite realizar esta operaci\xF3n."},
      {"format errors without a result count as R",
       OperacionReturn(kIdInAnswer +
                       "<arrayErroresFormato><codigoDescripcionString><codigo>cvc-pattern</codigo>"
                       "<descripcion> Value '1.005' is not facet-valid</descripcion>"
                       "</codigoDescripcionString></arrayErroresFormato>"),
       "AF,30222222223,201,5,1175,,R,cvc-pattern,Value '1.005' is not facet-valid\r\n",
       "cvc-pattern - Value '1.005' is not facet-valid\r\n",
       "plain||OPERACION RECHAZADA POR AFIP\r\nRESULTADO R\r\nCODIGO cvc-pattern\r\n"
       "DESCRIPCION Value '1.005' is not facet-valid"},
      {"a SOAP fault counts as R", testing::Sample("fault.xml"),
       "AF,30222222223,201,5,1175,,R,ns3: Receiver,[wscommon_007] La firma no corresponde al "
       "token enviado.\r\n",
       "ns3: Receiver - [wscommon_007] La firma no corresponde al token enviado.\r\n",
       "plain||OPERACION RECHAZADA POR AFIP\r\nRESULTADO R\r\nCODIGO ns3: Receiver\r\n"
       "DESCRIPCION [wscommon_007] La firma no corresponde al token enviado."},
      {"a whole answer with neither result nor error", OperacionReturn(kIdInAnswer), unknown,
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n", unknown_box},
      {"an answer cut short", full.substr(0, full.size() - 30), unknown,
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n", unknown_box},
      {"the masked 500", testing::Sample("fault.f5-masked.txt"), unknown,
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n", unknown_box},
  };
  // Each case clears the boxes, the error file and the result file before running.
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake.system.posts.clear();
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.files.erase(settings.CFILESALIDA);
    // A fault about the ticket moves it aside; every case starts with one.
    fake.files.files[TicketPath()] = testing::TicketFile();
    Answers({c.answer});
    Run("AF", Invoice({{14, "1000"}, {15, "PES"}, {16, "1"}}));
    // Exactly one post in every case, the unknown outcomes included: the request is never
    // repeated.
    EXPECT_EQ(fake.system.posts.size(), 1u);
    EXPECT_EQ(File(settings.CFILESALIDA), c.result_line);
    EXPECT_EQ(ErrorFile(), c.error_lines);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
  }
}

TEST_F(WriteOperationsTest, AnEmptyAnswerIsAnUnknownOutcome) {
  // Silent mode is on, so any box shown must come from outside ShowVerdict.
  settings.LSILENCIOSO = true;
  // An empty answer queued for the one post.
  Answers({""});
  ItemFile("fecred_rn.csv", "H,30222222223,203,5,12,\r\nM,1,abc,def\r\n");
  Run("RN", Positions({{9, "30222222223"}, {10, "203"}, {11, "5"}, {12, "12"}}));
  // An empty answer still gives an X result line and the unexpected-answer line.
  EXPECT_EQ(File(settings.CFILESALIDA),
            "RN,30222222223,203,5,12,,X,0,RESULTADO DESCONOCIDO - CONSULTE LA CUENTA (CC) ANTES "
            "DE REPETIR\r\n");
  EXPECT_EQ(ErrorFile(), "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n");
  // The empty answer's own box is shown whatever the mode.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"plain||Error;cRespuesta esta VACIO"});
}

TEST_F(WriteOperationsTest, RnReadsTheNoteFromIdComprobante) {
  Answers({Answer("<ns2:rechazarNotaDCResponse xmlns:ns2=\"x\"><rechazarNotaDCReturn>"
                  "<idComprobante><CUITEmisor>30222222223</CUITEmisor><codTipoCmp>203</codTipoCmp>"
                  "<ptoVta>0005</ptoVta><nroCmp>12</nroCmp></idComprobante>"
                  "<resultado>A</resultado></rechazarNotaDCReturn></ns2:rechazarNotaDCResponse>")});
  ItemFile("fecred_rn.csv", "H,30222222223,203,5,12\r\nM,1,abc,def\r\n");
  Run("RN", Positions({{9, "30222222223"}, {10, "203"}, {11, "5"}, {12, "12"}}));
  // The result line takes the point of sale from the answer's idComprobante ("0005"), not from
  // position 11 ("5").
  EXPECT_EQ(File(settings.CFILESALIDA), "RN,30222222223,203,0005,12,,A,0,SIN OBSERVACIONES\r\n");
}

// A send failure, whether it may have reached the service, and the result file expected
// afterwards.
struct DropCase {
  const char* what;
  bool may_have_arrived;
  std::string result_line;
};

// Both cases use the same CT identified by account code. Only the may-have-arrived flag changes.
TEST_F(WriteOperationsTest, AFailedSendIsUnknownOnlyWhenTheRequestMayHaveArrived) {
  const DropCase cases[] = {
      {"dropped after the request went out", true,
       "CT,,,,,7340112,X,0,RESULTADO DESCONOCIDO - CONSULTE LA CUENTA (CC) ANTES DE REPETIR\r\n"},
      {"refused connection", false, "<absent>"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake.system.posts.clear();
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILESALIDA);
    // CT requires its item file, so each case supplies one to get past the checks.
    ItemFile("fecred_ct.csv", "H,,,,,7340112\r\nF,1,Efectivo\r\n");
    // Every post in this case fails with this code and text. The flag decides whether the request
    // may have arrived.
    fake.system.send_failure = platform::SendFailure(52, "Empty reply from server (52)",
                                                     c.may_have_arrived);
    bool thrown = false;
    try {
      // RunWrite must rethrow in both cases.
      Run("CT", Positions({{13, "7340112"}, {14, "10"}}));
    } catch (const platform::SendFailure& failure) {
      // The failure goes on to the one top-level handler, which writes its line.
      thrown = true;
      EXPECT_EQ(failure.text(), "Empty reply from server (52)");
    }
    EXPECT_TRUE(thrown);
    // The single post was attempted even though it failed.
    EXPECT_EQ(fake.system.posts.size(), 1u);
    // A result line appears only when the request may have arrived. It carries the account code
    // and an empty invoice.
    EXPECT_EQ(File(settings.CFILESALIDA), c.result_line);
    // The unknown-outcome warning is shown only when the request may have arrived. A refused
    // connection shows no box here.
    EXPECT_EQ(Boxes(), c.may_have_arrived
                           ? std::vector<std::string>{"warning|VEZORAD 1.2|RESULTADO DESCONOCIDO - "
                                                      "CONSULTE LA CUENTA (CC) ANTES DE REPETIR"}
                           : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vezorad
