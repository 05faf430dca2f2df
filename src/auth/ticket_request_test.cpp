#include "auth/ticket_request.h"

#include "auth/auth_test_support.h"

namespace vezorad::testing {
namespace {

using platform::BoxKind;
using platform::HttpResponse;
using platform::LocalTime;

TEST(Time2TxtTest, MovesByWholeHoursAndWritesTheMachineOffset) {
  struct Case {
    LocalTime now;
    int hours;
    std::string text;
  } cases[] = {
      {{2020, 1, 21, 14, 47, 43, 0, -3 * 3600}, -1, "2020-01-21T13:47:43-03:00"},
      {{2020, 1, 21, 14, 47, 43, 999, -3 * 3600}, 1, "2020-01-21T15:47:43-03:00"},
      {{2026, 12, 13, 0, 30, 0, 0, -3 * 3600}, -1, "2026-12-12T23:30:00-03:00"},
      {{2026, 12, 13, 0, 30, 0, 0, -3 * 3600}, 1, "2026-12-13T01:30:00-03:00"},
      {{2026, 12, 31, 23, 15, 59, 500, 0}, 1, "2027-01-01T00:15:59+00:00"},
      {{2024, 3, 1, 0, 5, 0, 0, 9 * 3600}, -1, "2024-02-29T23:05:00+09:00"},
      {{2023, 3, 1, 0, 5, 0, 0, 9 * 3600}, -1, "2023-02-28T23:05:00+09:00"},
      {{2026, 6, 1, 10, 0, 0, 0, 5 * 3600 + 1800}, 1, "2026-06-01T11:00:00+05:30"},
      {{2026, 6, 1, 10, 0, 0, 0, -(9 * 3600 + 1800)}, 1, "2026-06-01T11:00:00-09:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TIME2TXT(c.now, c.hours), c.text);
  }
}

TEST(Base64Test, StandardAlphabetWithPaddingOnOneLine) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\x00\x00", 3), "AAAA"},
      {"\xFF\xFF\xFF\xFE", "/////g=="},
      {std::string("\x1A", 1), "Gg=="},
      {std::string("0\x82\x05\x1A", 4), "MIIFGg=="},
      {std::string(100, '\xFB'), [] {
         std::string s;
         for (int i = 0; i < 33; ++i) s += "+/v7";
         return s + "+w==";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
  }
  // Long input stays on one line.
  EXPECT_EQ(Base64Encode(std::string(3000, 'a')).find_first_of("\r\n"), std::string::npos);
}

class TicketRequestTest : public AuthTest {
 protected:
  TicketRequestTest() {
    PrepareTicketRequest();
    fake.system.http_responses.push_back(
        HttpResponse{200, "<a>&lt;b&gt;x&amp;amp;y&lt;/b&gt;</a>"});
  }

  const std::string kTicketPath = "out/tamugfc_20111111112_test.tkt";
  const std::vector<std::string> kSignArgv = {
      "openssl", "smime",  "-sign",     "-in", "pedido_ticket.xml",       "-out",
      "firmado.tmp",       "-signer",   "in/20111111112_test.crt",        "-inkey",
      "in/20111111112_test.key", "-outform", "DER", "-nodetach", "-passin",
      "env:VEZORAD_CERT_PASSWORD"};
};

const char kExpectedDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<loginTicketRequest version=\"1.0\">\r\n"
    "  <header>\r\n"
    "    <destination>cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239</destination>\r\n"
    "    <uniqueId>8992896136</uniqueId>\r\n"
    "    <generationTime>2026-12-13T11:00:00-03:00</generationTime>\r\n"
    "    <expirationTime>2026-12-13T13:00:00-03:00</expirationTime>\r\n"
    "  </header>\r\n"
    "  <service>wsfecred</service>\r\n"
    "</loginTicketRequest>\r\n";

TEST_F(TicketRequestTest, SignsSendsAndStoresTheAnswer) {
  ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);

  ASSERT_EQ(fake.system.processes.size(), 1u);
  EXPECT_EQ(fake.system.processes[0].argv, kSignArgv);
  const std::vector<std::pair<std::string, std::string>> env = {
      {"VEZORAD_CERT_PASSWORD", kPassword}};
  EXPECT_EQ(fake.system.processes[0].extra_env, env);
  ASSERT_EQ(request_documents.size(), 1u);
  EXPECT_EQ(request_documents[0], kExpectedDocument);

  ASSERT_EQ(fake.system.posts.size(), 1u);
  EXPECT_EQ(fake.system.posts[0].url, "https://127.0.0.1:8443/ws/services/LoginCms");
  EXPECT_NE(fake.system.posts[0].body.find("<in0>MIIFGgD/c2lnbmVkIGRhdGEa</in0>"),
            std::string::npos)
      << fake.system.posts[0].body;

  EXPECT_EQ(fake.files.Content(kTicketPath), "<a>\r\n<b>x&amp;y</b>\r\n</a>\x1A");
  EXPECT_TRUE(fake.files.owner_only[kTicketPath]);
  EXPECT_EQ(fake.files.Content("pedido_ticket.xml"), "<absent>");
  EXPECT_EQ(fake.files.Content("firmado.tmp"), "<absent>");
  EXPECT_EQ(fake.files.Content("comando.bat"), "<absent>");
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_EQ(fake.system.console, "");
}

TEST_F(TicketRequestTest, EmptyPasswordSignsWithoutPasswordSource) {
  settings.CCERTIFICADOPASSWORD = "";
  ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);
  std::vector<std::string> argv(kSignArgv.begin(), kSignArgv.end() - 2);
  EXPECT_EQ(fake.system.processes[0].argv, argv);
  EXPECT_TRUE(fake.system.processes[0].extra_env.empty());
}

TEST_F(TicketRequestTest, ExtractsTheCertificateOnlyWhenAFileIsMissing) {
  struct Case {
    std::vector<std::string> present;
    bool extracts;
  } cases[] = {
      {{"in/20111111112_test.crt", "in/20111111112_test.key"}, false},
      {{"in/20111111112_test.crt"}, true},
      {{"in/20111111112_test.key"}, true},
      {{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.present));
    fake.files.files.clear();
    fake.system.processes.clear();
    fake.system.http_responses = {HttpResponse{200, "<a/>"}};
    for (const auto& path : c.present) fake.files.files[path] = "x";
    ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);
    ASSERT_EQ(fake.system.processes.size(), c.extracts ? 2u : 1u);
    EXPECT_EQ(fake.system.processes[0].argv[1], c.extracts ? "pkcs12" : "smime");
  }
}

