// SPDX-License-Identifier: Apache-2.0
// Test fixture for the transactions: a fake platform holding a valid, cached
// access ticket, run settings with separate input and output folders, and
// helpers to put answers in front of a query and read what it left.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "util/codepage.h"
#include "util/run_context.h"

namespace vezorad::testing {

inline constexpr char kCuit[] = "20111111112";
inline constexpr char kIn[] = "in/";
inline constexpr char kOut[] = "out/";
inline const std::string kToken = std::string(900, 'T') + "==";
inline const std::string kSign = std::string(300, 'S') + "=";
inline constexpr char kNs[] = "http://ar.gob.afip.wsfecred/FECredService/";

// The ticket file as the ticket cache keeps it: the processed WSAA answer,
// valid until a year after the fake clock's date, then 0x1A.
inline std::string TicketFile() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
      "<soapenv:Body>\r\n<loginCmsResponse>\r\n<loginCmsReturn>\r\n"
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<loginTicketResponse version=\"1.0\">\r\n<header>\r\n"
      "<source>CN=wsaahomo, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239</source>\r\n"
      "<destination>SERIALNUMBER=CUIT 20111111112, CN=vezorad</destination>\r\n"
      "<uniqueId>8992896136</uniqueId>\r\n"
      "<generationTime>2026-12-13T11:50:00.000-03:00</generationTime>\r\n"
      "<expirationTime>2027-12-13T11:50:00.000-03:00</expirationTime>\r\n"
      "</header>\r\n<credentials>\r\n<token>";
  text += kToken;
  text += "</token>\r\n<sign>";
  text += kSign;
  text +=
      "</sign>\r\n</credentials>\r\n</loginTicketResponse>\r\n"
      "</loginCmsReturn>\r\n</loginCmsResponse>\r\n</soapenv:Body>\r\n</soapenv:Envelope>";
  text.push_back('\x1A');
  return text;
}

// The common head and tail of a request, written out literally so that the
// envelope builder is checked against an independent text.
inline std::string Wrap(const std::string& request, const std::string& body,
                        const std::string& token = kToken, const std::string& sign = kSign) {
  return std::string(
             "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
             "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n"
             "   <soapenv:Header/>\r\n"
             "   <soapenv:Body>\r\n"
             "      <rem:") +
         request + ">\r\n" +
         "         <authRequest>\r\n"
         "            <token>" + token + "</token>\r\n"
         "            <sign>" + sign + "</sign>\r\n"
         "            <cuitRepresentada>20111111112</cuitRepresentada>\r\n"
         "         </authRequest>\r\n" +
         body + "      </rem:" + request + ">\r\n" +
         "   </soapenv:Body>\r\n"
         "</soapenv:Envelope>\r\n";
}

// A sample answer of the services, converted to 1252 as the HTTP client
// delivers it.
inline std::string Sample(const std::string& name) {
  std::ifstream in(std::string(VEZORAD_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << "missing sample " << name;
  return Utf8ToCp1252(text.str());
}

// A WSFECRED answer around `inner` (the body content), with the service's
// informational header.
inline std::string Answer(const std::string& inner) {
  return "<?xml version='1.0' encoding='UTF-8'?>"
         "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<S:Header><info xmlns=\"https://ar.gob.afip.wsfecred/FECredService/\">"
         "<ambiente>Testing - FI1</ambiente><fecha>2024-05-21T08:02:11</fecha>"
         "<id>v1.0.0</id></info></S:Header><S:Body>" +
         inner + "</S:Body></S:Envelope>";
}

class QueryTest : public ::testing::Test {
 protected:
  QueryTest() {
    settings.CCUITPROPIO = kCuit;
    settings.CTIPOSERVIDOR = "H";
    settings.LSILENCIOSO = false;
    settings.CPATHIN = kIn;
    settings.CPATHOUT = kOut;
    settings.CFILESALIDA = std::string(kOut) + "tamucae.csv";
    settings.CFILEERROR = std::string(kOut) + "tamuerro.txt";
    settings.install.CUIT = kCuit;
    fake.files.folders = {"in", "out", "in/", "out/"};
    fake.files.files[TicketPath()] = TicketFile();
  }

  static std::string TicketPath() { return std::string(kOut) + "tamugfc_20111111112_test.tkt"; }
  static std::string InPath(const std::string& name) { return std::string(kIn) + name; }
  static std::string OutPath(const std::string& name) { return std::string(kOut) + name; }
  static std::string RequestCopy() { return InPath("pedidogfc_20111111112.xml"); }
  static std::string ResponseCopy() { return InPath("respuestagfc_20111111112.xml"); }

  void Answers(std::vector<std::string> bodies) {
    for (std::string& body : bodies) fake.system.http_responses.push_back({200, std::move(body)});
  }
  std::string File(const std::string& path) const { return fake.files.Content(path); }
  std::string ErrorFile() const { return File(settings.CFILEERROR); }

  // Boxes as "kind|title|text" lines, for whole-list comparisons.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& box : fake.dialogs.boxes) {
      const char* kind = box.kind == platform::BoxKind::kPlain     ? "plain"
                         : box.kind == platform::BoxKind::kWarning ? "warning"
                         : box.kind == platform::BoxKind::kQuestion ? "question"
                                                                    : "stop";
      out.push_back(std::string(kind) + "|" + box.title + "|" + box.text);
    }
    return out;
  }
  std::vector<std::string> PostedBodies() const {
    std::vector<std::string> out;
    for (const auto& post : fake.system.posts) out.push_back(post.body);
    return out;
  }

  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};
};

}  // namespace vezorad::testing
