// SPDX-License-Identifier: Apache-2.0
#include "queries/operation.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"
#include "soap/exchange.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::kCuit;
using testing::kSign;
using testing::kToken;
using testing::QueryTest;
using testing::Wrap;

// Only &, < and > are replaced. Quotes, a byte above 0x7F and the empty string pass through
// unchanged, and an existing entity is escaped again.
TEST(XmlEscapeTest, EscapesOnlyMarkupCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"20111111112", "20111111112"},
      {"a&b", "a&amp;b"},
      {"<x>", "&lt;x&gt;"},
      {"</cuitConsultada><x>", "&lt;/cuitConsultada&gt;&lt;x&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'single'", "\"quoted\" 'single'"},
      {"Cesi\xF3n", "Cesi\xF3n"},
  };
  // SCOPED_TRACE labels each failure with the input that caused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(XmlEscape(c.in), c.out);
  }
}

// The nine fixed head lines, the caller's body and the three tail lines, with each nesting level
// three spaces deeper than the last.
TEST(EnvelopeTest, CommonHeadAndTailAroundBodyLines) {
  const std::string body = ElementLine(9, "cuitConsultada", "30222222223");
  EXPECT_EQ(body, "         <cuitConsultada>30222222223</cuitConsultada>\r\n");
  EXPECT_EQ(BuildEnvelope("consultarMontoObligadoRecepcionRequest", "TK", "SG", kCuit, body),
            "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n"
            "   <soapenv:Header/>\r\n"
            "   <soapenv:Body>\r\n"
            "      <rem:consultarMontoObligadoRecepcionRequest>\r\n"
            "         <authRequest>\r\n"
            "            <token>TK</token>\r\n"
            "            <sign>SG</sign>\r\n"
            "            <cuitRepresentada>20111111112</cuitRepresentada>\r\n"
            "         </authRequest>\r\n"
            "         <cuitConsultada>30222222223</cuitConsultada>\r\n"
            "      </rem:consultarMontoObligadoRecepcionRequest>\r\n"
            "   </soapenv:Body>\r\n"
            "</soapenv:Envelope>\r\n");
}

TEST(EnvelopeTest, WithoutBodyLinesHasTwelveLines) {
  const std::string envelope = BuildEnvelope("consultarCuentasComitenteRequest", "t", "s", kCuit, "");
  EXPECT_EQ(envelope, Wrap("consultarCuentasComitenteRequest", "", "t", "s"));
  // Counts CR LF pairs, stepping past both bytes of each; nine head lines plus three tail lines
  // make twelve.
  std::size_t lines = 0;
  for (std::size_t at = envelope.find("\r\n"); at != std::string::npos;
       at = envelope.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 12u);
}

// Each hostile value ends up as text inside its own element, and the body line is escaped too
// because ElementLine builds it.
TEST(EnvelopeTest, InsertedValuesCannotChangeTheStructure) {
  const std::string envelope =
      BuildEnvelope("r", "a<b", "c&d", "1</cuitRepresentada><x>", ElementLine(9, "v", "<&>"));
  EXPECT_NE(envelope.find("<token>a&lt;b</token>"), std::string::npos);
  EXPECT_NE(envelope.find("<sign>c&amp;d</sign>"), std::string::npos);
  EXPECT_NE(envelope.find("<cuitRepresentada>1&lt;/cuitRepresentada&gt;&lt;x&gt;</cuitRepresentada>"),
            std::string::npos);
  EXPECT_NE(envelope.find("<v>&lt;&amp;&gt;</v>"), std::string::npos);
}

// Covers empty and multi-line credentials, a tag whose name only begins like token, an unclosed
// tag, repeated signs, and the CUIT, which is never masked.
TEST(MaskCredentialsTest, ReplacesOnlyTokenAndSignTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<token>abc</token><sign>xyz</sign>", "<token>********</token><sign>********</sign>"},
      {"<token></token>", "<token>********</token>"},
      {"a<token>\r\nlong==\r\n</token>b", "a<token>********</token>b"},
      {"<tokens>abc</tokens>", "<tokens>abc</tokens>"},
      {"<token>unclosed", "<token>unclosed"},
      {"<sign>1</sign> <sign>2</sign>", "<sign>********</sign> <sign>********</sign>"},
      {"<cuitRepresentada>20111111112</cuitRepresentada>",
       "<cuitRepresentada>20111111112</cuitRepresentada>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(MaskCredentials(c.in), c.out);
  }
}

