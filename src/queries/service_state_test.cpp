// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;

const char kFile[] = "tamugfc_estado.csv";
const char kDummyRequest[] =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n"
    "   <soapenv:Header/>\r\n"
    "   <soapenv:Body>\r\n"
    "   </soapenv:Body>\r\n"
    "</soapenv:Envelope>\r\n";
const char kWsdl[] =
    "<?xml version='1.0' encoding='UTF-8'?><wsdl:definitions xmlns:wsdl=\"http://schemas."
    "xmlsoap.org/wsdl/\" name=\"LoginCMSService\"><wsdl:types/></wsdl:definitions>\n";

std::string Dummy(const std::string& app, const std::string& auth, const std::string& db) {
  return Answer("<ns2:dummyResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
                "<dummyReturn><appserver>" + app + "</appserver><authserver>" + auth +
                "</authserver><dbserver>" + db + "</dbserver></dummyReturn></ns2:dummyResponse>");
}

class ServiceStateTest : public QueryTest {
 protected:
  void Run(const std::string& environment = "H") {
    CONSULTARESTADO(run, testing::kCuit, environment, false, {});
  }
};

TEST_F(ServiceStateTest, AsksBothServicesWithoutTicketOrCertificate) {
  struct Case {
    const char* environment;
    const char* post_url;
    const char* get_url;
  } cases[] = {
      {"H", "https://fwshomo.afip.gov.ar/wsfecred/FECredService",
       "https://wsaahomo.afip.gov.ar/ws/services/LoginCms?wsdl"},
      {"P", "https://serviciosjava.afip.gob.ar/wsfecred/FECredService",
       "https://wsaa.afip.gov.ar/ws/services/LoginCms?wsdl"},
  };
  fake.files.files.erase(TicketPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    fake.system.posts.clear();
    fake.system.gets.clear();
    fake.dialogs.boxes.clear();
    Answers({Dummy("OK", "OK", "OK")});
    fake.system.get_responses.push_back({200, kWsdl});
    Run(c.environment);
    ASSERT_EQ(fake.system.posts.size(), 1u);
    EXPECT_EQ(fake.system.posts[0].url, c.post_url);
    EXPECT_EQ(fake.system.posts[0].body, kDummyRequest);
    std::string action;
    for (const auto& header : fake.system.posts[0].headers) {
      if (header.name == "SOAPAction") action = header.value;
    }
    EXPECT_EQ(action, std::string(testing::kNs) + "dummy");
    ASSERT_EQ(fake.system.gets.size(), 1u);
    EXPECT_EQ(fake.system.gets[0].url, c.get_url);
    EXPECT_TRUE(fake.system.processes.empty());  // no signing, no ticket request
    EXPECT_EQ(File(OutPath(kFile)), "WSFECRED,OK,OK,OK\r\nWSAA,OK,OK,OK\r\n");
    EXPECT_EQ(ErrorFile(), "<absent>");
    EXPECT_EQ(File(RequestCopy()), kDummyRequest);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "plain|VEZORAD 1.2|ESTADO DE LOS SERVICIOS\r\n\r\n"
                           "WSFECRED: appserver OK, authserver OK, dbserver OK\r\n"
                           "WSAA: appserver OK, authserver OK, dbserver OK"});
  }
}

