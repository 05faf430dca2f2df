// SPDX-License-Identifier: Apache-2.0
#include "auth/connection.h"

#include <functional>

#include "auth/auth_test_support.h"

namespace vezorad::testing {
namespace {

using platform::BoxKind;
using platform::HttpResponse;

// Fixture that gives each environment its own hosts, one of them with a port and one an address
// with a port, so an expected URL shows which host and which path variant CONEXIONWS picked.
class ConnectionTest : public AuthTest {
 protected:
  ConnectionTest() {
    settings.install.WSAA_HOST_PROD = "wsaa.example:9443";
    settings.install.WSFECRED_HOST_PROD = "fecred.example";
    settings.install.WSAA_HOST_TEST = "wsaa-test.example";
    settings.install.WSFECRED_HOST_TEST = "127.0.0.1:8443";
    // Both environments' certificate and key files exist under "in/", so a ticket request can go
    // ahead in whichever environment a case picks.
    for (const char* suffix : {"_test", "_prod"}) {
      fake.files.files[std::string("in/20111111112") + suffix + ".crt"] = kCertBlock + "\r\n";
      fake.files.files[std::string("in/20111111112") + suffix + ".key"] = kKeyBlock + "\r\n";
    }
  }
  // Queues, on the fake system, one HTTP 200 answer from WSAA carrying a ticket that expires at
  // `expiration`; a test that must request two tickets queues two answers.
  void AnswerWith(const std::string& expiration) {
    fake.system.http_responses.push_back(HttpResponse{200, WsaaAnswer(expiration)});
  }
  AccessTicket ticket;
};

// Only exactly "P" selects production; "p", "" and "P " all fall to testing, with the test hosts,
// the LoginCms URL without "?WSDL", the "wsaahomo" destination and the "_test.tkt" file.
TEST_F(ConnectionTest, EndpointsAndFixedValuesPerEnvironment) {
  struct Case {
    std::string environment;
    std::string wsneg, wsaa, destination, ticket_file;
  } cases[] = {
      {"P", "https://fecred.example/wsfecred/FECredService",
       "https://wsaa.example:9443/ws/services/LoginCms?WSDL",
       "cn=wsaa,o=AFIP,c=AR,serialNumber=CUIT 33693450239", "out/tamugfc_20111111112_prod.tkt"},
      {"H", "https://127.0.0.1:8443/wsfecred/FECredService",
       "https://wsaa-test.example/ws/services/LoginCms",
       "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239", "out/tamugfc_20111111112_test.tkt"},
      {"p", "https://127.0.0.1:8443/wsfecred/FECredService",
       "https://wsaa-test.example/ws/services/LoginCms",
       "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239", "out/tamugfc_20111111112_test.tkt"},
      {"", "https://127.0.0.1:8443/wsfecred/FECredService",
       "https://wsaa-test.example/ws/services/LoginCms",
       "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239", "out/tamugfc_20111111112_test.tkt"},
      {"P ", "https://127.0.0.1:8443/wsfecred/FECredService",
       "https://wsaa-test.example/ws/services/LoginCms",
       "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239", "out/tamugfc_20111111112_test.tkt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("environment '" + c.environment + "'");
    // With both ticket files removed, each case must request a new ticket, so exactly one post is
    // made and its URL shows which WSAA address was used.
    fake.files.files.erase("out/tamugfc_20111111112_prod.tkt");
    fake.files.files.erase("out/tamugfc_20111111112_test.tkt");
    fake.system.posts.clear();
    // Kept in step with the environment passed to CONEXIONWS, using the same exact comparison with
    // "P".
    settings.CTIPOSERVIDOR = c.environment == "P" ? "P" : "H";
    AnswerWith("2026-12-14T00:00:00.000-03:00");
    ticket = {};
    ASSERT_TRUE(CONEXIONWS(run, kCuit, c.environment, false, ticket));
    EXPECT_EQ(settings.CWSNEGURL, c.wsneg);
    EXPECT_EQ(settings.CWSAAURL, c.wsaa);
    EXPECT_EQ(settings.CDESTINATIONDN, c.destination);
    EXPECT_EQ(settings.CSERVICIOWEB, "wsfecred");
    EXPECT_EQ(settings.CIDUNICO, "8992896136");
    // The single post goes to the CWSAAURL that was just set, which shows the endpoints are in
    // place before the ticket is sought.
    ASSERT_EQ(fake.system.posts.size(), 1u);
    EXPECT_EQ(fake.system.posts[0].url, c.wsaa);
    EXPECT_TRUE(fake.files.Exists(c.ticket_file));
    EXPECT_EQ(ticket.CTOKEN, kToken);
    EXPECT_EQ(ticket.CSIGN, kSign);
  }
}

// Production and testing keep separate ticket files: the testing connection requests its own
// ticket (a second post), leaves the production file byte for byte as it was, and its file holds
// the later expiration.
TEST_F(ConnectionTest, EnvironmentsKeepSeparateTicketFiles) {
  AnswerWith("2026-12-14T00:00:00.000-03:00");
  settings.CTIPOSERVIDOR = "P";
  ASSERT_TRUE(CONEXIONWS(run, kCuit, "P", false, ticket));
  const std::string prod = fake.files.Content("out/tamugfc_20111111112_prod.tkt");

  AnswerWith("2026-12-14T01:00:00.000-03:00");
  settings.CTIPOSERVIDOR = "H";
  ASSERT_TRUE(CONEXIONWS(run, kCuit, "H", false, ticket));
  EXPECT_EQ(fake.system.posts.size(), 2u);
  EXPECT_EQ(fake.files.Content("out/tamugfc_20111111112_prod.tkt"), prod);
  EXPECT_NE(fake.files.Content("out/tamugfc_20111111112_test.tkt").find("2026-12-14T01:00:00"),
            std::string::npos);
}

// The first connection requests and caches the ticket; the next three read it from the ticket
// file, so only one post and one external process run happen for all four.
TEST_F(ConnectionTest, FourConnectionsRequestOneTicket) {
  AnswerWith("2026-12-14T00:00:00.000-03:00");
  for (int i = 0; i < 4; ++i) {
    AccessTicket t;
    ASSERT_TRUE(CONEXIONWS(run, kCuit, "H", false, t));
    EXPECT_EQ(t.CTOKEN, kToken);
  }
  EXPECT_EQ(fake.system.posts.size(), 1u);
  EXPECT_EQ(fake.system.processes.size(), 1u);
}

// Each way of getting no ticket makes CONEXIONWS fail with the same warning box and leave one
// error line: the fixed prefix, " - ", then the cause.
TEST_F(ConnectionTest, NoTicketLeavesOneErrorLineWithItsCause) {
  const std::string generation_fault =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
      "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body><soapenv:Fault>"
      "<faultcode xmlns:ns1=\"http://xml.apache.org/axis/\">ns1:xml.generationTime.invalid"
      "</faultcode><faultstring>generationTime posee formato o dato inv&#xE1;lido (ej: en el "
      "futuro o m&#xE1;s de 24 horas de antig&#xFC;edad)</faultstring></soapenv:Fault>"
      "</soapenv:Body></soapenv:Envelope>";
  // `arrange` breaks one step of the ticket request; `line` is the expected error-file line
  // without its CRLF.
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string line;
  } cases[] = {
      {"openssl missing", [&] { smime_result = {-1, ""}; },
       "PROBLEMAS CON EL TICKET DE ACCESO - ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO SE "
       "ENCUENTRA EL PROGRAMA openssl"},
      {"wrong password",
       [&] {
         // With the key file gone, CRT and KEY have to be created again, and that step's tool
         // returns code 1 with a message; the line carries the code and the message without its
         // trailing newline.
         fake.files.files.erase("in/20111111112_test.key");
         pkcs12_result = {1, "Mac verify error: invalid password?\n"};
       },
       "PROBLEMAS CON EL TICKET DE ACCESO - ERROR OPENSSL.EXE AL CREAR CRT Y KEY (CODIGO 1): Mac "
       "verify error: invalid password?"},
      {"WSAA refuses",
       [&] { fake.system.http_responses = {HttpResponse{500, generation_fault}}; },
       "PROBLEMAS CON EL TICKET DE ACCESO - ns1:xml.generationTime.invalid - generationTime "
       "posee formato o dato inv\xE1lido (ej: en el futuro o m\xE1s de 24 horas de "
       "antig\xFC" "edad)"},
      {"WSAA sends a page",
       [&] { fake.system.http_responses = {HttpResponse{503, "<html>busy</html>"}}; },
       "PROBLEMAS CON EL TICKET DE ACCESO - TICKET DE ACCESO INCORRECTO"},
      {"WSAA sends nothing", [&] { fake.system.http_responses = {HttpResponse{200, ""}}; },
       "PROBLEMAS CON EL TICKET DE ACCESO - WSAA NO ENVIO RESPUESTA"},
      {"an answer that is no ticket",
       [&] { fake.system.http_responses = {HttpResponse{200, std::string(1300, 'x')}}; },
       "PROBLEMAS CON EL TICKET DE ACCESO - NO HAY SIGN"},
      {"a cached file that is no ticket, and WSAA sends nothing",
       [&] {
         // A cached file of 1300 'x' characters ended by 0x1A is no ticket, so a new one is
         // requested; the line names the cause of that request (WSAA sent nothing), not the
         // unusable cache.
         fake.files.files["out/tamugfc_20111111112_test.tkt"] = std::string(1300, 'x') + "\x1A";
         fake.system.http_responses = {HttpResponse{200, ""}};
       },
       "PROBLEMAS CON EL TICKET DE ACCESO - WSAA NO ENVIO RESPUESTA"},
      {"a ticket without its expiration time",
       [&] {
         // Cuts the whole <expirationTime> line out of an otherwise complete ticket text.
         std::string text = TicketText("x");
         const std::size_t at = text.find("<expirationTime>");
         text.erase(at, text.find("\n", at) - at);
         fake.system.http_responses = {HttpResponse{200, text + std::string(1200, ' ')}};
       },
       "PROBLEMAS CON EL TICKET DE ACCESO - EL TICKET NO INDICA SU VENCIMIENTO"},
      {"a new ticket that already expires",
       [&] { AnswerWith("2026-12-13T12:05:00.000-03:00"); },
       "PROBLEMAS CON EL TICKET DE ACCESO - EL TICKET RECIEN OBTENIDO YA VENCE: REVISAR FECHA, "
       "HORA Y ZONA DEL EQUIPO"},
  };
  // Every case starts from the same state: no error file, no cached ticket, the key back in place,
  // no boxes or queued answers, the same fixed clock and both tool results set to success, so only
  // `arrange` breaks anything.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.erase("out/tamuerro.txt");
    fake.files.files.erase("out/tamugfc_20111111112_test.tkt");
    fake.files.files["in/20111111112_test.key"] = kKeyBlock + "\r\n";
    fake.dialogs.boxes.clear();
    fake.system.http_responses.clear();
    // Against this fixed instant, the "already expires" case's expiration lies five minutes ahead,
    // and CONEXIONWS still refuses it.
    fake.system.now = {2026, 12, 13, 12, 0, 0, 0, -3 * 3600};
    pkcs12_result = smime_result = {0, ""};
    c.arrange();
    EXPECT_FALSE(CONEXIONWS(run, kCuit, "H", false, ticket));
    // CTICKETFILE is set even when no ticket can be had, because CONEXIONWS sets it before it
    // reads the cache.
    EXPECT_EQ(settings.CTICKETFILE, "out/tamugfc_20111111112_test.tkt");
    ASSERT_FALSE(fake.dialogs.boxes.empty());
    EXPECT_EQ(fake.dialogs.boxes.back().kind, BoxKind::kWarning);
    EXPECT_EQ(fake.dialogs.boxes.back().title, "VEZORAD 1.2");
    EXPECT_EQ(fake.dialogs.boxes.back().text,
              "PROBLEMAS CON EL TICKET DE ACCESO...\r\nNO SE PUEDE CONTINUAR...");
    // The error file holds exactly one CRLF-ended line, so nothing else in the failing request
    // wrote a line of its own there.
    EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), c.line + "\r\n");
  }
}

