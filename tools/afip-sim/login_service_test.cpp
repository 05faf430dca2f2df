// SPDX-License-Identifier: Apache-2.0
#include "login_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim_time.h"
#include "test_pki.h"
#include "text_codec.h"

namespace afipsim {
namespace {

using testing::test_pki;

// 2024-05-21T10:58:40.118-03:00
constexpr int64_t kNow = 1716299920118LL;
// Mixed case, so every request also exercises the lower-casing in normalise_dn.
constexpr const char* kHomoDn = "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239";

// The uniqueId is fixed at 1234, the line ends are CRLF, and by default the service and
// destination are both ones the service accepts.
std::string ticket_request(const std::string& gen, const std::string& exp, const std::string& service = "wsfecred",
                           const std::string& dn = kHomoDn) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<loginTicketRequest version=\"1.0\">\r\n  <header>\r\n"
         "    <destination>" + dn + "</destination>\r\n    <uniqueId>1234</uniqueId>\r\n"
         "    <generationTime>" + gen + "</generationTime>\r\n    <expirationTime>" + exp +
         "</expirationTime>\r\n  </header>\r\n  <service>" + service + "</service>\r\n</loginTicketRequest>\r\n";
}

// The signed DER is base64-encoded into in0 of a loginCms envelope, the shape handle parses.
std::string envelope(const std::string& der) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n<soap:Body>\r\n    <loginCms "
         "xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\">\r\n    <in0>" +
         base64_encode(der) + "</in0>\r\n    </loginCms>\r\n</soap:Body>\r\n</soap:Envelope>\r\n";
}

// The hostname is the LoginSettings default because Fixture does not set host_name. The text must
// be passed already in its escaped form.
std::string fault_body(const std::string& code, const std::string& text) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body><soapenv:Fault><faultcode "
         "xmlns:ns1=\"http://xml.apache.org/axis/\">ns1:" +
         code + "</faultcode><faultstring>" + text +
         "</faultstring><detail><ns2:exceptionName "
         "xmlns:ns2=\"http://xml.apache.org/axis/\">gov.afip.desein.dvadac.sua.view.wsaa.LoginFault</"
         "ns2:exceptionName><ns3:hostname "
         "xmlns:ns3=\"http://xml.apache.org/axis/\">wsaaext0.homo.afip.gov.ar</ns3:hostname></detail></"
         "soapenv:Fault></soapenv:Body></soapenv:Envelope>";
}

// Replay checking is on with 12-hour tickets; the lapse and host name stay at LoginSettings
// defaults (10 minutes).
struct Fixture {
  CmsVerifier verifier{test_pki().ca_pem_path};
  TicketIssuer issuer{"secret"};
  LoginService service;
  explicit Fixture(bool replay = true) : service(verifier, issuer, LoginSettings{replay, 12LL * 3600 * 1000}) {}
  // trusted is passed to test_pki().sign; with false, the tests expect cms.cert.untrusted.
  HttpAnswer login(const std::string& request, bool trusted = true, int64_t now = kNow) {
    return service.handle(envelope(test_pki().sign(request, trusted)), now);
  }
};

// "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and not "<". Each search resumes after
// the inserted text.
std::string unescape(std::string s) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                 {"&amp;", "&"}}) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  }
  return s;
}

// Returns the text after the first a up to the next b, or an empty string when a is absent.
std::string between(const std::string& s, const std::string& a, const std::string& b) {
  const size_t i = s.find(a);
  if (i == std::string::npos) return {};
  const size_t j = s.find(b, i + a.size());
  return s.substr(i + a.size(), j - i - a.size());
}

