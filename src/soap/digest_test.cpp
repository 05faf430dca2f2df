// SPDX-License-Identifier: Apache-2.0
#include "soap/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "soap/exchange.h"
#include "util/run_context.h"

namespace vezorad {

// Printed by gtest when a digest comparison fails.
void PrintTo(const ResponseItem& item, std::ostream* os) {
  *os << "{" << item.NAME << ", \"" << item.VALUE << "\"}";
}
bool operator==(const ResponseItem& a, const ResponseItem& b) {
  return a.NAME == b.NAME && a.VALUE == b.VALUE;
}

namespace {

std::string Sample(const std::string& name) {
  std::ifstream in(std::string(VEZORAD_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  EXPECT_FALSE(out.str().empty()) << name;
  return out.str();
}

// What the WSAA exchange hands over: one level of entities removed, then
// every "><" split by CR LF.
std::string AsWsaaExchangeDelivers(const std::string& answer) {
  return SplitTags(ReplaceWsaaEntities(answer));
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t start = text.find(open) + open.size();
  return text.substr(start, text.find(close, start) - start);
}

class DigestTest : public ::testing::Test {
 protected:
  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};

  std::string Dump() const { return fake.files.Content("valores.txt"); }
};

TEST_F(DigestTest, ValueRule) {
  struct Case {
    std::string text;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"2023-05-17", "17/05/2023"},
      {"2023-05-17T10:20:30.123-03:00", "2023-05-17 10:20:30.123"},
      {"2023-05-17T10:20:30-03:00", "2023-05-17 10:20:30-03:"},
      {"2023-05-17-03:00", "2023-05-17 03:00"},
      {"2024-05-21T07:58:40.118-03:00", "2024-05-21 07:58:40.118"},
      {"abcd-ef-gh", "gh/ef/abcd"},
      {"2023-05-17T", "2023-05-17"},   // the blank left at the end is trimmed
      {"2023-05-17T1", "2023-05-17 1"},
      {"2023-05-1", "2023-05-1"},      // 9 characters: all of them, a blank, trimmed
      {"2023-05-", "2023-05-"},
      {"1234-67-", "1234-67-"},
      // Near misses: the hyphens are not at the 5th and 8th characters.
      {"20-12345678-9", "20-12345678-9"},
      {"2023/05/17", "2023/05/17"},
      {"23-05-2017", "23-05-2017"},
      {"2023-5-17", "2023-5-17"},
      {"2023-", "2023-"},
      {"x", "x"},
      {"6250000.00", "6250000.00"},
      {"  a b  ", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ResponseDigest digest = LEERXMLREC(run, "<codigo>" + c.text + "</codigo>", "TODOS");
    ASSERT_EQ(digest.size(), 1u);
    EXPECT_EQ(digest[0].NAME, "CODIGO");
    EXPECT_EQ(digest[0].VALUE, c.value);
  }
}

TEST_F(DigestTest, ElementsWithoutOneTextGiveEmptyValues) {
  const ResponseDigest digest = LEERXMLREC(
      run, "<r><codigo><a>1</a></codigo><codigo/><codigo>x<a/>y</codigo><codigo>1</codigo></r>",
      "TODOS");
  const ResponseDigest expected = {
      {"CODIGO", ""}, {"CODIGO", ""}, {"CODIGO", ""}, {"CODIGO", "1"}};
  EXPECT_EQ(digest, expected);
}

TEST_F(DigestTest, KeepsExactlyTheServiceNames) {
  const std::vector<std::string> names = {
      "ALIASEMISOR", "ARRAYCODIGODESCRIPCION", "ARRAYCOMPROBANTES", "ARRAYCTASCOMITENTE",
      "ARRAYERRORES", "ARRAYERRORESFORMATO", "ARRAYINFOSCTACTE", "ARRAYOBSERVACION",
      "ARRAYOBSERVACIONES", "ARRAYSUBTOTALESIVA", "ARRAYTIPOSRETENCIONES",
      "ARRAYTIPOSCOMPROBANTE", "ARRAYTIPOSESTADO", "AUTHREQUEST", "AUTHSERVER", "AUTORIZACION",
      "CBUEMISOR", "CODAUTORIZACION", "CODCTACTE", "CODIGO", "CODIGODESCRIPCION",
      "CODIGODESCRIPCIONSTRING", "CODIGOJURISDICCION", "CODMONEDA", "CODTIPOCMP",
      "COMPROBANTE", "CONSULTARTIPOSCOMPROBANTERETURN", "CONSULTARTIPOSESTADORETURN",
      "CONSULTARULTIMOREMITORETURN", "COTIZACIONMONEDA", "CTACTE", "CUITEMISOR",
      "CUENTADEPOSITANTE", "CUITRECEPTOR", "CUITREPRESENTADA", "DBSERVER", "DESCRIPCION",
      "DENOMINACION", "DESCRIPCIONJURISDICCION", "DUMMYRETURN", "ESTADO", "ESTADOACTUAL",
      "EVENTO", "FAULTCODE", "FAULTSTRING", "FECHAEMISION", "FECHAPUESTADISPO",
      "FECHAVENPAGO", "FECHAVENACEP", "FECHAHORAESTADO", "FECHAOPER", "FECHAVENCIMIENTO",
      "HAYMAS", "IDCLIENTE", "IDREQ", "IMPORTETOTAL", "IMPORTETOTALFC", "MONTODESDE",
      "NROCOMPROBANTE", "NROCMP", "OBLIGADO", "OBSERVACION", "PTOVTA",
      "PORCENTAJERETENCION", "REGISTRARRECEPCIONRETURN", "RAZONSOCIALEMI",
      "RAZONSOCIALRECEP", "RESULTADO", "SALDOACEPTADO", "SUBCUENTACOMITENTE", "SUBTOTALIVA",
      "SIGN", "TIPOCODAUTO", "TOKEN"};
  ASSERT_EQ(names.size(), 74u);
  std::string answer = "<r>";
  ResponseDigest expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string lower = names[i];
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string value = std::to_string(i);
    answer += "<" + lower + ">" + value + "</" + lower + ">";
    // Near misses: longer, prefixed, shorter (unless the shorter is listed).
    answer += "<" + lower + "x>n</" + lower + "x>";
    answer += "<ns2:" + lower + ">n</ns2:" + lower + ">";
    answer += "<" + lower + ":a>n</" + lower + ":a>";
    const std::string shorter = names[i].substr(0, names[i].size() - 1);
    if (std::find(names.begin(), names.end(), shorter) == names.end()) {
      answer += "<" + shorter + ">n</" + shorter + ">";
    }
    expected.push_back({names[i], value});
  }
  answer += "</r>";
  EXPECT_EQ(LEERXMLREC(run, answer, "TODOS"), expected);
  EXPECT_EQ(LEERXMLREC(run, answer, "todos"), expected);  // the selector is upper-cased
}

TEST_F(DigestTest, KeepsExactlyTheTicketNames) {
  const std::vector<std::string> names = {"FAULTCODE", "FAULTSTRING", "GENERATIONTIME",
                                          "EXPIRATIONTIME", "DESTINATION", "TOKEN", "SIGN"};
  std::string answer = "<r><codigo>1</codigo><source>s</source><uniqueId>u</uniqueId>";
  ResponseDigest expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    answer += "<" + names[i] + ">" + std::to_string(i) + "</" + names[i] + ">";
    answer += "<" + names[i] + "S>n</" + names[i] + "S>";
    answer += "<a:" + names[i] + ">n</a:" + names[i] + ">";
    expected.push_back({names[i], std::to_string(i)});
  }
  answer += "</r>";
  EXPECT_EQ(LEERXML(run, answer, "TA"), expected);
  EXPECT_EQ(LEERXML(run, answer, "ta"), expected);
}

TEST_F(DigestTest, EachEntryPointKnowsOnlyItsSelector) {
  const std::string answer = "<r><token>t</token><codigo>1</codigo></r>";
  struct Case {
    bool ticket_entry;
    std::string selector;
    ResponseDigest expected;
  };
  const std::vector<Case> cases = {
      {true, "TA", {{"TOKEN", "t"}}},
      {true, "TODOS", {}},
      {true, "T", {}},
      {true, "TA ", {}},
      {true, "", {}},
      {false, "TODOS", {{"TOKEN", "t"}, {"CODIGO", "1"}}},
      {false, "ToDoS", {{"TOKEN", "t"}, {"CODIGO", "1"}}},
      {false, "TA", {}},
      {false, "TODO", {}},
      {false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.ticket_entry ? "LEERXML " : "LEERXMLREC ") + c.selector);
    const ResponseDigest digest =
        c.ticket_entry ? LEERXML(run, answer, c.selector) : LEERXMLREC(run, answer, c.selector);
    EXPECT_EQ(digest, c.expected);
  }
}

