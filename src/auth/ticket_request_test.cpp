// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_request.h"

#include <functional>
#include <map>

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

TEST_F(TicketRequestTest, SignsSendsAndHandsBackTheAnswer) {
  TicketRequestOutcome outcome;
  ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 0);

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

  EXPECT_EQ(outcome.answer, "<a>\r\n<b>x&amp;y</b>\r\n</a>");
  EXPECT_EQ(outcome.cause, "");
  // Not a ticket: the ticket file is left alone.
  EXPECT_EQ(fake.files.Content(kTicketPath), "<absent>");
  EXPECT_EQ(fake.files.Content("pedido_ticket.xml"), "<absent>");
  EXPECT_EQ(fake.files.Content("firmado.tmp"), "<absent>");
  EXPECT_EQ(fake.files.Content("comando.bat"), "<absent>");
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_EQ(fake.system.console, "");
}

TEST_F(TicketRequestTest, OnlyAWholeTicketReplacesTheCachedOne) {
  const std::string pad(1200, ' ');
  struct Case {
    std::string name;
    std::string wire;    // what WSAA sends
    bool stored;
  } cases[] = {
      {"a ticket", WsaaAnswer("2026-12-14T00:00:00.000-03:00"), true},
      {"a refusal", WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado"), false},
      {"a long refusal", WsaaFault("El CEE ya posee un TA valido" + pad), false},
      {"an error page", "<html><body>503 Service Unavailable" + pad + "</body></html>", false},
      {"a ticket without a sign", [] {
         std::string a = WsaaAnswer("2026-12-14T00:00:00.000-03:00");
         const std::size_t at = a.find("&lt;sign&gt;");
         return a.erase(at, a.find("&lt;/sign&gt;") + 13 - at);
       }(), false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files[kTicketPath] = "the cached ticket";
    fake.files.owner_only.clear();
    fake.system.http_responses = {HttpResponse{200, c.wire}};
    TicketRequestOutcome outcome;
    ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 0);
    if (c.stored) {
      EXPECT_EQ(fake.files.Content(kTicketPath), outcome.answer + "\x1A");
      EXPECT_TRUE(fake.files.owner_only[kTicketPath]);
      EXPECT_GE(outcome.answer.size(), 1200u);
    } else {
      EXPECT_EQ(fake.files.Content(kTicketPath), "the cached ticket");
    }
  }
}

// A ticket that cannot be stored is still handed over (it is valid for this
// run), and the run is told why the next one will ask WSAA again.
TEST_F(TicketRequestTest, ATicketThatCannotBeStoredIsReportedAndHandedOver) {
  const std::string line =
      "NO SE PUDO GRABAR out/tamugfc_20111111112_test.tkt - No space left on device";
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    settings.LSILENCIOSO = silent;
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.files[kTicketPath] = "the cached ticket";
    fake.files.unwritable[kTicketPath] = true;
    fake.system.http_responses = {HttpResponse{200, WsaaAnswer("2026-12-14T00:00:00.000-03:00")}};
    TicketRequestOutcome outcome;
    ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 0);
    EXPECT_GE(outcome.answer.size(), 1200u);
    EXPECT_EQ(fake.files.Content(kTicketPath), "the cached ticket");
    EXPECT_EQ(fake.files.Content(settings.CFILEERROR), line + "\r\n");
    ASSERT_EQ(fake.dialogs.boxes.size(), silent ? 0u : 1u);
    if (!silent) {
      EXPECT_EQ(fake.dialogs.boxes[0].kind, platform::BoxKind::kPlain);
      EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
      EXPECT_EQ(fake.dialogs.boxes[0].text, line);
    }
  }
}

// Every signature names its pass phrase source, the variable empty when no
// password was given, so the tool never asks for one; an unencrypted key
// signs that way. An encrypted key without a password is refused before the
// tool runs, the pair untouched.
TEST_F(TicketRequestTest, EmptyPasswordSignsOnlyWithAnUnencryptedKey) {
  settings.CCERTIFICADOPASSWORD = "";
  settings.install.TIMEOUT = 77;
  const std::string plain_key = PemBlock("PRIVATE KEY", 1700) + "\r\n";
  fake.files.files["in/20111111112_test.key"] = plain_key;
  ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);
  ASSERT_EQ(fake.system.processes.size(), 1u);
  EXPECT_EQ(fake.system.processes[0].argv, kSignArgv);
  EXPECT_EQ(fake.system.processes[0].extra_env,
            (std::vector<std::pair<std::string, std::string>>{{"VEZORAD_CERT_PASSWORD", ""}}));
  EXPECT_EQ(fake.system.processes[0].timeout_seconds, 77);
  EXPECT_EQ(fake.files.Content("in/20111111112_test.key"), plain_key);

  for (const std::string& key : std::vector<std::string>{
           kKeyBlock + "\r\n", "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n"
                            "DEK-Info: AES-256-CBC,00\n\nMIIE\n-----END RSA PRIVATE KEY-----\n"}) {
    SCOPED_TRACE(key.substr(0, 40));
    fake.system.processes.clear();
    fake.dialogs.boxes.clear();
    fake.files.files["in/20111111112_test.key"] = key;
    TicketRequestOutcome outcome;
    EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 1);
    EXPECT_TRUE(fake.system.processes.empty());
    EXPECT_EQ(outcome.cause, "FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO");
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].text,
              "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO \r\nFALTA ESPECIFICAR CONTRASE\xD1"
              "A DEL CERTIFICADO\r\nEN LINEA DE COMANDOS DE LA INTERFASE");
    EXPECT_EQ(fake.files.Content("in/20111111112_test.key"), key);
  }
}