TEST(LoginService, IssuesATicketShapedLikeWsaas) {
  Fixture f;
  // Generation is one hour before kNow and expiration one hour after, both inside the accepted
  // windows.
  const HttpAnswer a = f.login(ticket_request("2024-05-21T09:58:40-03:00", "2024-05-21T11:58:40-03:00"));
  ASSERT_EQ(200, a.status) << a.body;
  EXPECT_EQ("text/xml;charset=utf-8", a.content_type);
  const std::string prefix =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
      "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body><loginCmsResponse "
      "xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><loginCmsReturn>&lt;?xml version=&quot;1.0&quot; "
      "encoding=&quot;UTF-8&quot; standalone=&quot;yes&quot;?&gt;\n&lt;loginTicketResponse "
      "version=&quot;1.0&quot;&gt;\n    &lt;header&gt;\n        &lt;source&gt;CN=wsaahomo, O=AFIP, C=AR, "
      "SERIALNUMBER=CUIT 33693450239&lt;/source&gt;\n        &lt;destination&gt;SERIALNUMBER=CUIT 20000000001, "
      "CN=vezorad-prueba, O=EMPRESA DE PRUEBA SA, C=AR&lt;/destination&gt;\n        &lt;uniqueId&gt;";
  EXPECT_EQ(prefix, a.body.substr(0, prefix.size()));
  const std::string suffix =
      "&lt;/sign&gt;\n    &lt;/credentials&gt;\n&lt;/loginTicketResponse&gt;\n</loginCmsReturn></"
      "loginCmsResponse></soapenv:Body></soapenv:Envelope>";
  ASSERT_GT(a.body.size(), suffix.size());
  EXPECT_EQ(suffix, a.body.substr(a.body.size() - suffix.size()));

  const std::string ticket = unescape(between(a.body, "<loginCmsReturn>", "</loginCmsReturn>"));
  EXPECT_GT(ticket.size(), 1200u);
  // The ticket carries the server's clock, not the request's times: kNow 10:58:40.118 plus the
  // 12-hour lifetime gives 22:58:40.118.
  EXPECT_EQ("2024-05-21T10:58:40.118-03:00", between(ticket, "<generationTime>", "</generationTime>"));
  EXPECT_EQ("2024-05-21T22:58:40.118-03:00", between(ticket, "<expirationTime>", "</expirationTime>"));
  const std::string token = between(ticket, "<token>", "</token>");
  const std::string sign = between(ticket, "<sign>", "</sign>");
  EXPECT_GT(token.size(), 600u);
  EXPECT_EQ(172u, sign.size());
  const CheckedTicket checked = f.issuer.check(token, sign, kNow + 1000);
  ASSERT_EQ(TicketCheck::ok, checked.status);
  EXPECT_EQ("20000000001", checked.grant.cuit);
  EXPECT_EQ("wsfecred", checked.grant.service);
  EXPECT_EQ(kNow + 12LL * 3600 * 1000, checked.grant.expiration_ms);
  // A check at exactly expiration_ms already reports expired.
  EXPECT_EQ(TicketCheck::expired, f.issuer.check(token, sign, kNow + 12LL * 3600 * 1000).status);
}

TEST(LoginService, ProductionDestinationGetsProductionSource) {
  Fixture f;
  const HttpAnswer a = f.login(ticket_request("2024-05-21T09:58:40-03:00", "2024-05-21T11:58:40-03:00", "wsfecred",
                                              "cn=wsaa,o=AFIP,c=AR,serialNumber=CUIT 33693450239"));
  ASSERT_EQ(200, a.status);
  EXPECT_NE(std::string::npos, a.body.find("&lt;source&gt;CN=wsaa, O=AFIP"));
}

// Each case follows the previous ones on the same Fixture, so the ticket issued at 10 minutes
// restarts the lapse. That is why 20 minutes minus 1 ms is refused and 20 minutes is served.
TEST(LoginService, RefusesASecondRequestWithinTheReplayLapse) {
  Fixture f;
  const std::string req = ticket_request("2024-05-21T09:58:40-03:00", "2024-05-21T11:58:40-03:00");
  ASSERT_EQ(200, f.login(req).status);
  const int64_t minute = 60000;
  struct Case {
    int64_t after_ms;
    int status;
  } cases[] = {
      {1, 500},
      {minute, 500},
      {10 * minute - 1, 500},
      // After the lapse a new ticket is issued, although the first is valid
      // for hours; the lapse runs again from that second ticket.
      {10 * minute, 200},
      {10 * minute + 1, 500},
      {20 * minute - 1, 500},
      {20 * minute, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_ms);
    const HttpAnswer a = f.login(req, true, kNow + c.after_ms);
    EXPECT_EQ(c.status, a.status);
    if (c.status == 500) {
      EXPECT_EQ(fault_body("coe.alreadyAuthenticated", "El CEE ya posee un TA valido para el acceso al WSN solicitado"),
                a.body);
    }
  }

  // With replay checking off, the same request 1 ms later gets a second ticket.
  Fixture lenient(false);
  ASSERT_EQ(200, lenient.login(req).status);
  EXPECT_EQ(200, lenient.login(req, true, kNow + 1).status);
}

// The lapse is 120000 ms and tickets last 60000 ms. At kNow + 60000 the first ticket's valid_until
// is not after now, so a ticket is issued although the lapse has not run out.
TEST(LoginService, ReplayLapseIsASettingAndAnExpiredTicketEndsIt) {
  CmsVerifier verifier{test_pki().ca_pem_path};
  TicketIssuer issuer{"secret"};
  // Two-minute lapse, as in production; tickets of one minute.
  LoginService service(verifier, issuer, LoginSettings{true, 60000, "h", 2 * 60000});
  auto login = [&](int64_t at) {
    const std::string req = ticket_request("2024-05-21T09:58:40-03:00", "2024-05-21T11:58:40-03:00");
    return service.handle(envelope(test_pki().sign(req, true)), at).status;
  };
  EXPECT_EQ(200, login(kNow));
  EXPECT_EQ(500, login(kNow + 59999));
  // The ticket has expired within the lapse: a new one is issued at once.
  const int64_t second = kNow + 60000;
  EXPECT_EQ(200, login(second));
  EXPECT_EQ(500, login(second + 59999));
  EXPECT_EQ(200, login(second + 60000));
}