TEST_F(DigestTest, RepeatedNamesKeepDocumentOrder) {
  const ResponseDigest digest = LEERXMLREC(
      run, "<r><codigo>2</codigo><descripcion>b</descripcion><codigo>1</codigo></r>", "TODOS");
  const ResponseDigest expected = {{"CODIGO", "2"}, {"DESCRIPCION", "b"}, {"CODIGO", "1"}};
  EXPECT_EQ(digest, expected);
}

TEST_F(DigestTest, DumpHoldsEveryNamedNodeWithCredentialsMasked) {
  settings.LDEBUG = true;
  fake.files.files["valores.txt"] = "an older digest\r\n";
  const std::string name40(40, 'N');
  const std::string name41(41, 'M');
  const std::string answer = "<?xml version=\"1.0\" ?>\r\n<soap:Envelope><abcde>v</abcde>"
                             "<!--c--><token> T0K3N </token><sign>S1GN</sign>"
                             "<a:token>p</a:token><" + name40 + ">w</" + name40 + "><" +
                             name41 + ">2023-05-17</" + name41 + "><!DOCTYPE d></soap:Envelope>";
  const ResponseDigest digest = LEERXML(run, answer, "TA");
  const ResponseDigest expected = {{"TOKEN", "T0K3N"}, {"SIGN", "S1GN"}};
  EXPECT_EQ(digest, expected);
  const std::string arrow = "  ----->   ";
  EXPECT_EQ(Dump(), "XML" + std::string(37, ' ') + arrow + "version=\"1.0\"\r\n" +
                        "SOAP:ENVELOPE" + std::string(27, ' ') + arrow + "\r\n" +
                        "ABCDE" + std::string(35, ' ') + arrow + "v\r\n" +
                        "TOKEN" + std::string(35, ' ') + arrow + "********\r\n" +
                        "SIGN" + std::string(36, ' ') + arrow + "********\r\n" +
                        "A:TOKEN" + std::string(33, ' ') + arrow + "p\r\n" +
                        name40 + arrow + "w\r\n" +
                        name41 + arrow + "17/05/2023\r\n" +
                        "DOCTYPE" + std::string(33, ' ') + arrow + "d\r\n");
}