// A derived file that is not a regular file is refused before anything
// reads it (a FIFO would hold the reader for ever).
TEST_F(TicketRequestTest, DerivedFileThatIsNotARegularFileIsNeverRead) {
  for (const char* path : {"in/20111111112_test.crt", "in/20111111112_test.key"}) {
    SCOPED_TRACE(path);
    PrepareTicketRequest();
    fake.files.special = {{path, true}};
    fake.files.special_reads.clear();
    fake.system.processes.clear();
    fake.dialogs.boxes.clear();
    TicketRequestOutcome outcome;
    EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 1);
    EXPECT_EQ(outcome.cause, std::string(path) + " NO ES UN ARCHIVO REGULAR");
    EXPECT_TRUE(fake.files.special_reads.empty());
    EXPECT_TRUE(fake.system.processes.empty());
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].text, std::string(path) + " NO ES UN ARCHIVO REGULAR");
  }
}

TEST_F(TicketRequestTest, ExtractsTheCertificateWhenAFileIsMissingOrOlderThanTheContainer) {
  const std::string crt = "in/20111111112_test.crt";
  const std::string key = "in/20111111112_test.key";
  const std::string pfx = "certif.pfx";
  struct Case {
    std::string name;
    std::map<std::string, std::int64_t> present;  // path -> modification time
    bool extracts;
    std::map<std::string, std::string> content = {};  // damaged files
  } cases[] = {
      {"both files, container older", {{crt, 20}, {key, 20}, {pfx, 10}}, false},
      {"both files, container as old", {{crt, 20}, {key, 20}, {pfx, 20}}, false},
      {"both files, no container", {{crt, 20}, {key, 20}}, false},
      {"container newer than both", {{crt, 20}, {key, 20}, {pfx, 30}}, true},
      {"container newer than the key", {{crt, 40}, {key, 20}, {pfx, 30}}, true},
      {"container newer than the certificate", {{crt, 20}, {key, 40}, {pfx, 30}}, true},
      {"certificate only", {{crt, 20}, {pfx, 10}}, true},
      {"key only", {{key, 20}, {pfx, 10}}, true},
      {"neither", {{pfx, 10}}, true},
      // A damaged file counts as absent, however new.
      {"empty key", {{crt, 20}, {key, 20}, {pfx, 10}}, true, {{key, ""}}},
      {"empty certificate", {{crt, 20}, {key, 20}, {pfx, 10}}, true, {{crt, ""}}},
      {"key cut short", {{crt, 20}, {key, 20}, {pfx, 10}}, true,
       {{key, kKeyBlock.substr(0, 800)}}},
      {"certificate of zeros", {{crt, 20}, {key, 20}, {pfx, 10}}, true,
       {{crt, std::string(kCertBlock.size(), '\0')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    fake.system.processes.clear();
    fake.system.http_responses = {HttpResponse{200, "<a/>"}};
    for (const auto& [path, time] : c.present) {
      fake.files.files[path] = path == crt ? kCertBlock + "\r\n" : path == key ? kKeyBlock + "\r\n" : "x";
      if (c.content.count(path)) fake.files.files[path] = c.content.at(path);
      fake.files.modified[path] = time;
    }
    fake.files.write_clock = 100;
    ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);
    ASSERT_EQ(fake.system.processes.size(), c.extracts ? 2u : 1u);
    EXPECT_EQ(fake.system.processes[0].argv[1], c.extracts ? "pkcs12" : "smime");
    if (c.extracts) {
      EXPECT_EQ(fake.files.Content(crt), kCertBlock + "\r\n");
      EXPECT_EQ(fake.files.Content(key), kKeyBlock + "\r\n");
    }
  }
}

TEST_F(TicketRequestTest, FailedExtractionEndsTheRequest) {
  fake.files.files.erase("in/20111111112_test.key");
  fake.files.files[kTicketPath] = "stale";
  pkcs12_result = {1, "Mac verify error: invalid password?\n"};
  TicketRequestOutcome outcome;
  EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 1);
  EXPECT_EQ(fake.system.processes.size(), 1u);
  EXPECT_TRUE(fake.system.posts.empty());
  EXPECT_EQ(fake.files.Content(kTicketPath), "stale");
  EXPECT_EQ(outcome.cause,
            "ERROR OPENSSL.EXE AL CREAR CRT Y KEY (CODIGO 1): Mac verify error: invalid password?");
}

TEST_F(TicketRequestTest, EveryFailureHandsBackItsCause) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string cause;
  } cases[] = {
      {"no password to extract with",
       [&] {
         fake.files.files.erase("in/20111111112_test.crt");
         settings.CCERTIFICADOPASSWORD = "";
       },
       "FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO"},
      {"openssl missing at extraction",
       [&] {
         fake.files.files.erase("in/20111111112_test.crt");
         pkcs12_result = {-1, ""};
       },
       "ERROR OPENSSL.EXE AL CREAR CRT Y KEY: NO SE ENCUENTRA EL PROGRAMA openssl"},
      {"no certificate block",
       [&] {
         fake.files.files.erase("in/20111111112_test.crt");
         pem = PemOutput(PemBlock("CERTIFICATE", 300));
       },
       "ERROR AL CREAR in/20111111112_test.crt"},
      {"no key block",
       [&] {
         fake.files.files.erase("in/20111111112_test.crt");
         pem = PemOutput(kCertBlock, PemBlock("PRIVATE KEY", 900));
       },
       "ERROR AL CREAR in/20111111112_test.key"},
      {"no subject line",
       [&] {
         fake.files.files.erase("in/20111111112_test.crt");
         pem = PemOutput(kCertBlock, kKeyBlock, "issuer=/CN=x");
       },
       "ERROR AL BUSCAR LINEA \"subject\" EN TEMPCRT.PEM"},
      {"request document not created",
       [&] { fake.files.unwritable["pedido_ticket.xml"] = true; },
       "NO SE PUDO CREAR PEDIDO_TICKET.XML"},
      {"openssl missing at signing", [&] { smime_result = {-1, ""}; },
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO SE ENCUENTRA EL PROGRAMA openssl"},
      {"the program named by OPENSSL missing at extraction",
       [&] {
         fake.files.files.erase("in/20111111112_test.crt");
         settings.install.OPENSSL = "C:\\OpenSSL-Win64\\bin\\openssl.exe";
         pkcs12_result = {-1, ""};
       },
       "ERROR OPENSSL.EXE AL CREAR CRT Y KEY: NO SE ENCUENTRA EL PROGRAMA "
       "C:\\OpenSSL-Win64\\bin\\openssl.exe"},
      {"the program named by OPENSSL missing at signing",
       [&] {
         settings.install.OPENSSL = "/opt/ssl/bin/openssl";
         smime_result = {-1, ""};
       },
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO SE ENCUENTRA EL PROGRAMA "
       "/opt/ssl/bin/openssl"},
      {"signing refused",
       [&] { smime_result = {1, "Could not read signing key from k.key\nbad decrypt\n"}; },
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO (CODIGO 1): Could not read signing key "
       "from k.key bad decrypt"},
      {"no HTTP client", [&] { fake.system.http_available = false; },
       "NO SE PUDO CREAR EL OBJETO oWSAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareTicketRequest();
    settings.CCERTIFICADOPASSWORD = kPassword;
    fake.files.unwritable.clear();
    fake.system.http_available = true;
    pem = PemOutput();
    pkcs12_result = smime_result = {0, ""};
    settings.install.OPENSSL = "openssl";
    c.arrange();
    const std::size_t started = fake.system.processes.size();
    TicketRequestOutcome outcome;
    EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 1);
    EXPECT_EQ(outcome.cause, c.cause);
    // The tool is started by the name or path the setting gives.
    for (std::size_t i = started; i < fake.system.processes.size(); ++i) {
      EXPECT_EQ(fake.system.processes[i].argv[0], settings.install.OPENSSL);
    }
  }
}

