// SPDX-License-Identifier: Apache-2.0
#include "driver/check_certificate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/check_test_support.h"
#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

using testing::Find;

using platform::FakePlatform;
using platform::ProcessResult;
using platform::RecordedProcess;

constexpr const char* kPassword = "s3cret-pw";

// A certificate block long enough to be taken for one (its boundaries more
// than 300 characters apart).
std::string CertificateBlock(char fill) {
  std::string body;
  for (int line = 0; line < 6; ++line) body += std::string(64, fill) + "\n";
  return "-----BEGIN CERTIFICATE-----\n" + body + "-----END CERTIFICATE-----\n";
}

std::string PublicKeyBlock(char fill) {
  std::string body;
  for (int line = 0; line < 6; ++line) body += std::string(64, fill) + "\n";
  return "-----BEGIN PUBLIC KEY-----\n" + body + "-----END PUBLIC KEY-----\n";
}

// What the tool prints of a container, as it prints it.
std::string ToolText(const std::string& subject, const std::string& before,
                     const std::string& after, char fill = 'A') {
  return "0: Certificate\nCertificate:\n    Data:\n        Validity\n            Not Before: " +
         before + "\n            Not After : " + after + "\n        Subject: " + subject +
         "\n        Subject Public Key Info:\n" + CertificateBlock(fill) + "Total found: 1\n";
}

// A tool and a container: the tool answers "version", opens the container
// with kPassword only, and reads a derived pair's keys.
struct Installation {
  bool tool_found = true;
  std::string subject = "C=AR, O=EMPRESA SA, CN=facturacion/serialNumber=CUIT 20000000001";
  std::string not_before = "Dec 14 23:05:33 2025 GMT";
  std::string not_after = "Dec 11 23:05:33 2027 GMT";
  char key_of_crt = 'K';
  char key_of_key = 'K';
};

struct Fixture {
  FakePlatform os;
  RunSettings settings;
  explicit Fixture(const Installation& inst) {
    settings.install.CUIT = "20000000001";
    settings.CCERTIFICADO = "certif.pfx";
    settings.CCERTIFICADOPASSWORD = kPassword;
    settings.CPATHIN = "in/";
    os.files.files["certif.pfx"] = "container bytes";
    os.system.process_handler = [inst](const RecordedProcess& p) {
      ProcessResult r;
      if (!inst.tool_found) return r;  // -1: not started
      r.exit_status = 0;
      const std::string& verb = p.argv.at(1);
      if (verb == "version") {
        r.stdout_text = "OpenSSL 3.0.19 27 Jan 2026\n";
      } else if (verb == "storeutl") {
        const bool opens = !p.extra_env.empty() && p.extra_env[0].second == kPassword;
        if (!opens) {
          r.exit_status = 1;
          r.stderr_text = "error:16000071:STORE routines:try_pkcs12:error verifying pkcs12 mac:"
                          "maybe wrong password\n";
        } else {
          r.stdout_text = ToolText(inst.subject, inst.not_before, inst.not_after);
        }
      } else if (verb == "x509") {
        r.stdout_text = PublicKeyBlock(inst.key_of_crt);
      } else if (verb == "pkey") {
        r.stdout_text = PublicKeyBlock(inst.key_of_key);
      }
      return r;
    };
  }
  CheckList Run() {
    CheckList checks;
    CheckCertificate(os.services, settings, checks);
    return checks;
  }
};

TEST(CheckCertificateTest, ToolDatesAreReadAsUtcSeconds) {
  struct Case {
    std::string text;
    std::int64_t seconds;
  } good[] = {
      {"Jan  1 00:00:00 1970 GMT", 0},
      {"Dec 14 23:05:33 2026 GMT", 1797289533},
      {"Feb 29 12:00:00 2024 GMT", 1709208000},
      {" Mar  9 01:02:03 2031 GMT ", 1930784523},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(ToolDateSeconds(c.text).has_value());
    EXPECT_EQ(*ToolDateSeconds(c.text), c.seconds);
  }
  const std::string near_misses[] = {
      "", "Dez 14 23:05:33 2026 GMT", "Dec 14 23:05:33 2026 UTC", "Dec 14 23:05 2026 GMT",
      "Dec 32 23:05:33 2026 GMT", "Dec 14 24:05:33 2026 GMT", "Dec 14 23:05:33 20x6 GMT",
      "2026-12-14 23:05:33 GMT"};
  for (const std::string& text : near_misses) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ToolDateSeconds(text).has_value());
  }
}