TEST_F(DigestTest, DumpIsWrittenWhateverTheSelector) {
  settings.LDEBUG = true;
  EXPECT_TRUE(LEERXMLREC(run, "<codigo>1</codigo>", "OTRO").empty());
  EXPECT_EQ(Dump(), "CODIGO" + std::string(34, ' ') + "  ----->   1\r\n");
}

TEST_F(DigestTest, DumpIsDeletedAtEveryCall) {
  struct Case {
    bool debug;
    std::string answer;
    std::string dump;
  };
  const std::vector<Case> cases = {
      {false, "<codigo>1</codigo>", "<absent>"},
      {true, "", "<absent>"},
      {true, "<a>AT&T</a>", "<absent>"},
      {true, "<b>2</b>", "B" + std::string(39, ' ') + "  ----->   2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    fake.files.files["valores.txt"] = "an older digest\r\n";
    settings.LDEBUG = c.debug;
    LEERXMLREC(run, c.answer, "TODOS");
    EXPECT_EQ(Dump(), c.dump);
  }
}

TEST_F(DigestTest, EmptyOrBrokenAnswersGiveEmptyDigests) {
  EXPECT_TRUE(LEERXMLREC(run, "", "TODOS").empty());
  EXPECT_TRUE(LEERXMLREC(run, "Error;cRespuesta esta VACIO", "TODOS").empty());
  EXPECT_TRUE(LEERXMLREC(run, "<r><codigo>1</codigo><x>&;</x></r>", "TODOS").empty());
  EXPECT_TRUE(LEERXML(run, "", "TA").empty());
}

TEST_F(DigestTest, FindItemAndItemValue) {
  const ResponseDigest digest = {{"CODIGO", "1"}, {"DESCRIPCION", "a"}, {"CODIGO", "2"}};
  EXPECT_EQ(FindItem(digest, "CODIGO"), 1u);
  EXPECT_EQ(FindItem(digest, "DESCRIPCION"), 2u);
  EXPECT_EQ(FindItem(digest, "CODIG"), 0u);
  EXPECT_EQ(FindItem(digest, "codigo"), 0u);
  EXPECT_EQ(FindItem({}, "CODIGO"), 0u);
  EXPECT_EQ(ItemValue(digest, "CODIGO"), "1");
  EXPECT_EQ(ItemValue(digest, "OBLIGADO"), "");
  EXPECT_EQ(ItemValue(digest, "OBLIGADO", "N"), "N");
}

// ---------------------------------------------------------------- samples

TEST_F(DigestTest, ObligationAnswer) {
  const ResponseDigest expected = {{"OBLIGADO", "S"}, {"MONTODESDE", "4500000.00"}};
  EXPECT_EQ(LEERXMLREC(run, Sample("consultarMontoObligadoRecepcion.ok.xml"), "TODOS"),
            expected);
}

TEST_F(DigestTest, ErrorListAnswer) {
  const ResponseDigest expected = {
      {"RESULTADO", "R"},
      {"CUITEMISOR", "30222222223"},
      {"CODTIPOCMP", "201"},
      {"PTOVTA", "5"},
      {"NROCMP", "1231"},
      {"ARRAYERRORES", ""},
      {"CODIGODESCRIPCION", ""},
      {"CODIGO", "1108"},
      {"DESCRIPCION", "El estado actual no le permite realizar esta operaci\xC3\xB3n."},
      {"CODIGODESCRIPCION", ""},
      {"CODIGO", "6002"},
      {"DESCRIPCION",
       "Los datos de la cuenta en el agente no son v\xC3\xA1lidos para la CUIT representada"},
  };
  EXPECT_EQ(LEERXMLREC(run, Sample("informarFacturaAgtDptoCltv.errores.xml"), "TODOS"),
            expected);
}

TEST_F(DigestTest, FaultAnswer) {
  const ResponseDigest expected = {
      {"FAULTCODE", "ns3: Receiver"},
      {"FAULTSTRING", "[wscommon_007] La firma no corresponde al token enviado."}};
  EXPECT_EQ(LEERXMLREC(run, Sample("fault.xml"), "TODOS"), expected);
}

TEST_F(DigestTest, VoucherListAnswerSkipsTheInfoHeader) {
  settings.LDEBUG = true;
  const ResponseDigest digest =
      LEERXMLREC(run, Sample("consultarComprobantes.ok.xml"), "TODOS");
  ASSERT_GE(digest.size(), 20u);
  const ResponseDigest head = {{"ARRAYCOMPROBANTES", ""},      {"COMPROBANTE", ""},
                               {"CUITEMISOR", "30222222223"},  {"RAZONSOCIALEMI", "INSUMOS DEL LITORAL SA"},
                               {"CODTIPOCMP", "201"},          {"PTOVTA", "5"},
                               {"NROCMP", "1231"},             {"CUITRECEPTOR", "30444444440"},
                               {"RAZONSOCIALRECEP", "METALURGICA NORTE SRL"},
                               {"TIPOCODAUTO", "E"},           {"CODAUTORIZACION", "74183527796514"},
                               {"FECHAEMISION", "26/04/2024"}, {"FECHAPUESTADISPO", "29/04/2024"},
                               {"FECHAVENPAGO", "10/06/2024"}, {"FECHAVENACEP", "29/05/2024"},
                               {"IMPORTETOTAL", "6250000.00"}, {"CODMONEDA", "PES"},
                               {"COTIZACIONMONEDA", "1"},      {"CBUEMISOR", "0110599520000012345678"},
                               {"ARRAYSUBTOTALESIVA", ""}};
  EXPECT_EQ(ResponseDigest(digest.begin(), digest.begin() + head.size()), head);
  std::size_t vouchers = 0;
  for (const ResponseItem& item : digest) vouchers += item.NAME == "COMPROBANTE";
  EXPECT_EQ(vouchers, 3u);
  // The header's items reach the dump but not the digest.
  EXPECT_EQ(FindItem(digest, "FECHA"), 0u);
  EXPECT_NE(Dump().find("\r\nS:HEADER" + std::string(32, ' ') + "  ----->   \r\n"), std::string::npos);
  EXPECT_NE(Dump().find("\r\nFECHA" + std::string(35, ' ') + "  ----->   2024-05-21 08:02:11\r\n"),
            std::string::npos);
}

TEST_F(DigestTest, TicketAnswerAfterTheExchange) {
  settings.LDEBUG = true;
  const std::string raw = Sample("loginCms.ok.xml");
  const std::string answer = AsWsaaExchangeDelivers(raw);
  const std::string token = Between(answer, "<token>", "</token>");
  const std::string sign = Between(answer, "<sign>", "</sign>");
  ASSERT_GT(token.size(), 100u);
  ASSERT_GT(sign.size(), 100u);
  const ResponseDigest expected = {
      {"DESTINATION", "SERIALNUMBER=CUIT 30222222223, CN=pasarela-homo"},
      {"GENERATIONTIME", "2024-05-21 07:58:40.118"},
      {"EXPIRATIONTIME", "2024-05-21 19:58:40.118"},
      {"TOKEN", token},
      {"SIGN", sign},
  };
  EXPECT_EQ(LEERXML(run, answer, "TA"), expected);
  const std::string dump = Dump();
  EXPECT_EQ(dump.find(token.substr(0, 40)), std::string::npos);
  EXPECT_EQ(dump.find(sign.substr(0, 40)), std::string::npos);
  EXPECT_NE(dump.find("\r\nTOKEN" + std::string(35, ' ') + "  ----->   ********\r\n"),
            std::string::npos);
}

TEST_F(DigestTest, TicketFaultAnswer) {
  const ResponseDigest expected = {
      {"FAULTCODE", "ns1:coe.alreadyAuthenticated"},
      {"FAULTSTRING", "El CEE ya posee un TA valido para el acceso al WSN solicitado"}};
  EXPECT_EQ(LEERXML(run, AsWsaaExchangeDelivers(Sample("loginCms.fault.xml")), "TA"), expected);
}


// ---------------------------------------------------------------- read once

// Every answer a digest may see: each sample as it arrives and as the
// exchange hands it over, plus broken and odd texts.
std::vector<std::string> AnswersToDigest() {
  std::vector<std::string> answers = {
      "",
      "Error;cRespuesta esta VACIO",
      "<r><codigo>1</codigo><x>&;</x></r>",
      "<r><codigo> 2024-05-21 </codigo><Descripcion>a&amp;b</Descripcion><codigo/></r>",
      "<r><arrayErrores><codigo>1</codigo><x/><descripcion>d</descripcion></arrayErrores>"
      "<token>t</token><sign>s</sign><fechaHoraEstado>2024-04-30T00:00:00.000-03:00"
      "</fechaHoraEstado></r><open><codigo>9</codigo>",
  };
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VEZORAD_SAMPLES_DIR)) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  EXPECT_GE(files.size(), 20u);
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    answers.push_back(text.str());
    answers.push_back(SplitTags(text.str()));
  }
  return answers;
}