// An answer with an empty token or sign is refused with its box and line
// and never stored; a cached ticket with one is moved aside to ".rejected"
// (and a new one asked for), so no later run uses it again.
TEST_F(ConnectionTest, EmptyTokenOrSignIsRefusedWithItsBoxAndLine) {
  struct Case {
    std::string token, sign;
  } cases[] = {{"<token> </token>", "<sign>s</sign>"}, {"<token>t</token>", "<sign></sign>"}};
  const std::string path = "out/tamugfc_20111111112_test.tkt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token + c.sign);
    fake.dialogs.boxes.clear();
    fake.system.posts.clear();
    // The cached ticket has the same bad token or sign and ends with 0x1A; the ".rejected" copy
    // must hold exactly this text afterwards.
    const std::string cached =
        TicketText("2026-12-14T00:00:00.000-03:00", c.token, c.sign) + std::string(1200, ' ') +
        "\x1A";
    fake.files.files[path] = cached;
    fake.files.files.erase(path + ".rejected");
    // The fresh answer repeats the defect, so the newly requested ticket is refused as well and is
    // never stored.
    fake.system.http_responses = {HttpResponse{
        200, TicketText("2026-12-14T00:00:00.000-03:00", c.token, c.sign) + std::string(1200, ' ')}};
    EXPECT_FALSE(CONEXIONWS(run, kCuit, "H", false, ticket));
    // One post: the cached ticket was set aside and a single new ticket was requested.
    EXPECT_EQ(fake.system.posts.size(), 1u);
    // The ticket file is gone, and ".rejected" holds the cached text, not the fresh answer, which
    // was never written.
    EXPECT_EQ(fake.files.Content(path), "<absent>");
    EXPECT_EQ(fake.files.Content(path + ".rejected"), cached);
    // Exactly one box, the token-or-sign warning; setting the cached ticket aside shows nothing of
    // its own.
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
    EXPECT_EQ(fake.dialogs.boxes[0].text, "ERROR EN TOKEN O SIGN");
    EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), "ERROR EN TOKEN O SIGN\r\n");
    // Removed so that the next case's error-file check starts from no file.
    fake.files.files.erase("out/tamuerro.txt");
  }
}

}  // namespace
}  // namespace vezorad::testing