// ---------------------------------------------------------------- row walk

ResponseDigest Digest(std::initializer_list<std::pair<const char*, const char*>> items) {
  // Builds a digest holding the items in the given order.
  ResponseDigest digest;
  for (const auto& [name, value] : items) digest.push_back({name, value});
  return digest;
}

class RowWalkTest : public QueryTest {};

// Two cases show overlapping rows. With three fields taken at the key, "CODIGOJURISDICCION" =
// "902" ends the first row and starts the second. With fields after the key, the second
// COMPROBANTE's empty value fills the first row's middle field, giving "1,,2".
TEST_F(RowWalkTest, RowsFromKeyItemsAfterTheMarker) {
  constexpr const char* kCodes = "ARRAYCODIGODESCRIPCION";
  constexpr const char* kVouchers = "ARRAYCOMPROBANTES";
  struct Case {
    const char* label;
    ResponseDigest digest;
    const char* marker;
    const char* key;
    bool after_key;
    std::size_t fields;
    bool found;
    const char* file;
  } cases[] = {
      {"no marker: no walk", Digest({{"CODIGO", "1"}, {"DESCRIPCION", "a"}}), kCodes, "CODIGO",
       false, 2, false, "<absent>"},
      {"pairs at the key",
       Digest({{kCodes, ""}, {"CODIGO", "1"}, {"DESCRIPCION", "Uno"}, {"CODIGO", "2"},
               {"DESCRIPCION", "Dos, tres"}}),
       kCodes, "CODIGO", false, 2, true, "1,Uno\r\n2,Dos, tres\r\n"},
      {"key before the marker is passed over",
       Digest({{"CODIGO", "0"}, {"DESCRIPCION", "x"}, {kCodes, ""}, {"CODIGO", "1"},
               {"DESCRIPCION", "a"}}),
       kCodes, "CODIGO", false, 2, true, "1,a\r\n"},
      {"marker without rows writes nothing", Digest({{kCodes, ""}, {"DESCRIPCION", "a"}}), kCodes,
       "CODIGO", false, 2, true, "<absent>"},
      {"key compared whole, not by prefix",
       Digest({{kCodes, ""}, {"CODIGODESCRIPCION", ""}, {"CODIGO", "1"}, {"DESCRIPCION", "a"}}),
       kCodes, "CODIGO", false, 2, true, "1,a\r\n"},
      {"fields taken by position whatever their names",
       Digest({{"ARRAYTIPOSRETENCIONES", ""}, {"CODIGOJURISDICCION", "1"},
               {"PORCENTAJERETENCION", "2.00"}, {"CODIGOJURISDICCION", "902"},
               {"DESCRIPCIONJURISDICCION", "BA"}, {"PORCENTAJERETENCION", "3.00"}}),
       "ARRAYTIPOSRETENCIONES", "CODIGOJURISDICCION", false, 3, true,
       "1,2.00,902\r\n902,BA,3.00\r\n"},
      {"incomplete last row gets empty fields",
       Digest({{kCodes, ""}, {"CODIGO", "1"}, {"DESCRIPCION", "a"}, {"CODIGO", "9"}}), kCodes,
       "CODIGO", false, 3, true, "1,a,9\r\n9,,\r\n"},
      {"fields after the key, key itself not written",
       Digest({{kVouchers, ""}, {"COMPROBANTE", ""}, {"CUITEMISOR", "30"}, {"PTOVTA", "5"},
               {"COMPROBANTE", ""}, {"CUITEMISOR", "31"}}),
       kVouchers, "COMPROBANTE", true, 2, true, "30,5\r\n31,\r\n"},
      {"key among a row's fields starts its own row too",
       Digest({{kVouchers, ""}, {"COMPROBANTE", ""}, {"A", "1"}, {"COMPROBANTE", ""}, {"B", "2"},
               {"C", "3"}}),
       kVouchers, "COMPROBANTE", true, 3, true, "1,,2\r\n2,3,\r\n"},
      {"key as the very last item", Digest({{kVouchers, ""}, {"COMPROBANTE", ""}}), kVouchers,
       "COMPROBANTE", true, 2, true, ",\r\n"},
  };
  // The file is erased before each case, so "<absent>" means the case created no file.
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase("out/t.csv");
    EXPECT_EQ(RowWalk(run, c.digest, c.marker, c.key, c.after_key, c.fields, "out/t.csv"),
              c.found);
    EXPECT_EQ(File("out/t.csv"), c.file);
    // No case shows a box, whether or not the marker is found.
    EXPECT_TRUE(fake.dialogs.boxes.empty());
  }
}