TEST_F(ServiceStateTest, EveryServiceNotOkEverywhereGetsItsLine) {
  struct Case {
    const char* label;
    std::optional<std::string> dummy;  // nothing: the send fails
    std::optional<platform::HttpResponse> wsdl;  // nothing: the send fails
    std::string lines;
    std::string errors;
  } cases[] = {
      {"database down", Dummy("OK", "OK", "ERROR"), platform::HttpResponse{200, kWsdl},
       "WSFECRED,OK,OK,ERROR\r\nWSAA,OK,OK,OK\r\n",
       "SERVICIO WSFECRED NO DISPONIBLE - appserver OK, authserver OK, dbserver ERROR\r\n"},
      {"blanks around OK are no fault", Dummy(" OK ", "OK", "OK"),
       platform::HttpResponse{200, kWsdl}, "WSFECRED,OK,OK,OK\r\nWSAA,OK,OK,OK\r\n",
       "<absent>"},
      {"WSFECRED unreachable, WSAA still asked", std::nullopt, platform::HttpResponse{200, kWsdl},
       "WSFECRED,,,\r\nWSAA,OK,OK,OK\r\n",
       "SERVICIO WSFECRED NO DISPONIBLE - Couldn't connect to server (7) - fwshomo.afip.gov.ar\r\n"},
      {"fault instead of the state", Answer("<S:Fault><faultcode>S:Server</faultcode>"
                                            "<faultstring>x</faultstring></S:Fault>"),
       platform::HttpResponse{200, kWsdl}, "WSFECRED,,,\r\nWSAA,OK,OK,OK\r\n",
       "SERVICIO WSFECRED NO DISPONIBLE - RESPUESTA SIN ESTADO\r\n"},
      {"cut state", Dummy("OK", "OK", "OK").substr(0, 300), platform::HttpResponse{200, kWsdl},
       "WSFECRED,,,\r\nWSAA,OK,OK,OK\r\n",
       "SERVICIO WSFECRED NO DISPONIBLE - RESPUESTA SIN ESTADO\r\n"},
      {"WSAA answers 503", Dummy("OK", "OK", "OK"), platform::HttpResponse{503, "busy"},
       "WSFECRED,OK,OK,OK\r\nWSAA,,,\r\n", "SERVICIO WSAA NO DISPONIBLE - HTTP 503\r\n"},
      {"WSAA answers something else", Dummy("OK", "OK", "OK"),
       platform::HttpResponse{200, "<html><body>maintenance</body></html>"},
       "WSFECRED,OK,OK,OK\r\nWSAA,,,\r\n", "SERVICIO WSAA NO DISPONIBLE - RESPUESTA SIN WSDL\r\n"},
      {"WSAA's WSDL cut short", Dummy("OK", "OK", "OK"),
       platform::HttpResponse{200, std::string(kWsdl).substr(0, 90)},
       "WSFECRED,OK,OK,OK\r\nWSAA,,,\r\n", "SERVICIO WSAA NO DISPONIBLE - RESPUESTA SIN WSDL\r\n"},
      {"both unreachable", std::nullopt, std::nullopt, "WSFECRED,,,\r\nWSAA,,,\r\n",
       "SERVICIO WSFECRED NO DISPONIBLE - Couldn't connect to server (7) - fwshomo.afip.gov.ar\r\n"
       "SERVICIO WSAA NO DISPONIBLE - Couldn't connect to server (7) - wsaahomo.afip.gov.ar\r\n"},
  };
  settings.LSILENCIOSO = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.files[OutPath(kFile)] = "earlier\r\n";
    fake.system.send_failure.reset();
    fake.system.get_failure.reset();
    fake.system.http_responses.clear();
    fake.system.get_responses.clear();
    if (c.dummy) {
      Answers({*c.dummy});
    } else {
      fake.system.send_failure = platform::SendFailure(7, "Couldn't connect to server (7)");
    }
    if (c.wsdl) {
      fake.system.get_responses.push_back(*c.wsdl);
    } else {
      fake.system.get_failure = platform::SendFailure(7, "Couldn't connect to server (7)");
    }
    Run();
    EXPECT_EQ(File(OutPath(kFile)), c.lines);
    EXPECT_EQ(ErrorFile(), c.errors);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ServiceStateTest, BoxNamesTheFailure) {
  Answers({Dummy("OK", "OK", "ERROR")});
  fake.system.get_responses.push_back({500, ""});
  Run();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "plain|VEZORAD 1.2|ESTADO DE LOS SERVICIOS\r\n\r\n"
                         "WSFECRED: appserver OK, authserver OK, dbserver ERROR\r\n"
                         "WSAA: HTTP 500"});
}

}  // namespace
}  // namespace vezorad
