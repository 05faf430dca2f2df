// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the authentication tests: a fake platform with run
// settings, a scripted stand-in for the openssl tool, and WSAA answers.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "util/run_context.h"

namespace vezorad::testing {

inline constexpr char kCuit[] = "20111111112";
inline constexpr char kPassword[] = "p4ss w0rd$";
inline const std::string kToken = "PD94bWwg" + std::string(700, 'T') + "Cg==";
inline const std::string kSign = "jYoWAzni" + std::string(160, 'S') + "QU=";

// A PEM block whose markers stand `distance` characters apart.
inline std::string PemBlock(const std::string& label, std::size_t distance) {
  const std::string begin = "-----BEGIN " + label + "-----";
  std::string body;
  for (std::size_t i = 0; i + begin.size() < distance; ++i) body += (i % 65 == 0) ? '\n' : 'M';
  return begin + body + "-----END " + label + "-----";
}

inline const std::string kCertBlock = PemBlock("CERTIFICATE", 900);
inline const std::string kKeyBlock = PemBlock("ENCRYPTED PRIVATE KEY", 1700);
inline constexpr char kSubject[] =
    "subject=/C=AR/O=EMPRESA SA/CN=facturacion/serialNumber=CUIT 20111111112";

// What `openssl pkcs12` writes: bag attributes, key, subject and certificate.
inline std::string PemOutput(const std::string& cert = kCertBlock,
                             const std::string& key = kKeyBlock,
                             const std::string& subject = kSubject) {
  return "Bag Attributes\n    localKeyID: 01 02 03\nKey Attributes: <No Attributes>\n" + key +
         "\nBag Attributes\n    localKeyID: 01 02 03\n" + subject +
         "\nissuer=/C=AR/O=AFIP/CN=Computadores Test\n" + cert + "\n";
}

// The ticket document WSAA issues, as the exchange leaves it: entities
// replaced and a CR LF between every "><".
inline std::string TicketText(const std::string& expiration,
                              const std::string& token_element = "<token>" + kToken + "</token>",
                              const std::string& sign_element = "<sign>" + kSign + "</sign>") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
         "<soapenv:Body>\r\n<loginCmsResponse xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\">"
         "\r\n<loginCmsReturn>"
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<loginTicketResponse version=\"1.0\">\n    <header>\n"
         "        <source>CN=wsaahomo, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239</source>\n"
         "        <destination>SERIALNUMBER=CUIT 20111111112, CN=vezorad</destination>\n"
         "        <uniqueId>3129846721</uniqueId>\n"
         "        <generationTime>2026-12-13T11:50:00.000-03:00</generationTime>\n"
         "        <expirationTime>" + expiration + "</expirationTime>\n"
         "    </header>\n    <credentials>\n        " + token_element + "\n        " +
         sign_element + "\n    </credentials>\n</loginTicketResponse>\n"
         "</loginCmsReturn>\r\n</loginCmsResponse>\r\n</soapenv:Body>\r\n</soapenv:Envelope>";
}

// The same answer as WSAA sends it over the wire (the ticket escaped).
inline std::string WsaaAnswer(const std::string& expiration) {
  std::string ticket =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<loginTicketResponse version=\"1.0\">\n    <header>\n"
      "        <expirationTime>" + expiration + "</expirationTime>\n"
      "    </header>\n    <credentials>\n        <token>" + kToken + "</token>\n"
      "        <sign>" + kSign + "</sign>\n    </credentials>\n</loginTicketResponse>\n";
  std::string escaped;
  for (char c : ticket) {
    if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else if (c == '"') escaped += "&quot;";
    else escaped += c;
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
         "<loginCmsResponse xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\">"
         "<loginCmsReturn>" + escaped + "</loginCmsReturn></loginCmsResponse></soapenv:Body>"
         "</soapenv:Envelope>";
}

inline std::string WsaaFault(const std::string& text) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
         "<soapenv:Fault><faultcode xmlns:ns1=\"http://xml.apache.org/axis/\">"
         "ns1:coe.alreadyAuthenticated</faultcode><faultstring>" + text +
         "</faultstring><detail><ns2:hostname xmlns:ns2=\"http://xml.apache.org/axis/\">"
         "wsaaext0.homo.afip.gov.ar</ns2:hostname></detail></soapenv:Fault></soapenv:Body>"
         "</soapenv:Envelope>";
}

// Fake platform, settings and a scripted openssl: `pkcs12` writes `pem` to
// "tempcrt.pem" (unless it fails), `smime` writes `signed_bytes` to
// "firmado.tmp" and keeps a copy of the request document it was given.
class AuthTest : public ::testing::Test {
 protected:
  AuthTest() {
    settings.CCERTIFICADOPASSWORD = kPassword;
    settings.CPATHIN = "in/";
    settings.CPATHOUT = "out/";
    settings.CFILEERROR = "out/tamuerro.txt";
    settings.CCUITPROPIO = kCuit;
    settings.install.WSAA_HOST_TEST = "127.0.0.1:8443";
    settings.install.WSFECRED_HOST_TEST = "127.0.0.1:8443";
    fake.system.process_handler = [this](const platform::RecordedProcess& p) {
      return Openssl(p);
    };
  }

  // The connection values of the testing environment, as CONEXIONWS sets
  // them, and the certificate and key already extracted, so that a ticket
  // request goes straight to signing.
  void PrepareTicketRequest() {
    settings.CWSAAURL = "https://127.0.0.1:8443/ws/services/LoginCms";
    settings.CDESTINATIONDN = "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239";
    settings.CSERVICIOWEB = "wsfecred";
    settings.CIDUNICO = "8992896136";
    fake.files.files["in/20111111112_test.crt"] = kCertBlock + "\r\n";
    fake.files.files["in/20111111112_test.key"] = kKeyBlock + "\r\n";
  }

  platform::ProcessResult Openssl(const platform::RecordedProcess& p) {
    if (p.argv.size() > 1 && p.argv[1] == "pkcs12") {
      const bool legacy = std::find(p.argv.begin(), p.argv.end(), "-legacy") != p.argv.end();
      platform::ProcessResult r = legacy ? pkcs12_legacy_result : pkcs12_result;
      if (r.exit_status == 0) fake.files.files["tempcrt.pem"] = pem;
      return r;
    }
    if (p.argv.size() > 1 && p.argv[1] == "smime") {
      request_documents.push_back(fake.files.Content("pedido_ticket.xml"));
      if (smime_result.exit_status == 0) fake.files.files["firmado.tmp"] = signed_bytes;
      return smime_result;
    }
    return {127, "unexpected program\n"};
  }

  // Every argument and environment value the tool ever received.
  std::string AllProcessText() const {
    std::string all;
    for (const auto& p : fake.system.processes) {
      for (const auto& a : p.argv) all += a + "\n";
    }
    return all;
  }

  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};

  std::string pem = PemOutput();
  platform::ProcessResult pkcs12_result{0, ""};
  platform::ProcessResult pkcs12_legacy_result{0, ""};
  platform::ProcessResult smime_result{0, ""};
  std::string signed_bytes = std::string("0\x82\x05\x1A\x00\xFF", 6) + "signed data\x1A";
  std::vector<std::string> request_documents;
};

}  // namespace vezorad::testing