TEST_F(RowWalkTest, ManyRowsKeepTheirOrder) {
  ResponseDigest digest = Digest({{"ARRAYCODIGODESCRIPCION", ""}});
  std::string expected;
  // 1500 rows need two full batches of 512 lines plus a final flush of 476, so row order must hold
  // across batch boundaries.
  for (int i = 0; i < 1500; ++i) {
    digest.push_back({"CODIGO", std::to_string(i)});
    digest.push_back({"DESCRIPCION", "d" + std::to_string(i)});
    expected += std::to_string(i) + ",d" + std::to_string(i) + "\r\n";
  }
  ASSERT_TRUE(RowWalk(run, digest, "ARRAYCODIGODESCRIPCION", "CODIGO", false, 2, "out/t.csv"));
  EXPECT_EQ(File("out/t.csv"), expected);
}

// ---------------------------------------------------------------- line sink

class LineSinkTest : public QueryTest {
 protected:
  // Expected text for lines from..to-1, each followed by the CR LF that WRITEFILE adds.
  static std::string Lines(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += "line " + std::to_string(i) + "\r\n";
    return out;
  }
  // Adds lines without CR LF, which WRITEFILE supplies.
  static void Fill(LineSink& sink, int from, int to) {
    for (int i = from; i < to; ++i) sink.Add("line " + std::to_string(i));
  }
};

// A result file that refuses a batch, the first or a later one, is gone:
// removed, reported once (the box unless silent), and no later batch or
// later sink of the run brings it back holding a tail.
TEST_F(LineSinkTest, AResultThatCannotBeWrittenIsRemovedReportedOnceAndNeverRecreated) {
  // Each case below builds its own fake platform and RunContext, so the drop recorded for this
  // path in one case does not carry into the next.
  const std::string path = OutPath("tamugfc_listadocbtes.csv");
  const std::string line =
      "NO SE PUDO GRABAR out/tamugfc_listadocbtes.csv - No space left on device";
  struct Case {
    int batches_written;  // batches that reach the file before it fills up
    bool silent;
  } cases[] = {{0, true}, {0, false}, {1, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.batches_written) + (c.silent ? " silent" : " interactive"));
    platform::FakePlatform os;
    RunContext r{settings, os.services};
    settings.LSILENCIOSO = c.silent;
    // The fake allows this many writes to the path before refusing; with 2, the third batch,
    // filled at the 1536th line, is refused.
    os.files.writes_left[path] = c.batches_written;
    {
      LineSink sink(r, path);
      Fill(sink, 0, 512 * 4);  // four batches
      // Four full batches always reach a refused write, even in the case where two batches are
      // written, so the sink has failed by this point.
      EXPECT_TRUE(sink.failed());
      // Nothing is pending, so this Flush writes nothing and the refused lines are not retried.
      sink.Flush();
    }
    // The next page's sink, on a disk with room again.
    os.files.writes_left.erase(path);
    os.files.unwritable.erase(path);
    {
      LineSink later(r, path);
      EXPECT_TRUE(later.failed());
      Fill(later, 0, 3);
    }
    // Even the batches written before the refusal are gone, because the drop removes the file.
    EXPECT_EQ(os.files.Content(path), "<absent>");
    // Exactly one error line, even though more Adds and a second sink followed.
    EXPECT_EQ(os.files.Content(settings.CFILEERROR), line + "\r\n");
    ASSERT_EQ(os.dialogs.boxes.size(), c.silent ? 0u : 1u);
    if (!c.silent) {
      EXPECT_EQ(os.dialogs.boxes[0].kind, platform::BoxKind::kPlain);
      EXPECT_EQ(os.dialogs.boxes[0].title, "VEZORAD 1.2");
      EXPECT_EQ(os.dialogs.boxes[0].text, line);
    }
  }
}

TEST_F(LineSinkTest, AWrittenResultIsWholeAndNotFailed) {
  {
    LineSink sink(run, OutPath("t.csv"));
    // 1100 lines make two full batches plus a partial one that the destructor writes, so the file
    // is checked only after the sink's scope ends.
    Fill(sink, 0, 1100);
    EXPECT_FALSE(sink.failed());
  }
  EXPECT_EQ(File(OutPath("t.csv")), Lines(0, 1100));
  EXPECT_EQ(ErrorFile(), "<absent>");
}