// Every case uses a fresh Fixture, so no case can be refused by the replay check of another.
TEST(LoginService, RefusesUnsoundRequests) {
  struct Case {
    const char* what;
    std::string request;
    bool trusted;
    const char* code;
  };
  const std::string gen = "2024-05-21T09:58:40-03:00", exp = "2024-05-21T11:58:40-03:00";
  const Case cases[] = {
      {"untrusted certificate", ticket_request(gen, exp), false, "cms.cert.untrusted"},
      {"generation in the future", ticket_request("2024-05-21T10:59:40-03:00", exp), true,
       "xml.generationTime.invalid"},
      // The same clock time as UTC without offset is read as -03:00: 3 h ahead.
      {"offset-less UTC time", ticket_request("2024-05-21T12:58:40", "2024-05-21T14:58:40"), true,
       "xml.generationTime.invalid"},
      {"generation over 24 h old", ticket_request("2024-05-20T10:58:39-03:00", exp), true,
       "xml.generationTime.invalid"},
      {"malformed generation", ticket_request("21/05/2024 09:58", exp), true, "xml.generationTime.invalid"},
      {"expiration passed", ticket_request("2024-05-21T09:00:00-03:00", "2024-05-21T10:00:00-03:00"), true,
       "xml.expirationTime.expired"},
      {"expiration before generation", ticket_request(gen, "2024-05-21T09:00:00-03:00"), true,
       "xml.expirationTime.invalid"},
      {"expiration over 24 h", ticket_request(gen, "2024-05-22T10:00:00-03:00"), true, "xml.expirationTime.invalid"},
      {"unknown service", ticket_request(gen, exp, "wsfe"), true, "wsn.notFound"},
      {"other destination", ticket_request(gen, exp, "wsfecred", "cn=otro,o=AFIP,c=AR"), true,
       "xml.destination.invalid"},
      {"not a ticket request", "<hola/>", true, "xml.bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const HttpAnswer a = f.login(c.request, c.trusted);
    EXPECT_EQ(500, a.status);
    EXPECT_NE(std::string::npos, a.body.find(std::string(">ns1:") + c.code + "</faultcode>")) << a.body;
  }
}

// The escaped letters are axis_text's output for the accented characters of the fault text.
TEST(LoginService, GenerationTimeFaultMatchesWsaasText) {
  Fixture f;
  const HttpAnswer a = f.login(ticket_request("2024-05-21T12:58:40", "2024-05-21T14:58:40"));
  EXPECT_NE(std::string::npos,
            a.body.find("<faultstring>generationTime posee formato o dato inv&#xE1;lido (ej: en el futuro o "
                        "m&#xE1;s de 24 horas de antig&#xFC;edad)</faultstring>"));
}

// "garbage" decodes but is no CMS, so the verifier reports it as bad. "!!!!" overwrites all four
// base64 characters of "x" ("eA=="), so decoding itself fails. Both give cms.bad.
TEST(LoginService, RefusesBrokenEnvelopes) {
  Fixture f;
  EXPECT_NE(std::string::npos, f.service.handle("not xml", kNow).body.find("ns1:xml.bad<"));
  EXPECT_NE(std::string::npos, f.service.handle(envelope("garbage"), kNow).body.find("ns1:cms.bad<"));
  std::string no_base64 = envelope("x");
  no_base64.replace(no_base64.find("<in0>") + 5, 4, "!!!!");
  EXPECT_NE(std::string::npos, f.service.handle(no_base64, kNow).body.find("ns1:cms.bad<"));
}

// A GET with ?wsdl is answered with WSAA's published WSDL, byte for byte;
// without it, with Axis' page about the service.
TEST(LoginService, DescribesItselfOnGet) {
  Fixture f;
  // The file is read in binary, so the comparison with describe(true) is byte for byte.
  std::ifstream in(AFIP_SIM_WSAA_WSDL, std::ios::binary);
  std::ostringstream published;
  published << in.rdbuf();
  ASSERT_FALSE(published.str().empty());
  const HttpAnswer wsdl = f.service.describe(true);
  EXPECT_EQ(200, wsdl.status);
  EXPECT_EQ("text/xml", wsdl.content_type);
  EXPECT_EQ(published.str(), wsdl.body);
  const HttpAnswer page = f.service.describe(false);
  EXPECT_EQ(200, page.status);
  EXPECT_NE(std::string::npos, page.body.find("Hi there, this is an AXIS service!"));
}

}  // namespace
}  // namespace afipsim