TEST(CheckCertificateTest, FactsNameTheCuitOnlyWhenElevenDigitsFollow) {
  struct Case {
    std::string subject;
    std::string cuit;
  } cases[] = {
      {"C=AR, O=X, CN=y/serialNumber=CUIT 20000000001", "20000000001"},
      {"C = AR, serialNumber = CUIT 30712345678, CN = x", "30712345678"},
      {"C=AR, CN=sin cuit", ""},
      {"serialNumber=CUIT 2000000000", ""},
      {"serialNumber=CUIT 200000000012", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    const auto facts =
        ReadCertificateFacts(ToolText(c.subject, "Jan  1 00:00:00 2026 GMT", "Jan  1 00:00:00 2027 GMT"));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->cuit, c.cuit);
    std::string block = CertificateBlock('A');
    block.pop_back();  // the block ends at its end boundary
    EXPECT_EQ(facts->pem, block);
  }
  EXPECT_FALSE(ReadCertificateFacts("Subject: x\nNot Before: Jan  1 00:00:00 2026 GMT\n").has_value());
}

// Each installation's certificate results, by name and level; the clock of
// the fake platform stands at 2026-12-13 15:00 UTC.
TEST(CheckCertificateTest, LevelsOfEachFault) {
  struct Case {
    std::string what;
    Installation inst;
    std::string password;
    bool container_present;
    std::string name;    // the result that tells
    CheckLevel level;
    std::string value_part;
  } cases[] = {
      {"healthy", {}, kPassword, true, "CERTIFICADO VIGENCIA", CheckLevel::kOk, "QUEDAN 363 DIAS"},
      {"29 days left",
       {true, Installation{}.subject, "Dec 14 23:05:33 2025 GMT", "Jan 11 15:00:01 2027 GMT"},
       kPassword, true, "CERTIFICADO VIGENCIA", CheckLevel::kWarning, "QUEDAN 29 DIAS"},
      {"30 days left",
       {true, Installation{}.subject, "Dec 14 23:05:33 2025 GMT", "Jan 12 15:00:01 2027 GMT"},
       kPassword, true, "CERTIFICADO VIGENCIA", CheckLevel::kOk, "QUEDAN 30 DIAS"},
      {"expired",
       {true, Installation{}.subject, "Dec 14 23:05:33 2024 GMT", "Dec 10 15:00:00 2026 GMT"},
       kPassword, true, "CERTIFICADO VIGENCIA", CheckLevel::kError, "VENCIDO HACE 3 DIAS"},
      {"not yet valid",
       {true, Installation{}.subject, "Dec 14 23:05:33 2026 GMT", "Dec 11 23:05:33 2036 GMT"},
       kPassword, true, "CERTIFICADO VIGENCIA", CheckLevel::kError, "TODAVIA NO VALIDO"},
      {"another CUIT's",
       {true, "C=AR, CN=x/serialNumber=CUIT 20999999990", "Dec 14 23:05:33 2025 GMT",
        "Dec 11 23:05:33 2027 GMT"},
       kPassword, true, "CERTIFICADO CUIT", CheckLevel::kError, "20999999990 (CUIT=20000000001)"},
      {"wrong password", {}, "wrong", true, "CERTIFICADO CONTRASE\xD1" "A", CheckLevel::kError,
       "NO ABRE certif.pfx"},
      {"no password", {}, "", true, "CERTIFICADO CONTRASE\xD1" "A", CheckLevel::kError, "FALTA"},
      {"no container", {}, kPassword, false, "CERTIFICADO", CheckLevel::kError,
       "NO EXISTE certif.pfx"},
      {"no openssl", {false}, kPassword, true, "OPENSSL", CheckLevel::kError,
       "NO SE ENCUENTRA openssl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.inst);
    f.settings.CCERTIFICADOPASSWORD = c.password;
    if (!c.container_present) f.os.files.files.erase("certif.pfx");
    const CheckList checks = f.Run();
    const CheckResult* result = Find(checks, c.name);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->level, c.level) << result->value;
    EXPECT_NE(result->value.find(c.value_part), std::string::npos) << result->value;
    EXPECT_EQ(result->remedy.empty(), c.level == CheckLevel::kOk) << result->remedy;
    // The password reaches the tool only through its environment, and no
    // result shows it.
    for (const RecordedProcess& p : f.os.system.processes) {
      for (const std::string& arg : p.argv) EXPECT_EQ(arg.find(kPassword), std::string::npos);
    }
    for (const CheckResult& r : checks) {
      EXPECT_EQ(r.value.find(kPassword), std::string::npos);
      EXPECT_EQ(r.remedy.find(kPassword), std::string::npos);
    }
    // Nothing but the container was there, and nothing else is now.
    EXPECT_EQ(f.os.files.files.size(), c.container_present ? 1u : 0u);
  }
}