TEST_F(TicketRequestTest, RequestFilesAreOwnerOnlyAndGoOnEveryWayOut) {
  const std::string kRequestFiles[] = {"pedido_ticket.xml", "firmado.tmp"};
  struct Case {
    std::string name;
    std::function<void()> arrange;
    int result;
  } cases[] = {
      {"a ticket", [] {}, 0},
      {"a refusal", [&] {
         fake.system.http_responses = {HttpResponse{200, WsaaFault("ya posee un TA valido")}};
       }, 0},
      {"openssl missing at signing", [&] { smime_result = {-1, ""}; }, 1},
      {"signing refused with its output begun", [&] {
         smime_result = {1, "Could not read signing key from k.key\n"};
         fake.system.process_handler = [this](const platform::RecordedProcess& p) {
           fake.files.files["firmado.tmp"] = "0\x82";
           return Openssl(p);
         };
       }, 1},
      {"no HTTP client", [&] { fake.system.http_available = false; }, 1},
  };
  for (const bool debug : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (debug ? " (debug)" : ""));
      settings.LDEBUG = debug;
      fake.files.files.clear();
      fake.files.owner_only.clear();
      PrepareTicketRequest();
      fake.system.http_available = true;
      fake.system.http_responses = {HttpResponse{200, WsaaAnswer("2026-12-14T00:00:00.000-03:00")}};
      fake.system.process_handler = [this](const platform::RecordedProcess& p) {
        // Both files exist, owner-only, before the tool runs.
        for (const char* path : {"pedido_ticket.xml", "firmado.tmp"}) {
          EXPECT_TRUE(fake.files.Exists(path)) << path;
          EXPECT_TRUE(fake.files.owner_only[path]) << path;
        }
        return Openssl(p);
      };
      smime_result = {0, ""};
      c.arrange();
      EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), c.result);
      for (const std::string& path : kRequestFiles) {
        SCOPED_TRACE(path);
        if (debug) {
          EXPECT_TRUE(fake.files.Exists(path));
          EXPECT_TRUE(fake.files.owner_only[path]);
        } else {
          EXPECT_FALSE(fake.files.Exists(path));
        }
      }
    }
  }
}