// A debug dump that loses a batch loses that batch alone, without a report.
TEST_F(LineSinkTest, ADebugDumpThatCannotBeWrittenLosesOnlyThatBatch) {
  // One write is allowed, so the first batch is written and the second is refused.
  fake.files.writes_left["valores1.txt"] = 1;
  {
    LineSink sink(run, "valores1.txt", SinkFile::kDebugDump);
    Fill(sink, 0, 512 * 2);
    fake.files.unwritable.erase("valores1.txt");
    fake.files.writes_left.erase("valores1.txt");
    Fill(sink, 512 * 2, 512 * 2 + 3);
    EXPECT_FALSE(sink.failed());
  }
  EXPECT_EQ(File("valores1.txt"), Lines(0, 512) + Lines(1024, 1027));
  EXPECT_EQ(ErrorFile(), "<absent>");
  EXPECT_TRUE(Boxes().empty());
}

// ---------------------------------------------------------------- reports

class ReportTest : public QueryTest {};

TEST_F(ReportTest, ObservationUsesFirstCodeAndDescriptionOfTheWholeDigest) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    settings.LSILENCIOSO = silent;
    // The CODIGO before the observation marker is the one used, and the later CODIGO and
    // DESCRIPCION are ignored; trimming removes CR LF as well as spaces.
    ReportObservation(run, Digest({{"CODIGO", "  7"}, {"ARRAYOBSERVACIONES", ""},
                                   {"CODIGO", "32767"}, {"DESCRIPCION", "\r\n Sin datos  "},
                                   {"DESCRIPCION", "otra"}}));
    EXPECT_EQ(ErrorFile(), "7 - Sin datos\r\n");
    if (silent) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{"plain|VEZORAD 1.2|7\r\nSin datos"});
    }
  }
}

TEST_F(ReportTest, ObservationWithoutCodeOrDescription) {
  ReportObservation(run, Digest({{"ARRAYOBSERVACION", ""}}));
  // Absent items become empty strings: the line keeps its separator and the box keeps its CR LF.
  EXPECT_EQ(ErrorFile(), " - \r\n");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"plain|VEZORAD 1.2|\r\n"});
}

TEST_F(ReportTest, UnexpectedAnswerAlwaysLeavesItsLine) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    settings.LSILENCIOSO = silent;
    ReportUnexpectedAnswer(run);
    // Silent mode removes only the box; the line is the same in both modes.
    EXPECT_EQ(ErrorFile(), "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n");
    if (silent) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{
                             "plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA"});
    }
  }
}

// ---------------------------------------------------------------- exchange

class ExchangeTest : public QueryTest {
 protected:
  // Environment "H" is not "P", so the exchange goes to the testing endpoint checked below.
  const QueryCommon common{kCuit, "H", false};
  const std::string body = ElementLine(9, "x", "1");
};

TEST_F(ExchangeTest, PostsTheEnvelopeAndKeepsMaskedCopies) {
  const std::string answer = Answer("<r><obligado>S</obligado></r>");
  Answers({answer});
  std::optional<vezorad::Answer> result = RunExchange(run, common, "fooRequest", body);
  ASSERT_TRUE(result.has_value());

  // ElementLine(9, "x", "1") gives nine spaces and "<x>1</x>\r\n", the body the posted envelope
  // must carry with the real token and sign.
  const std::string envelope = Wrap("fooRequest", "         <x>1</x>\r\n");
  ASSERT_EQ(fake.system.posts.size(), 1u);
  EXPECT_EQ(fake.system.posts[0].body, envelope);
  EXPECT_EQ(fake.system.posts[0].url, "https://fwshomo.afip.gov.ar/wsfecred/FECredService");
  // The expected action keeps the element's "Request" suffix, as SoapAction does outside the v2
  // contract.
  bool action_found = false;
  for (const auto& header : fake.system.posts[0].headers) {
    if (header.value == std::string(testing::kNs) + "fooRequest") action_found = true;
  }
  EXPECT_TRUE(action_found) << "no header carries the SOAPAction";

  // The request copy is the same envelope with both credentials masked.
  EXPECT_EQ(File(RequestCopy()), Wrap("fooRequest", "         <x>1</x>\r\n", "********", "********"));
  // The answer copy is the returned text followed by the 0x1A mark.
  EXPECT_EQ(File(ResponseCopy()), result->response + "\x1A");
  EXPECT_NE(result->response.find("<obligado>S</obligado>"), std::string::npos);
  ASSERT_FALSE(result->digest.empty());
  EXPECT_EQ(ItemValue(result->digest, "OBLIGADO"), "S");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ErrorFile(), "<absent>");
  // The secrets never reach the copies.
  EXPECT_EQ(File(RequestCopy()).find(kToken), std::string::npos);
  EXPECT_EQ(File(RequestCopy()).find(kSign), std::string::npos);
}