// The derived pair: absent is fine (the next transaction extracts it); a
// certificate other than the container's or a key of another certificate is
// an ERROR that names the files to remove; a cut file a warning.
TEST(CheckCertificateTest, DerivedPairAgainstTheContainer) {
  const std::string crt = "in/20000000001_test.crt";
  const std::string key = "in/20000000001_test.key";
  const std::string key_text = "-----BEGIN ENCRYPTED PRIVATE KEY-----\n" +
                               std::string(400, 'k') + "\n-----END ENCRYPTED PRIVATE KEY-----\n";
  struct Case {
    std::string what;
    std::optional<std::string> crt_text;
    std::optional<std::string> key_text;
    char key_of_key;
    CheckLevel level;
    std::string value_part;
    bool container_newer = false;
  } cases[] = {
      {"absent", std::nullopt, std::nullopt, 'K', CheckLevel::kOk, "AUSENTE"},
      {"matching", CertificateBlock('A'), key_text, 'K', CheckLevel::kOk, "COMPLETO"},
      {"another certificate", CertificateBlock('B'), key_text, 'K', CheckLevel::kError,
       "NO ES EL CERTIFICADO DE certif.pfx"},
      {"a renewed container", CertificateBlock('B'), key_text, 'K', CheckLevel::kWarning,
       "ES DE UN CERTIFICADO ANTERIOR A certif.pfx", true},
      {"another key", CertificateBlock('A'), key_text, 'Z', CheckLevel::kError,
       "NO ES LA CLAVE DE"},
      {"cut key", CertificateBlock('A'), key_text.substr(0, 100), 'K', CheckLevel::kWarning,
       "INCOMPLETO"},
      {"key alone", std::nullopt, key_text, 'K', CheckLevel::kWarning, "INCOMPLETO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    inst.key_of_key = c.key_of_key;
    Fixture f(inst);
    if (c.crt_text) f.os.files.files[crt] = *c.crt_text;
    if (c.key_text) f.os.files.files[key] = *c.key_text;
    f.os.files.modified["certif.pfx"] = c.container_newer ? 20 : 10;
    if (c.crt_text) f.os.files.modified[crt] = 10;
    if (c.key_text) f.os.files.modified[key] = 10;
    const auto before = f.os.files.files;
    const auto stamps_before = f.os.files.modified;
    const CheckList checks = f.Run();
    EXPECT_EQ(f.os.files.modified, stamps_before);
    const CheckResult* result = Find(checks, "PAR .CRT/.KEY");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->level, c.level) << result->value;
    EXPECT_NE(result->value.find(c.value_part), std::string::npos) << result->value;
    if (c.level == CheckLevel::kError) {
      EXPECT_NE(result->remedy.find("BORRE " + crt + " Y " + key), std::string::npos);
    }
    EXPECT_EQ(f.os.files.files, before);
  }
}

TEST(CheckCertificateTest, CaFile) {
  struct Case {
    std::string setting;
    std::optional<std::string> content;
    CheckLevel level;
    std::string value;
  } cases[] = {
      {"", std::nullopt, CheckLevel::kOk, "ALMACEN DEL SISTEMA"},
      {"ca.pem", CertificateBlock('C'), CheckLevel::kOk, "ca.pem"},
      {"ca.pem", std::string("not a certificate"), CheckLevel::kError,
       "ca.pem NO CONTIENE CERTIFICADOS PEM"},
      {"ca.pem", std::nullopt, CheckLevel::kError, "NO SE PUEDE LEER ca.pem - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + (c.content ? *c.content : "<absent>"));
    FakePlatform os;
    RunSettings settings;
    settings.install.CA_FILE = c.setting;
    if (c.content) os.files.files["ca.pem"] = *c.content;
    CheckList checks;
    CheckCaFile(os.services, settings, checks);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].level, c.level);
    EXPECT_EQ(checks[0].value.rfind(c.value, 0), 0u) << checks[0].value;
  }
}

}  // namespace
}  // namespace vezorad