TEST_F(TicketRequestTest, SignedRequestIsGoneBeforeWsaaIsAsked) {
  std::vector<std::string> present_at_post;
  fake.system.http_responses.clear();
  fake.system.http_handler = [&](const platform::RecordedPost&) {
    for (const auto& [path, content] : fake.files.files) present_at_post.push_back(path);
    return HttpResponse{200, WsaaAnswer("2026-12-14T00:00:00.000-03:00")};
  };
  ASSERT_EQ(PEDIRTICKET(run, kTicketPath, kCuit), 0);
  EXPECT_EQ(present_at_post,
            (std::vector<std::string>{"in/20111111112_test.crt", "in/20111111112_test.key"}));
}

TEST_F(TicketRequestTest, ASendThatCannotCompleteLeavesNoRequestFile) {
  fake.system.send_failure = platform::SendFailure(7, "Couldn't connect to server");
  EXPECT_THROW(PEDIRTICKET(run, kTicketPath, kCuit), platform::SendFailure);
  EXPECT_FALSE(fake.files.Exists("pedido_ticket.xml"));
  EXPECT_FALSE(fake.files.Exists("firmado.tmp"));
  // In debug mode both stay, owner-only, to be looked at.
  settings.LDEBUG = true;
  fake.files.owner_only.clear();
  EXPECT_THROW(PEDIRTICKET(run, kTicketPath, kCuit), platform::SendFailure);
  EXPECT_TRUE(fake.files.owner_only["pedido_ticket.xml"]);
  EXPECT_TRUE(fake.files.owner_only["firmado.tmp"]);
}

TEST_F(TicketRequestTest, SignedRequestFileThatCannotBeCreated) {
  fake.files.unwritable["firmado.tmp"] = true;
  TicketRequestOutcome outcome;
  EXPECT_EQ(PEDIRTICKET(run, kTicketPath, kCuit, &outcome), 1);
  EXPECT_TRUE(fake.system.processes.empty());
  EXPECT_TRUE(fake.system.posts.empty());
  EXPECT_EQ(outcome.cause, "NO SE PUDO CREAR FIRMADO.TMP");
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kPlain);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(fake.dialogs.boxes[0].text, "NO SE PUDO CREAR FIRMADO.TMP");
  EXPECT_FALSE(fake.files.Exists("pedido_ticket.xml"));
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

// A malformed element before the credentials runs on over them in the
// digest: its value is shown with the credentials masked all the same.
TEST_F(TicketRequestTest, DisplayMasksCredentialsInsideARunOnValue) {
  EXPECT_TRUE(VERRESPUESTA(
      run, {{"DESTINATION", "CUIT 30222222223<?destination>\n<token>" + kToken +
                                "</token>\n<sign>" + kSign + "</sign>"}}));
  EXPECT_EQ(fake.system.console.find(kToken), std::string::npos);
  EXPECT_EQ(fake.system.console.find(kSign), std::string::npos);
  EXPECT_NE(fake.system.console.find("DESTINATION CUIT 30222222223<?destination>\n<token>********</token>"),
            std::string::npos);
}

}  // namespace
}  // namespace vezorad::testing