ResponseDigest OnlyNamed(const ResponseDigest& digest, std::span<const std::string_view> names) {
  ResponseDigest kept;
  for (const ResponseItem& item : digest) {
    if (std::find(names.begin(), names.end(), item.NAME) != names.end()) kept.push_back(item);
  }
  return kept;
}

// Reading the answer first and digesting the document gives what digesting
// the text gives: the same items and the same dump, for every selector, in
// debug mode and out of it, whether the document copied the text or took it
// over.
TEST_F(DigestTest, DigestOfADocumentEqualsDigestOfItsText) {
  for (const std::string& answer : AnswersToDigest()) {
    for (const bool debug : {false, true}) {
      for (const std::string_view selector : {"TODOS", "todos", "TA", "OTRO"}) {
        SCOPED_TRACE(answer.substr(0, 120) + " | debug " + std::to_string(debug) + " | " +
                     std::string(selector));
        settings.LDEBUG = debug;
        fake.files.files["valores.txt"] = "an older digest\r\n";
        const ResponseDigest from_text = LEERXMLREC(run, answer, selector);
        const std::string dump_from_text = Dump();

        TXmlDocument copied;
        copied.Read(answer);
        fake.files.files["valores.txt"] = "an older digest\r\n";
        EXPECT_EQ(LEERXMLREC(run, copied, selector), from_text);
        EXPECT_EQ(Dump(), dump_from_text);

        TXmlDocument taken;
        taken.ReadInPlace(std::string(answer));
        fake.files.files["valores.txt"] = "an older digest\r\n";
        EXPECT_EQ(LEERXMLREC(run, taken, selector), from_text);
        EXPECT_EQ(Dump(), dump_from_text);
      }
    }
  }
}

