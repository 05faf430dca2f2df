// SPDX-License-Identifier: Apache-2.0
#include "driver/check_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "driver/check_services.h"
#include "driver/check_test_support.h"
#include "driver/installation_settings.h"
#include "platform/fake/fake_platform.h"
#include "util/codepage.h"

namespace vezorad {
namespace {

using testing::Find;

using platform::FakePlatform;
using platform::HttpResponse;
using platform::ProcessResult;
using platform::RecordedProcess;
using platform::SendFailure;

const std::string kDummyAnswer =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<ns2:dummyResponse><dummyReturn><appserver>OK</appserver><authserver>OK</authserver>"
    "<dbserver>OK</dbserver></dummyReturn></ns2:dummyResponse></soap:Body></soap:Envelope>";

// A healthy installation on the fake platform: the settings file beside the
// program, a tool that opens the container, both services answering, the
// folders there.
struct Fixture {
  FakePlatform os;
  InstallationSettings install;
  Fixture() {
    os.files.files["/opt/vezorad/vezorad.ini"] = "CUIT=20000000001\nTIMEOUT=7\n";
    os.system.env["VEZORAD_CONNECT_TIMEOUT"] = "9";
    Reload();
    os.files.files["certif.pfx"] = "container";
    os.files.folders = {"in/", "out/"};
    os.system.process_handler = [](const RecordedProcess& p) {
      ProcessResult r;
      r.exit_status = 0;
      if (p.argv.at(1) == "version") {
        r.stdout_text = "OpenSSL 3.0.19 27 Jan 2026\n";
      } else {
        r.stdout_text = "Not Before: Dec 14 23:05:33 2025 GMT\nNot After : Dec 11 23:05:33 2027 GMT\n"
                        "Subject: C=AR, CN=x/serialNumber=CUIT 20000000001\n"
                        "-----BEGIN CERTIFICATE-----\n" + std::string(400, 'A') +
                        "\n-----END CERTIFICATE-----\n";
      }
      return r;
    };
    os.system.get_responses.push_back(HttpResponse{200, "<wsdl:definitions></wsdl:definitions>"});
    os.system.http_responses.push_back(HttpResponse{200, kDummyAnswer});
  }
  void Reload() { install = LoadInstallationSettings(os.system, os.files); }
  CheckList Run(const std::vector<std::string>& words = {",,certif.pfx,S,in,out,pw"}) {
    return RunChecks(os.services, install, words);
  }
};

TEST(CheckCommandTest, RequestIsTheFirstWordOnly) {
  struct Case {
    std::vector<std::string> words;
    bool is_check;
    bool json;
    std::vector<std::string> list;
  } cases[] = {
      {{"--check"}, true, false, {}},
      {{"--check", "--json"}, true, true, {}},
      {{"--check", ",,certif.pfx,S,in,out,pw,M"}, true, false, {",,certif.pfx,S,in,out,pw,M"}},
      {{"--check", "--json", ",,a", "b"}, true, true, {",,a", "b"}},
      {{"--check", "x", "--json"}, true, false, {"x", "--json"}},
      {{"--CHECK"}, false, false, {}},
      {{"-c"}, false, false, {}},
      {{"x", "--check"}, false, false, {}},
      {{}, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const auto request = CheckRequestOf(c.words);
    ASSERT_EQ(request.has_value(), c.is_check);
    if (!request) continue;
    EXPECT_EQ(request->json, c.json);
    EXPECT_EQ(request->words, c.list);
  }
}

// A healthy installation: every result OK, in the documented order, each
// setting with its origin, and nothing on the fake machine changed.
TEST(CheckCommandTest, HealthyInstallationIsAllOkAndTouchesNothing) {
  Fixture f;
  const auto files_before = f.os.files.files;
  const CheckList checks = f.Run();
  std::vector<std::string> not_ok;
  for (const CheckResult& c : checks) {
    if (c.level != CheckLevel::kOk) not_ok.push_back(c.name + ": " + c.value);
  }
  EXPECT_EQ(not_ok, std::vector<std::string>{});
  std::vector<std::string> names;
  for (const CheckResult& c : checks) {
    if (c.name.rfind("CONFIG ", 0) != 0) names.push_back(c.name);
  }
  const std::vector<std::string> expected = {
      "ARCHIVO DE CONFIGURACION", "PARAMETROS", "OPENSSL", "CERTIFICADO",
      "CERTIFICADO CONTRASE\xD1" "A", "CERTIFICADO CUIT", "CERTIFICADO VIGENCIA", "PAR .CRT/.KEY",
      "CA_FILE", "WSAA NOMBRE", "WSAA CONEXION", "WSAA TLS", "WSAA WSDL", "WSFECRED NOMBRE",
      "WSFECRED CONEXION", "WSFECRED TLS", "WSFECRED DUMMY", "TICKET", "CARPETA DE ENTRADA",
      "CARPETA DE SALIDA", "CONTRATO WSFECRED"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Find(checks, "ARCHIVO DE CONFIGURACION")->value, "/opt/vezorad/vezorad.ini");
  EXPECT_EQ(Find(checks, "CONFIG CUIT")->value, "20000000001 [ARCHIVO]");
  EXPECT_EQ(Find(checks, "CONFIG TIMEOUT")->value, "7 [ARCHIVO]");
  EXPECT_EQ(Find(checks, "CONFIG CONNECT_TIMEOUT")->value, "9 [VEZORAD_CONNECT_TIMEOUT]");
  EXPECT_EQ(Find(checks, "CONFIG WSFECRED_CONTRACT")->value, "v1 [POR DEFECTO]");
  EXPECT_EQ(Find(checks, "PARAMETROS")->value,
            "AMBIENTE HOMOLOGACION, CERTIFICADO certif.pfx, ENTRADA in/, SALIDA out/, "
            "CONTRASE\xD1" "A ********");
  // The services asked: WSAA's WSDL and WSFECRED's dummy, of testing.
  ASSERT_EQ(f.os.system.gets.size(), 1u);
  EXPECT_EQ(f.os.system.gets[0].url, "https://wsaahomo.afip.gov.ar/ws/services/LoginCms?wsdl");
  ASSERT_EQ(f.os.system.posts.size(), 1u);
  EXPECT_EQ(f.os.system.posts[0].url, "https://fwshomo.afip.gov.ar/wsfecred/FECredService");
  EXPECT_EQ(f.os.system.posts[0].headers.at(0).value,
            "http://ar.gob.afip.wsfecred/FECredService/dummy");
  // No file, lock or box.
  EXPECT_EQ(f.os.files.files, files_before);
  EXPECT_TRUE(f.os.system.locks_taken.empty());
  EXPECT_TRUE(f.os.system.folder_locks_taken.empty());
  EXPECT_TRUE(f.os.dialogs.boxes.empty());
  for (const CheckResult& c : checks) EXPECT_EQ(c.value.find("pw,"), std::string::npos);
}

// A send that fails names the step it failed at, for both clients' codes;
// the steps before it are OK and none after it is reported.
TEST(CheckCommandTest, FailedSendNamesItsStep) {
  struct Case {
    int code;
    std::string failed;
  } cases[] = {
      {6, "WSAA NOMBRE"},     {12007, "WSAA NOMBRE"},  {7, "WSAA CONEXION"},
      {12029, "WSAA CONEXION"}, {60, "WSAA TLS"},      {35, "WSAA TLS"},
      {12175, "WSAA TLS"},    {56, "WSAA WSDL"},       {12152, "WSAA WSDL"},
  };
  const std::vector<std::string> steps = {"WSAA NOMBRE", "WSAA CONEXION", "WSAA TLS", "WSAA WSDL"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Fixture f;
    f.os.system.get_failure = SendFailure(c.code, "failure text");
    const CheckList checks = f.Run();
    bool reached = false;
    for (const std::string& step : steps) {
      const CheckResult* result = Find(checks, step);
      if (reached) {
        EXPECT_EQ(result, nullptr) << step;
        continue;
      }
      ASSERT_NE(result, nullptr) << step;
      if (step == c.failed) {
        reached = true;
        EXPECT_EQ(result->level, CheckLevel::kError);
        EXPECT_NE(result->value.find("failure text (" + std::to_string(c.code) + ")"),
                  std::string::npos);
        EXPECT_FALSE(result->remedy.empty());
      } else {
        EXPECT_EQ(result->level, CheckLevel::kOk) << step;
      }
    }
    // WSFECRED is still asked.
    EXPECT_EQ(Find(checks, "WSFECRED DUMMY")->level, CheckLevel::kOk);
  }
}

// The results that depend on the machine's state, each with its level.
TEST(CheckCommandTest, LevelsOfSettingsFoldersTicketAndService) {
  struct Case {
    std::string what;
    std::function<void(Fixture&)> arrange;
    std::string name;
    CheckLevel level;
    std::string value_part;
  } cases[] = {
      {"CUIT missing", [](Fixture& f) { f.os.files.files["/opt/vezorad/vezorad.ini"] = ""; f.Reload(); },
       "CONFIG CUIT", CheckLevel::kError, "(VACIO) [POR DEFECTO]"},
      {"CUIT of ten digits", [](Fixture& f) { f.os.system.env["VEZORAD_CUIT"] = "2000000000"; f.Reload(); },
       "CONFIG CUIT", CheckLevel::kError, "2000000000 [VEZORAD_CUIT]"},
      {"settings unreadable",
       [](Fixture& f) {
         f.os.files.unreadable["/opt/vezorad/vezorad.ini"] = "Permission denied";
         f.Reload();
       },
       "ARCHIVO DE CONFIGURACION", CheckLevel::kError, "NO SE PUEDE LEER /opt/vezorad/vezorad.ini"},
      {"no settings file",
       [](Fixture& f) {
         f.os.files.files.erase("/opt/vezorad/vezorad.ini");
         f.Reload();
       },
       "ARCHIVO DE CONFIGURACION", CheckLevel::kOk, "NINGUNO (/etc/vezorad/vezorad.ini NO EXISTE)"},
      {"output folder missing", [](Fixture& f) { f.os.files.folders = {"in/"}; },
       "CARPETA DE SALIDA", CheckLevel::kError, "NO EXISTE out/"},
      {"output folder read-only", [](Fixture& f) { f.os.files.unwritable_folders["out"] = true; },
       "CARPETA DE SALIDA", CheckLevel::kError, "out/ SIN PERMISO DE ESCRITURA"},
      {"input folder read-only", [](Fixture& f) { f.os.files.unwritable_folders["in"] = true; },
       "CARPETA DE ENTRADA", CheckLevel::kError, "in/ SIN PERMISO DE ESCRITURA"},
      {"ticket valid",
       [](Fixture& f) {
         f.os.files.files["out/tamugfc_20000000001_test.tkt"] =
             "<expirationTime>2026-12-13T20:00:00.000-03:00</expirationTime>";
       },
       "TICKET", CheckLevel::kOk, "VALIDO HASTA 2026-12-13T20:00:00.000-03:00"},
      {"ticket expired",
       [](Fixture& f) {
         f.os.files.files["out/tamugfc_20000000001_test.tkt"] =
             "<expirationTime>2026-12-13T11:00:00.000-03:00</expirationTime>";
       },
       "TICKET", CheckLevel::kOk, "VENCIDO EL 2026-12-13T11:00:00.000-03:00"},
      {"ticket without expiry",
       [](Fixture& f) { f.os.files.files["out/tamugfc_20000000001_test.tkt"] = "garbage"; },
       "TICKET", CheckLevel::kWarning, "SIN VENCIMIENTO LEGIBLE"},
      {"unknown contract",
       [](Fixture& f) { f.os.system.env["VEZORAD_WSFECRED_CONTRACT"] = "v3"; f.Reload(); },
       "CONTRATO WSFECRED", CheckLevel::kError, "DESCONOCIDO: v3"},
      {"service down inside",
       [](Fixture& f) {
         f.os.system.http_responses.clear();
         f.os.system.http_responses.push_back(HttpResponse{
             200, "<dummyReturn><appserver>OK</appserver><authserver>OK</authserver>"
                  "<dbserver>DOWN</dbserver></dummyReturn>"});
       },
       "WSFECRED DUMMY", CheckLevel::kError, "dbserver DOWN"},
      {"no WSDL",
       [](Fixture& f) {
         f.os.system.get_responses.clear();
         f.os.system.get_responses.push_back(HttpResponse{404, "not found"});
       },
       "WSAA WSDL", CheckLevel::kError, "HTTP 404, SIN WSDL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.arrange(f);
    const auto files_before = f.os.files.files;
    const CheckList checks = f.Run();
    const CheckResult* result = Find(checks, c.name);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->level, c.level) << result->value;
    EXPECT_NE(result->value.find(c.value_part), std::string::npos) << result->value;
    EXPECT_EQ(result->remedy.empty(), c.level == CheckLevel::kOk) << result->remedy;
    EXPECT_EQ(f.os.files.files, files_before);
  }
}

// Position 1 chooses production; no list is the working folder and the
// defaults.
TEST(CheckCommandTest, ParameterListChoosesEnvironmentAndFolders) {
  Fixture f;
  f.Run({"1,,certif.pfx,S,in,out,pw,ZZ"});
  ASSERT_EQ(f.os.system.gets.size(), 1u);
  EXPECT_EQ(f.os.system.gets[0].url, "https://wsaa.afip.gov.ar/ws/services/LoginCms?wsdl");
  EXPECT_EQ(f.os.system.posts.at(0).url, "https://serviciosjava.afip.gob.ar/wsfecred/FECredService");

  Fixture none;
  const CheckList checks = none.Run({});
  EXPECT_EQ(Find(checks, "PARAMETROS")->value,
            "AMBIENTE HOMOLOGACION, CERTIFICADO certif.pfx, ENTRADA (CARPETA ACTUAL), SALIDA "
            "(CARPETA ACTUAL), CONTRASE\xD1" "A (VACIA)");
  EXPECT_EQ(Find(checks, "CARPETA DE SALIDA")->value, "(CARPETA ACTUAL) EXISTE Y ADMITE ESCRITURA");
  EXPECT_EQ(Find(checks, "CERTIFICADO CONTRASE\xD1" "A")->level, CheckLevel::kError);
}

TEST(CheckCommandTest, PrintersAndExitStatus) {
  const CheckList checks = {
      {"OPENSSL", CheckLevel::kOk, "openssl - OpenSSL 3", ""},
      {"CERTIFICADO VIGENCIA", CheckLevel::kWarning, "QUEDAN 3 DIAS", "PIDA\r\nUNO"},
      {"CARPETA DE SALIDA", CheckLevel::kError, "out/ SIN PERMISO", "D\xC9 PERMISO"},
  };
  EXPECT_EQ(CheckListText(checks),
            "OK    OPENSSL: openssl - OpenSSL 3\n"
            "AVISO CERTIFICADO VIGENCIA: QUEDAN 3 DIAS -> REMEDIO: PIDA  UNO\n"
            "ERROR CARPETA DE SALIDA: out/ SIN PERMISO -> REMEDIO: D\xC9 PERMISO\n");
  const nlohmann::json doc = nlohmann::json::parse(CheckListJson(checks, "vezorad 1.2"));
  EXPECT_EQ(doc["program"], "vezorad 1.2");
  EXPECT_EQ(doc["result"], "ERROR");
  ASSERT_EQ(doc["checks"].size(), 3u);
  EXPECT_EQ(doc["checks"][1]["level"], "AVISO");
  EXPECT_EQ(doc["checks"][1]["remedy"], "PIDA\r\nUNO");
  EXPECT_EQ(doc["checks"][2]["remedy"], "D\xC3\x89 PERMISO");
  EXPECT_EQ(WorstLevel({checks[0], checks[1]}), CheckLevel::kWarning);
  EXPECT_EQ(WorstLevel({}), CheckLevel::kOk);

  // The command: 0 with warnings only, 1 with an ERROR; the JSON form on
  // standard output parses.
  Fixture healthy;
  CheckRequest request;
  request.words = {",,certif.pfx,S,in,out,pw"};
  EXPECT_EQ(RunCheckCommand(healthy.os.services, healthy.install, request, "vezorad 1.2"), 0);
  EXPECT_NE(healthy.os.system.console.find("OK    CONTRATO WSFECRED: v1\n"), std::string::npos);
  Fixture broken;
  broken.os.files.unwritable_folders["out"] = true;
  request.json = true;
  EXPECT_EQ(RunCheckCommand(broken.os.services, broken.install, request, "vezorad 1.2"), 1);
  // The console holds the program's code page; the document goes out as UTF-8.
  const nlohmann::json printed = nlohmann::json::parse(Cp1252ToUtf8(broken.os.system.console));
  EXPECT_EQ(printed["result"], "ERROR");
}

}  // namespace
}  // namespace vezorad