TEST_F(ExchangeTest, CopiesReplaceThoseOfAnEarlierExchange) {
  // The old request copy is longer than the new one, so any leftover tail would show in the
  // comparison.
  fake.files.files[RequestCopy()] = "old request that is much longer than any new one would be";
  fake.files.files[ResponseCopy()] = "old";
  Answers({Answer("<a/>")});
  ASSERT_TRUE(RunExchange(run, common, "fooRequest", "").has_value());
  EXPECT_EQ(File(RequestCopy()), Wrap("fooRequest", "", "********", "********"));
  EXPECT_EQ(File(ResponseCopy()).back(), '\x1A');
  EXPECT_EQ(File(ResponseCopy()).find("old"), std::string::npos);
}

TEST_F(ExchangeTest, NoTicketStopsBeforeAnyPost) {
  // Unusable: moved aside, and the new request cannot sign (no password, no pair).
  fake.files.files[TicketPath()] = "short";
  EXPECT_FALSE(RunExchange(run, common, "fooRequest", body).has_value());
  EXPECT_TRUE(fake.system.posts.empty());
  // No copy exists, because copies are written only after a ticket has been obtained.
  EXPECT_EQ(File(RequestCopy()), "<absent>");
  EXPECT_EQ(File(ResponseCopy()), "<absent>");
  EXPECT_EQ(ErrorFile(), "PROBLEMAS CON EL TICKET DE ACCESO - FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO\r\n");
}

TEST_F(ExchangeTest, RequestCopyNotCreatableShowsItsBoxEvenWhenSilentAndLeavesItsLine) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    fake.dialogs.boxes.clear();
    settings.LSILENCIOSO = silent;
    // The fake refuses the request copy, so the exchange ends before any post.
    fake.files.unwritable[RequestCopy()] = true;
    EXPECT_FALSE(RunExchange(run, common, "fooRequest", body).has_value());
    EXPECT_TRUE(fake.system.posts.empty());
    // The same single box appears in both modes; its path joins CPATHIN with the CUIT.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"plain|VEZORAD 1.2|NO SE PUDO CREAR "
                                                "in/pedidogfc_20111111112.xml"});
    // The line carries the fake's failure reason after " - ".
    EXPECT_EQ(ErrorFile(), "NO SE PUDO CREAR in/pedidogfc_20111111112.xml - " +
                               fake.files.failure_reason + "\r\n");
    fake.files.files.erase(settings.CFILEERROR);
  }
}

TEST_F(ExchangeTest, NoHttpClientEndsAtOnceWithoutResponseCopy) {
  fake.system.http_available = false;
  settings.LSILENCIOSO = true;
  EXPECT_FALSE(RunExchange(run, common, "fooRequest", body).has_value());
  EXPECT_TRUE(fake.system.posts.empty());
  EXPECT_EQ(File(ResponseCopy()), "<absent>");
  EXPECT_NE(File(RequestCopy()), "<absent>");
  // The send step's own box, with an empty title, appears even in this silent run; the request
  // copy had already been written before the send failed.
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "plain||NO se Pudo Crear el Objeto oWSFE;se Cancela el Programa"});
  EXPECT_EQ(ErrorFile(), "NO se Pudo Crear el Objeto oWSFE;se Cancela el Programa\r\n");
}

TEST_F(ExchangeTest, EmptyAnswerIsAnUnexpectedAnswer) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    settings.LSILENCIOSO = silent;
    Answers({""});
    EXPECT_FALSE(RunExchange(run, common, "fooRequest", body).has_value());
    // The answer copy is written before the answer is read, so it holds only the 0x1A mark.
    EXPECT_EQ(File(ResponseCopy()), "\x1A");
    // The send step's box about the empty answer appears in both modes; only the unexpected-answer
    // box depends on silence.
    std::vector<std::string> boxes = {"plain||Error;cRespuesta esta VACIO"};
    if (!silent) boxes.push_back("plain|VEZORAD 1.2|ERROR INDETERMINADO... REVISAR XML RESPUESTA");
    EXPECT_EQ(Boxes(), boxes);
    EXPECT_EQ(ErrorFile(), "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n");
  }
}