// Restricted to some names, the digest is the full one with only the items
// of those names, in order; the dump stays the full one. DigestItems gives
// the full items and leaves the dump alone.
TEST_F(DigestTest, DigestRestrictedToNamesKeepsOnlyThoseItems) {
  const std::vector<std::vector<std::string_view>> name_sets = {
      {"ARRAYCOMPROBANTES", "ARRAYERRORES", "ARRAYERRORESFORMATO", "FAULTCODE"},
      {"CODIGO", "DESCRIPCION"},
      {"TOKEN", "FECHAHORAESTADO", "COMPROBANTE"},
      {},
      {"codigo", "NOSUCHNAME", "ESANULACION"},  // none of them is ever kept
  };
  for (const std::string& answer : AnswersToDigest()) {
    TXmlDocument document;
    document.Read(answer);
    for (const bool debug : {false, true}) {
      settings.LDEBUG = debug;
      fake.files.files["valores.txt"] = "an older digest\r\n";
      const ResponseDigest full = LEERXMLREC(run, document, "TODOS");
      const std::string full_dump = Dump();
      // The same items without touching the dump.
      fake.files.files["valores.txt"] = "an older digest\r\n";
      EXPECT_EQ(DigestItems(document, "TODOS"), full);
      EXPECT_EQ(DigestItems(document, "todos"), full);
      EXPECT_TRUE(DigestItems(document, "TA").empty());
      EXPECT_EQ(Dump(), "an older digest\r\n");
      for (const auto& names : name_sets) {
        SCOPED_TRACE(answer.substr(0, 120) + " | debug " + std::to_string(debug) + " | " +
                     std::to_string(names.size()) + " names");
        fake.files.files["valores.txt"] = "an older digest\r\n";
        EXPECT_EQ(LEERXMLREC(run, document, "TODOS", names), OnlyNamed(full, names));
        EXPECT_EQ(Dump(), full_dump);
        fake.files.files["valores.txt"] = "an older digest\r\n";
        EXPECT_TRUE(LEERXMLREC(run, document, "TA", names).empty());
        EXPECT_EQ(Dump(), full_dump);

      }
    }
  }
}

TEST_F(DigestTest, RestrictedDigestOfAVoucherList) {
  TXmlDocument document;
  document.Read(Sample("consultarComprobantes.ok.xml"));
  const std::vector<std::string_view> names = {"ARRAYCOMPROBANTES", "ARRAYERRORES", "FAULTCODE"};
  const ResponseDigest expected = {{"ARRAYCOMPROBANTES", ""}};
  EXPECT_EQ(LEERXMLREC(run, document, "TODOS", names), expected);
}

}  // namespace
}  // namespace vezorad