TEST_F(TicketRequestTest, FailedExtractionEndsTheRequest) {
  fake.files.files.erase("in/20111111112_test.key");
  fake.files.files[kTicketPath] = "stale";
  pkcs12_result = {1, "Mac verify error: invalid password?\n"};
  EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 1);
  EXPECT_EQ(fake.system.processes.size(), 1u);
  EXPECT_TRUE(fake.system.posts.empty());
  EXPECT_EQ(fake.files.Content(kTicketPath), "stale");
}

TEST_F(TicketRequestTest, RequestDocumentThatCannotBeCreated) {
  fake.files.unwritable["pedido_ticket.xml"] = true;
  EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 1);
  EXPECT_TRUE(fake.system.processes.empty());
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kPlain);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(fake.dialogs.boxes[0].text, "NO SE PUDO CREAR PEDIDO_TICKET.XML");
}

TEST_F(TicketRequestTest, SigningFailureShowsTheBoxAndKeepsTheTicketFile) {
  struct Case {
    platform::ProcessResult result;
    std::string box;
  } cases[] = {
      {{-1, ""}, "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO \r\n   -1 ERROR INDETERMINADO\r\n"},
      {{4, "unable to load signing key file\n"},
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO \r\n"
       "    4 TOO MANY OPEN FILES (NO HANDLES LEFT)\r\nunable to load signing key file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    fake.dialogs.boxes.clear();
    fake.files.files[kTicketPath] = "stale";
    smime_result = c.result;
    EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 1);
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
    EXPECT_EQ(fake.dialogs.boxes[0].text, c.box);
    EXPECT_TRUE(fake.system.posts.empty());
    EXPECT_EQ(fake.files.Content(kTicketPath), "stale");
  }
}