// An answer whose Envelope is not closed is no result, whatever its first
// part holds: no value of it is handed on, and no error it seems to list is
// reported; the answer copy keeps what arrived.
TEST_F(ExchangeTest, AnswerNotClosingItsEnvelopeIsAnUnexpectedAnswer) {
  const std::string result = Answer("<r><obligado>S</obligado></r>");
  const std::string errors = Answer(
      "<r><arrayErrores><codigoDescripcion><codigo>1108</codigo><descripcion>No existe"
      "</descripcion></codigoDescripcion></arrayErrores></r>");
  const std::string fault = Answer(
      "<S:Fault><faultcode>S:Server</faultcode><faultstring>Error interno</faultstring></S:Fault>");
  // Each case lacks the Envelope's closing tag, even the one holding a fault or an error list, so
  // neither an error report nor any value comes from it.
  const struct {
    const char* label;
    std::string answer;
  } cases[] = {
      {"cut inside the Body", result.substr(0, result.find("</obligado>"))},
      {"only the Envelope's end tag missing", result.substr(0, result.rfind("</S:Envelope>"))},
      {"an error list cut short", errors.substr(0, errors.find("</arrayErrores>"))},
      {"a fault cut short", fault.substr(0, fault.find("</S:Body>"))},
      {"no envelope at all", "<r><obligado>S</obligado></r>"},
      {"plain text", "BL1234567890123 2026-10-02 15:08:21 500"},
  };
  for (bool silent : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (silent ? " (silent)" : ""));
      fake.dialogs.boxes.clear();
      fake.files.files.erase(settings.CFILEERROR);
      settings.LSILENCIOSO = silent;
      Answers({c.answer});
      EXPECT_FALSE(RunExchange(run, common, "fooRequest", body).has_value());
      EXPECT_EQ(ErrorFile(), "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n");
      EXPECT_EQ(Boxes(), silent ? std::vector<std::string>{}
                                : std::vector<std::string>{"plain|VEZORAD 1.2|ERROR "
                                                           "INDETERMINADO... REVISAR XML RESPUESTA"});
      // The copy holds the answer after SplitTags, the form the send step returns, followed by
      // 0x1A.
      EXPECT_EQ(File(ResponseCopy()), SplitTags(c.answer) + "\x1A");
    }
  }
}

TEST_F(ExchangeTest, ResponseCopyThatCannotBeWrittenIsNoFailure) {
  // Only the answer copy is refused; the result still comes back with its digest.
  fake.files.unwritable[ResponseCopy()] = true;
  Answers({Answer("<obligado>N</obligado>")});
  std::optional<vezorad::Answer> result = RunExchange(run, common, "fooRequest", body);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(ItemValue(result->digest, "OBLIGADO"), "N");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ExchangeTest, ServiceErrorsStopTheExchange) {
  settings.LSILENCIOSO = true;
  Answers({Answer("<r><arrayErrores><codigoDescripcion><codigo>1108</codigo>"
                  "<descripcion>No existe</descripcion></codigoDescripcion></arrayErrores></r>")});
  EXPECT_FALSE(RunExchange(run, common, "fooRequest", body).has_value());
  // In a silent run there is no box, but the service error becomes the error-file line "code -
  // description".
  EXPECT_EQ(ErrorFile(), "1108 - No existe\r\n");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_NE(File(ResponseCopy()), "<absent>");
}

TEST_F(ExchangeTest, CopiesAreKeptInDebugModeAlone) {
  // Neither the setting nor debug is on for the first exchange, so no copy is written; the second
  // exchange, with debug true, writes both copies.
  settings.LXMLDIFERENCIADO = false;
  // Two answers are queued, one for each exchange.
  Answers({Answer("<a/>"), Answer("<a/>")});
  ASSERT_TRUE(RunExchange(run, common, "fooRequest", "").has_value());
  EXPECT_EQ(File(RequestCopy()), "<absent>");
  EXPECT_EQ(File(ResponseCopy()), "<absent>");
  const QueryCommon debug{kCuit, "H", true};
  ASSERT_TRUE(RunExchange(run, debug, "fooRequest", "").has_value());
  EXPECT_NE(File(RequestCopy()), "<absent>");
  EXPECT_NE(File(ResponseCopy()), "<absent>");
}