TEST_F(TicketRequestTest, NoHttpClientLeavesTheTicketFileAsItWas) {
  fake.system.http_available = false;
  fake.files.files[kTicketPath] = "stale";
  EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 1);
  EXPECT_EQ(fake.files.Content(kTicketPath), "stale");
}

TEST_F(TicketRequestTest, EmptyAnswerLeavesOnlyTheEndByte) {
  fake.system.http_responses = {HttpResponse{200, ""}};
  EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);
  EXPECT_EQ(fake.files.Content(kTicketPath), "\x1A");
}

TEST_F(TicketRequestTest, DebugModeKeepsFilesAndShowsTheAnswerWithoutCredentials) {
  settings.LDEBUG = true;
  fake.system.http_responses = {HttpResponse{200, WsaaAnswer("2026-12-14T00:00:00.000-03:00")}};
  ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);

  EXPECT_EQ(fake.files.Content("comando.bat"),
            "openssl smime -sign -in pedido_ticket.xml -out firmado.tmp -signer "
            "in/20111111112_test.crt -inkey in/20111111112_test.key -outform DER -nodetach "
            "-passin env:VEZORAD_CERT_PASSWORD\r\n");
  EXPECT_EQ(fake.files.Content("pedido_ticket.xml"), kExpectedDocument);
  EXPECT_EQ(fake.files.Content("firmado.tmp"), signed_bytes);

  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kPlain);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "");
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            "FINALIZO EL PEDIDO DEL TICKET DE ACCESO;EL PEDIDO SE GRABO COMO: pedido_ticket.xml;"
            "LA RESPUESTA RECIBIDA SE GRABO COMO: out/tamugfc_20111111112_test.tkt");
  EXPECT_EQ(fake.system.console,
            "\r\nCOMIENZA LA VISUALIZACION DE LA RESPUESTA\r\n"
            "\r\nEXPIRATIONTIME 2026-12-14 00:00:00.000"
            "\r\nTOKEN ********"
            "\r\nSIGN ********"
            "\r\n\r\nFINALIZO LA VISUALIZACION DE LA RESPUESTA\r\n"
            "PRESIONE CUALQUIER TECLA PARA CONTINUAR");
  EXPECT_EQ(fake.system.console_clears, 1);
  EXPECT_EQ(fake.system.key_waits, 1);

  // No debug file holds the password, the token or the sign.
  for (const auto& [path, content] : fake.files.files) {
    if (path == kTicketPath) continue;
    SCOPED_TRACE(path);
    EXPECT_EQ(content.find(kPassword), std::string::npos);
    EXPECT_EQ(content.find(kToken), std::string::npos);
    EXPECT_EQ(content.find(kSign), std::string::npos);
  }
  EXPECT_EQ(AllProcessText().find(kPassword), std::string::npos);
}

TEST_F(TicketRequestTest, DisplayOfAnEmptyDigest) {
  EXPECT_TRUE(VERRESPUESTA(run, {}));
  const std::string stars(52, '*');
  EXPECT_EQ(fake.system.console,
            "\r\n" + stars + "\r\n HUBO ALGUN TIPO DE ERROR, NO HAY NADA PARA MOSTRAR \r\n" + stars);
  EXPECT_EQ(fake.system.key_waits, 1);
}

TEST_F(TicketRequestTest, DisplayMasksOnlyTokenAndSign) {
  EXPECT_TRUE(VERRESPUESTA(run, {{"FAULTSTRING", "x"}, {"TOKENS", "t"}, {"SIGN", "s"}}));
  EXPECT_EQ(fake.system.console,
            "\r\nCOMIENZA LA VISUALIZACION DE LA RESPUESTA\r\n"
            "\r\nFAULTSTRING x\r\nTOKENS t\r\nSIGN ********"
            "\r\n\r\nFINALIZO LA VISUALIZACION DE LA RESPUESTA\r\n"
            "PRESIONE CUALQUIER TECLA PARA CONTINUAR");
}

}  // namespace
}  // namespace vezorad::testing