// Every transaction takes an answer that does not close its Envelope for an
// unexpected answer: its line, no box when silent, and no result rows, also
// when the part that arrived holds the result marker and whole rows.
TEST_F(QueryTest, NoTransactionWritesRowsFromAnAnswerCutShort) {
  // Runs eight transactions, each against its own sample answer cut short at two points, in both
  // silent and interactive modes.
  const std::string cuit = kCuit;
  const struct {
    const char* label;
    const char* sample;
    std::vector<std::string> files;  // the result files, in the output folder
    std::function<void(RunContext&)> query;
  } cases[] = {
      {"M", "consultarMontoObligadoRecepcion.ok.xml", {"tamucae.csv"},
       [&](RunContext& r) { CONSULTARMONTO(r, cuit, "H", false, "30222222223", "20240521"); }},
      {"T", "consultarTiposFormasCancelacion.ok.xml", {"tamugfc_tabla_formasdecancelacion.csv"},
       [&](RunContext& r) { CONSULTARTABLAS(r, cuit, "H", false); }},
      {"CO", "consultarCuentasComitente.ok.xml", {"tamugfc_tabla_cuentascomitente.csv"},
       [&](RunContext& r) { CONSULTARCOMITENTE(r, cuit, "H", false); }},
      {"I", "informarFacturaAgtDptoCltv.ok.xml", {"tamucae.csv"},
       [&](RunContext& r) {
         INFORMARAGENTEDEPOSITO(r, cuit, "H", false, "20111111112", "201", "5", "1", "1", "2");
       }},
      {"L1", "consultarCtasCtes.ok.xml", {"tamugfc_listadoctasctes.csv"},
       [&](RunContext& r) { CONSULTARCTASCTES(r, cuit, "H", false, "Emisor", "", "", "", "", ""); }},
      {"L2", "consultarComprobantes.ok.xml", {"tamugfc_listadocbtes.csv"},
       [&](RunContext& r) { CONSULTARCBTES(r, cuit, "H", false, "Emisor", "", "", "", "", ""); }},
      {"CC", "consultarCtaCte.ok.xml", {"tamugfc_listadocuenta.csv"},
       [&](RunContext& r) { CONSULTARCUENTA(r, cuit, "H", false, "30222222223", "201", "5", "1198"); }},
      {"CF", "consultarFacturasAgtDptoCltv.ok.xml", {"tamugfc_listadoinformados.csv"},
       [&](RunContext& r) {
         CONSULTARFACTURASINFO(r, cuit, "H", false, "", "", "", "", "", "", "");
       }},
  };
  for (const auto& c : cases) {
    const std::string whole = testing::Sample(c.sample);
    // Cut where the Body ends, and after the middle element of the answer.
    const std::size_t middle = whole.find('>', whole.size() / 2) + 1;
    // The first cut drops everything from "</S:Body>" onward, so the rows are whole and only the
    // closing tags are missing.
    for (const std::size_t size : {whole.rfind("</S:Body>"), middle}) {
      for (const bool silent : {true, false}) {
        SCOPED_TRACE(std::string(c.label) + " cut to " + std::to_string(size) + " bytes" +
                     (silent ? " (silent)" : ""));
        settings.LSILENCIOSO = silent;
        fake.dialogs.boxes.clear();
        fake.files.files.erase(settings.CFILEERROR);
        // Result files and CFILESALIDA are removed before each run, so an "<absent>" check shows
        // this run wrote none of them.
        for (const std::string& file : c.files) fake.files.files.erase(OutPath(file));
        fake.files.files.erase(settings.CFILESALIDA);
        Answers({whole.substr(0, size)});
        c.query(run);
        for (const std::string& file : c.files) EXPECT_EQ(File(OutPath(file)), "<absent>") << file;
        EXPECT_EQ(ErrorFile(), "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n");
        EXPECT_EQ(Boxes(), silent ? std::vector<std::string>{}
                                  : std::vector<std::string>{"plain|VEZORAD 1.2|ERROR "
                                                             "INDETERMINADO... REVISAR XML "
                                                             "RESPUESTA"});
        // An empty queue shows the query did post its request and read the cut answer.
        EXPECT_TRUE(fake.system.http_responses.empty()) << "answers left unused";
      }
    }
  }
}

}  // namespace
}  // namespace vezorad
