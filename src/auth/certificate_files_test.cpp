// SPDX-License-Identifier: Apache-2.0
#include "auth/certificate_files.h"

#include <map>

#include "auth/auth_test_support.h"

namespace vezorad::testing {
namespace {

using platform::BoxKind;

class CertificateFilesTest : public AuthTest {};

const std::vector<std::string> kExpectedArgv = {
    "openssl", "pkcs12",    "-in",   "certif.pfx", "-out", "tempcrt.pem", "-password",
    "env:VEZORAD_CERT_PASSWORD", "-passout", "env:VEZORAD_CERT_PASSWORD"};

TEST_F(CertificateFilesTest, WritesCertificateAndKeyAndRemovesTheTemporaryFile) {
  ASSERT_TRUE(CREARFILESCERT(run, kCuit));

  ASSERT_EQ(fake.system.processes.size(), 1u);
  EXPECT_EQ(fake.system.processes[0].argv, kExpectedArgv);
  const std::vector<std::pair<std::string, std::string>> env = {
      {"VEZORAD_CERT_PASSWORD", kPassword}};
  EXPECT_EQ(fake.system.processes[0].extra_env, env);

  EXPECT_EQ(fake.files.Content("in/20111111112_test.crt"), kCertBlock + "\r\n");
  EXPECT_EQ(fake.files.Content("in/20111111112_test.key"), kKeyBlock + "\r\n");
  EXPECT_TRUE(fake.files.owner_only["in/20111111112_test.key"]);
  EXPECT_EQ(fake.files.Content("tempcrt.pem"), "<absent>");
  EXPECT_EQ(fake.files.Content("in/20111111112_test.source"), "<absent>");
  EXPECT_EQ(fake.files.Content("comando2.bat"), "<absent>");
  EXPECT_EQ(settings.CSOURCE, "C=ar, O=EMPRESA SA, SERIALNUMBER=CUIT 20111111112, CN=facturacion");
  EXPECT_TRUE(fake.dialogs.boxes.empty());
}

TEST_F(CertificateFilesTest, TemporaryFileIsOwnerOnlyBeforeTheToolWritesIt) {
  bool owner_only_at_run = false;
  fake.system.process_handler = [&](const platform::RecordedProcess& p) {
    owner_only_at_run = fake.files.owner_only["tempcrt.pem"] && fake.files.Exists("tempcrt.pem");
    return Openssl(p);
  };
  ASSERT_TRUE(CREARFILESCERT(run, kCuit));
  EXPECT_TRUE(owner_only_at_run);
}

TEST_F(CertificateFilesTest, ProductionSuffixAndContainerPathAsGiven) {
  settings.CTIPOSERVIDOR = "P";
  settings.CCERTIFICADO = "/home/contador/certs/firma empresa.pfx";
  ASSERT_TRUE(CREARFILESCERT(run, kCuit));
  EXPECT_EQ(fake.system.processes[0].argv[3], "/home/contador/certs/firma empresa.pfx");
  EXPECT_EQ(fake.files.Content("in/20111111112_prod.crt"), kCertBlock + "\r\n");
  EXPECT_EQ(fake.files.Content("in/20111111112_prod.key"), kKeyBlock + "\r\n");
}

TEST_F(CertificateFilesTest, DebugModeLogsTheCommandAndTheSubjectNameNeverThePassword) {
  settings.LDEBUG = true;
  ASSERT_TRUE(CREARFILESCERT(run, kCuit));
  ASSERT_TRUE(CREARFILESCERT(run, kCuit));
  const std::string line =
      "openssl pkcs12 -in certif.pfx -out tempcrt.pem -password env:VEZORAD_CERT_PASSWORD "
      "-passout env:VEZORAD_CERT_PASSWORD\r\n";
  EXPECT_EQ(fake.files.Content("comando2.bat"), line + line);
  EXPECT_EQ(fake.files.Content("in/20111111112_test.source"),
            "C=ar, O=EMPRESA SA, SERIALNUMBER=CUIT 20111111112, CN=facturacion\r\n");
  EXPECT_EQ(AllProcessText().find(kPassword), std::string::npos);
  for (const auto& [path, content] : fake.files.files) {
    SCOPED_TRACE(path);
    EXPECT_EQ(content.find(kPassword), std::string::npos);
  }
}

// Without a password nothing is run and the pair in hand stays as it is; a
// derived file that is there but not whole is named, since only the
// password can derive it again.
TEST_F(CertificateFilesTest, EmptyPasswordIsRefusedAndKeepsThePair) {
  const std::string box =
      "ERROR AL CREAR tempcrt.pem\r\nFALTA ESPECIFICAR CONTRASE\xD1"
      "A DEL CERTIFICADO\r\nEN LINEA DE COMANDOS DE LA INTERFASE";
  const std::string cause = "FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO";
  struct Case {
    std::string name;
    std::map<std::string, std::string> pair;
    std::string more;  // what the box and the cause add
  } cases[] = {
      {"no pair", {}, ""},
      {"cut key",
       {{"in/20111111112_test.crt", kCertBlock + "\r\n"},
        {"in/20111111112_test.key", kKeyBlock.substr(0, 900)}},
       "ARCHIVO INCOMPLETO: in/20111111112_test.key"},
      {"damaged certificate",
       {{"in/20111111112_test.crt", "old"}, {"in/20111111112_test.key", kKeyBlock + "\r\n"}},
       "ARCHIVO INCOMPLETO: in/20111111112_test.crt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.CCERTIFICADOPASSWORD = "";
    fake.files.files = c.pair;
    fake.files.files["tempcrt.pem"] = "old";
    fake.dialogs.boxes.clear();
    std::string why;
    EXPECT_FALSE(CREARFILESCERT(run, kCuit, &why));
    EXPECT_TRUE(fake.system.processes.empty());
    fake.files.files.erase("tempcrt.pem");
    EXPECT_EQ(fake.files.files, c.pair);
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
    EXPECT_EQ(fake.dialogs.boxes[0].text, c.more.empty() ? box : box + "\r\n" + c.more);
    EXPECT_EQ(why, c.more.empty() ? cause : cause + " - " + c.more);
  }
}

// A container that is not a regular file (a FIFO nobody writes) would hold
// the tool for ever: refused before the tool runs, the pair untouched.
TEST_F(CertificateFilesTest, ContainerThatIsNotARegularFileIsRefused) {
  settings.CCERTIFICADO = "certif.pfx";
  fake.files.files["certif.pfx"] = "";
  fake.files.special["certif.pfx"] = true;
  fake.files.files["in/20111111112_test.crt"] = "old crt";
  std::string why;
  EXPECT_FALSE(CREARFILESCERT(run, kCuit, &why));
  EXPECT_TRUE(fake.system.processes.empty());
  EXPECT_TRUE(fake.files.special_reads.empty());
  EXPECT_EQ(why, "ERROR OPENSSL.EXE AL CREAR CRT Y KEY: certif.pfx NO ES UN ARCHIVO REGULAR");
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\ncertif.pfx NO ES UN ARCHIVO REGULAR");
  EXPECT_EQ(fake.files.Content("in/20111111112_test.crt"), "old crt");
}

// The tool gets the TIMEOUT setting; one ended by it is a failure naming the
// time-out, and the pair stays.
TEST_F(CertificateFilesTest, ToolEndedByTheTimeOutNamesIt) {
  settings.install.TIMEOUT = 45;
  fake.files.files["in/20111111112_test.key"] = "old key";
  pkcs12_result = {137, "", true};
  std::string why;
  EXPECT_FALSE(CREARFILESCERT(run, kCuit, &why));
  ASSERT_EQ(fake.system.processes.size(), 1u);
  EXPECT_EQ(fake.system.processes[0].timeout_seconds, 45);
  EXPECT_EQ(why, "ERROR OPENSSL.EXE AL CREAR CRT Y KEY: NO TERMINO DENTRO DEL TIMEOUT DE 45 SEGUNDOS");
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\nNO TERMINO DENTRO DEL TIMEOUT DE 45 SEGUNDOS\r\n");
  EXPECT_EQ(fake.files.Content("in/20111111112_test.key"), "old key");
}

TEST_F(CertificateFilesTest, ToolFailureShowsStatusErrorTextAndStandardError) {
  struct Case {
    platform::ProcessResult result;
    std::string box;
  } cases[] = {
      {{1, "Mac verify error: invalid password?\n"},
       "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n    1 INVALID FUNCTION NUMBER\r\n"
       "Mac verify error: invalid password?\n"},
      {{-1, ""}, "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n   -1 ERROR INDETERMINADO\r\n"},
      {{2, "Can't open \"certif.pfx\" for reading, No such file or directory\n"},
       "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n    2 FILE NOT FOUND\r\n"
       "Can't open \"certif.pfx\" for reading, No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    fake.dialogs.boxes.clear();
    fake.system.processes.clear();
    pkcs12_result = c.result;
    EXPECT_FALSE(CREARFILESCERT(run, kCuit));
    EXPECT_EQ(fake.system.processes.size(), 1u);  // no legacy retry for these
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
    EXPECT_EQ(fake.dialogs.boxes[0].text, c.box);
    EXPECT_EQ(fake.files.Content("in/20111111112_test.crt"), "<absent>");
    EXPECT_EQ(fake.files.Content("in/20111111112_test.key"), "<absent>");
  }
}

const char kRc2Error[] =
    "Error outputting keys and certificates\n"
    "40F7A1B2C37F0000:error:0308010C:digital envelope routines:inner_evp_generic_fetch:"
    "unsupported:../crypto/evp/evp_fetch.c:349:Global default library context, "
    "Algorithm (RC2-40-CBC : 0), Properties ()\n";

TEST_F(CertificateFilesTest, LegacyContainerIsReadOnASecondRunWithLegacyAlgorithms) {
  pkcs12_result = {1, kRc2Error};
  ASSERT_TRUE(CREARFILESCERT(run, kCuit));
  ASSERT_EQ(fake.system.processes.size(), 2u);
  std::vector<std::string> legacy = kExpectedArgv;
  legacy.insert(legacy.begin() + 2, "-legacy");
  EXPECT_EQ(fake.system.processes[1].argv, legacy);
  EXPECT_EQ(fake.system.processes[1].extra_env, fake.system.processes[0].extra_env);
  EXPECT_EQ(fake.files.Content("in/20111111112_test.key"), kKeyBlock + "\r\n");
  EXPECT_TRUE(fake.dialogs.boxes.empty());
}

TEST_F(CertificateFilesTest, FailedLegacyRunReportsItsOwnResult) {
  pkcs12_result = {1, kRc2Error};
  pkcs12_legacy_result = {1, "pkcs12: Unknown option or message digest: legacy\n"};
  EXPECT_FALSE(CREARFILESCERT(run, kCuit));
  EXPECT_EQ(fake.system.processes.size(), 2u);
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n    1 INVALID FUNCTION NUMBER\r\n"
            "pkcs12: Unknown option or message digest: legacy\n");
}

TEST(CertificateFilesParts, UnsupportedAlgorithmIsRecognised) {
  struct Case {
    std::string text;
    bool unsupported;
  } cases[] = {
      {kRc2Error, true},
      {"error:0308010C:digital envelope routines::unsupported\n", true},
      {"Algorithm (DES-EDE3-CBC : 0), Properties ()", true},
      {"Mac verify error: invalid password?\n", false},
      {"Can't open \"x.pfx\" for reading, No such file or directory\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsUnsupportedAlgorithm(c.text), c.unsupported);
  }
}

TEST(CertificateFilesParts, BlockCutNeedsMoreThan300CharactersBetweenMarkers) {
  struct Case {
    std::string label;
    std::size_t distance;
    bool cut;
  } cases[] = {
      {"CERTIFICATE", 300, false},           {"CERTIFICATE", 301, true},
      {"CERTIFICATE", 2000, true},           {"ENCRYPTED PRIVATE KEY", 300, false},
      {"ENCRYPTED PRIVATE KEY", 301, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " " + std::to_string(c.distance));
    const std::string block = PemBlock(c.label, c.distance);
    const std::string text = "head\n" + block + "\nother\n" + PemBlock(c.label, 900) + "\n";
    const auto cut = CutPemBlock(text, c.label);
    ASSERT_EQ(cut.has_value(), c.cut);
    if (c.cut) {
      EXPECT_EQ(*cut, block);
    }
  }
}

TEST(CertificateFilesParts, BlockCutRefusesMissingOrMisplacedMarkers) {
  const std::string block = PemBlock("CERTIFICATE", 900);
  const std::string body = block.substr(27);  // without the begin boundary
  const std::vector<std::string> cases = {
      "",
      "no markers at all",
      std::string(400, 'x') + body,                       // end only, far from the start
      "-----BEGIN CERTIFICATE-----" + std::string(500, 'x'),  // begin only
      "-----BEGIN CERTIFICATE-----" + std::string(400, 'x') + "-----END CERTIFICATE----",
      // Lower case boundaries are not boundaries.
      "-----begin certificate-----" + std::string(400, 'x') + "-----end certificate-----",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_FALSE(CutPemBlock(text, "CERTIFICATE").has_value());
  }
  // An unencrypted key is not the encrypted key block.
  EXPECT_FALSE(CutPemBlock(PemBlock("PRIVATE KEY", 900), "ENCRYPTED PRIVATE KEY").has_value());
}

TEST_F(CertificateFilesTest, BlockOrderDoesNotMatter) {
  pem = "Bag Attributes\n" + std::string(kSubject) + "\n" + kCertBlock + "\n" + kKeyBlock + "\n";
  ASSERT_TRUE(CREARFILESCERT(run, kCuit));
  EXPECT_EQ(fake.files.Content("in/20111111112_test.crt"), kCertBlock + "\r\n");
  EXPECT_EQ(fake.files.Content("in/20111111112_test.key"), kKeyBlock + "\r\n");
}

TEST_F(CertificateFilesTest, CutFailuresNameTheFileAndLeaveWhatTheySay) {
  struct Case {
    std::string pem;
    std::string box;
    std::vector<std::string> left;  // files present afterwards, "tempcrt.pem" aside
  } cases[] = {
      {PemOutput(PemBlock("CERTIFICATE", 300)), "ERROR AL CREAR in/20111111112_test.crt", {}},
      {PemOutput(kCertBlock, PemBlock("ENCRYPTED PRIVATE KEY", 300)),
       "ERROR AL CREAR in/20111111112_test.key", {}},
      {PemOutput(kCertBlock, PemBlock("PRIVATE KEY", 1700)),
       "ERROR AL CREAR in/20111111112_test.key", {}},
      {PemOutput(kCertBlock, kKeyBlock, "Subject=/C=AR/CN=x CUIT 20111111112"),
       "ERROR AL BUSCAR LINEA \"subject\" EN TEMPCRT.PEM", {}},
  };
  // Nothing is written before everything the new pair needs is found: an
  // old pair stays byte for byte.
  const std::map<std::string, std::string> old_pair{{"in/20111111112_test.crt", "old crt"},
                                                    {"in/20111111112_test.key", "old key"}};
  // The extracted container goes whatever happens; a debug run keeps it,
  // owner-only, to be looked at.
  for (const bool debug : {false, true}) {
    for (const bool with_old_pair : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.box + (debug ? " (debug)" : "") + (with_old_pair ? " (old pair)" : ""));
      settings.LDEBUG = debug;
      fake.files.files.clear();
      if (with_old_pair) fake.files.files.insert(old_pair.begin(), old_pair.end());
      fake.files.owner_only.clear();
      fake.dialogs.boxes.clear();
      pem = c.pem;
      EXPECT_FALSE(CREARFILESCERT(run, kCuit));
      ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
      EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kWarning);
      EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
      EXPECT_EQ(fake.dialogs.boxes[0].text, c.box);
      std::vector<std::string> present;
      for (const auto& [path, content] : fake.files.files) {
        if (path != "tempcrt.pem" && path != "comando2.bat") present.push_back(path);
      }
      if (with_old_pair) {
        for (const auto& [path, content] : old_pair) EXPECT_EQ(fake.files.Content(path), content);
      } else {
        EXPECT_EQ(present, c.left);
      }
      EXPECT_EQ(fake.files.Content("tempcrt.pem"), debug ? c.pem : "<absent>");
      if (debug) {
        EXPECT_TRUE(fake.files.owner_only["tempcrt.pem"]);
      }
      EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), "<absent>");
    }
    }
  }
}

TEST_F(CertificateFilesTest, ExtractedContainerGoesOnEveryWayOutUnlessADebugRunFails) {
  struct Case {
    std::string name;
    bool debug;
    platform::ProcessResult result;
    bool kept;
  } cases[] = {
      {"success", false, {0, ""}, false},
      {"success in debug mode", true, {0, ""}, false},
      {"tool failure", false, {1, "Mac verify error: invalid password?\n"}, false},
      {"tool failure in debug mode", true, {1, "Mac verify error: invalid password?\n"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.LDEBUG = c.debug;
    fake.files.files.clear();
    // The tool leaves what it wrote before failing.
    fake.system.process_handler = [&](const platform::RecordedProcess& p) {
      platform::ProcessResult r = Openssl(p);
      fake.files.files["tempcrt.pem"] = pem;
      return r;
    };
    pkcs12_result = c.result;
    EXPECT_EQ(CREARFILESCERT(run, kCuit), c.result.exit_status == 0);
    EXPECT_EQ(fake.files.Exists("tempcrt.pem"), c.kept);
  }
}

// A file that cannot be written ends the extraction with the pair as it
// was: a certificate already replaced goes back to the old one (or away,
// when there was none), so a new certificate never stands beside an old key.
TEST_F(CertificateFilesTest, DerivedFilesAreWrittenWholeOrNotAtAll) {
  struct Case {
    std::string unwritable;
    std::string box;
    bool old_pair;
    std::map<std::string, std::string> left;
  } cases[] = {
      {"in/20111111112_test.crt", "ERROR AL CREAR in/20111111112_test.crt", false, {}},
      {"in/20111111112_test.key", "ERROR AL CREAR in/20111111112_test.key", false, {}},
      {"in/20111111112_test.crt", "ERROR AL CREAR in/20111111112_test.crt", true,
       {{"in/20111111112_test.crt", "old crt"}, {"in/20111111112_test.key", "old key"}}},
      {"in/20111111112_test.key", "ERROR AL CREAR in/20111111112_test.key", true,
       {{"in/20111111112_test.crt", "old crt"}, {"in/20111111112_test.key", "old key"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unwritable + (c.old_pair ? " (old pair)" : ""));
    fake.files.files.clear();
    if (c.old_pair) fake.files.files = c.left;
    fake.files.unwritable = {{c.unwritable, true}};
    fake.dialogs.boxes.clear();
    std::string cause;
    EXPECT_FALSE(CREARFILESCERT(run, kCuit, &cause));
    EXPECT_EQ(cause, c.box);
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(fake.dialogs.boxes[0].text, c.box);
    EXPECT_EQ(fake.files.files, c.left);
  }
}

// A key file is whole with a complete private-key block of any kind; a cut
// or foreign one is not. Encrypted forms are told apart.
TEST(CertificateFilesParts, WholeKeyOfAnyKindAndWholeCertificate) {
  const std::string body = "\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\nBKcwggSjAgEAAoIBAQC7=\n";
  struct Case {
    std::string content;
    std::string extension;
    bool whole;
    bool encrypted;
  } cases[] = {
      {"-----BEGIN PRIVATE KEY-----" + body + "-----END PRIVATE KEY-----\n", ".key", true, false},
      {"-----BEGIN ENCRYPTED PRIVATE KEY-----" + body + "-----END ENCRYPTED PRIVATE KEY-----\r\n",
       ".key", true, true},
      {"-----BEGIN RSA PRIVATE KEY-----" + body + "-----END RSA PRIVATE KEY-----\n", ".key", true,
       false},
      {"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-256-CBC,0A1B\n" +
           body + "-----END RSA PRIVATE KEY-----\n",
       ".key", true, true},
      {"-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIB==\n-----END EC PRIVATE KEY-----\n", ".key", true,
       false},
      {"-----BEGIN CERTIFICATE-----" + body + "-----END CERTIFICATE-----\n", ".crt", true, false},
      // near misses
      {"-----BEGIN PRIVATE KEY-----" + body, ".key", false, false},
      {"-----BEGIN PRIVATE KEY-----" + body + "-----END RSA PRIVATE KEY-----\n", ".key", false,
       false},
      {"-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----\n", ".key", false, false},
      {"-----BEGIN PRIVATE KEY-----\nthis is no key!\n-----END PRIVATE KEY-----\n", ".key", false,
       false},
      {"-----BEGIN CERTIFICATE-----" + body + "-----END CERTIFICATE-----\n", ".key", false, false},
      {"-----BEGIN PRIVATE KEY-----" + body + "-----END PRIVATE KEY-----\n", ".crt", false, false},
      {"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n" + body, ".key", false, true},
      {"-----BEGIN CERTIFICATE-----\nMIIB\nthis line is not base64\n-----END CERTIFICATE-----\n",
       ".crt", false, false},
      {"", ".key", false, false},
      {std::string(2000, '\0'), ".crt", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40) + " as " + c.extension);
    EXPECT_EQ(IsWholeDerivedFile(c.content, c.extension), c.whole);
    if (c.extension == ".key") {
      EXPECT_EQ(IsEncryptedKey(c.content), c.encrypted);
    }
  }
}

TEST(CertificateFilesParts, ReadableDerivedFileHoldsAWholeBase64Block) {
  const std::string cert = PemBlock("CERTIFICATE", 900);
  const std::string key = PemBlock("ENCRYPTED PRIVATE KEY", 1700);
  struct Case {
    std::string name;
    std::string content;
    std::string label;
    bool readable;
  } cases[] = {
      {"certificate as written", cert + "\r\n", "CERTIFICATE", true},
      {"key as written", key + "\r\n", "ENCRYPTED PRIVATE KEY", true},
      {"with text around", "Bag Attributes\n" + cert + "\n", "CERTIFICATE", true},
      {"padding and CR LF lines",
       "-----BEGIN CERTIFICATE-----\r\n" + std::string(300, 'A') + "\r\nAB+/09==\r\n"
       "-----END CERTIFICATE-----\r\n", "CERTIFICATE", true},
  };
  const Case near_misses[] = {
      {"empty", "", "CERTIFICATE", false},
      {"cut short", cert.substr(0, 500), "CERTIFICATE", false},
      {"key cut short", key.substr(0, key.size() - 10), "ENCRYPTED PRIVATE KEY", false},
      {"zeros", std::string(1700, '\0'), "ENCRYPTED PRIVATE KEY", false},
      {"zeros inside",
       cert.substr(0, 200) + std::string(100, '\0') + cert.substr(300), "CERTIFICATE", false},
      {"another label", key, "CERTIFICATE", false},
      {"text inside", "-----BEGIN CERTIFICATE-----\n" + std::string(300, 'A') +
       "\nnot base64!\n-----END CERTIFICATE-----\n", "CERTIFICATE", false},
  };
  auto check = [](const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsReadableDerivedFile(c.content, c.label), c.readable);
  };
  for (const Case& c : cases) check(c);
  for (const Case& c : near_misses) check(c);
}

TEST(CertificateFilesParts, SubjectLineIsTheFirstLineStartingWithSubject) {
  struct Case {
    std::string pem;
    std::optional<std::string> line;
  } cases[] = {
      {"a\nsubject=/C=AR/CN=x\nsubject=/C=UY\n", "subject=/C=AR/CN=x"},
      {"subject=/CN=first\r\nrest", "subject=/CN=first"},
      {"x\r\nsubject=C = AR, CN = y\r\n", "subject=C = AR, CN = y"},
      {"subject=", "subject="},
      {" subject=/CN=x\nSubject=/CN=y\nsubject:/CN=z\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pem);
    EXPECT_EQ(FindSubjectLine(c.pem), c.line);
  }
}

TEST(CertificateFilesParts, SubjectNameRules) {
  struct Case {
    std::string line;
    std::string name;
  } cases[] = {
      {"subject=/C=AR/O=EMPRESA SA/CN=facturacion/serialNumber=CUIT 20000000001",
       "C=ar, O=EMPRESA SA, SERIALNUMBER=CUIT 20000000001, CN=facturacion"},
      {"subject=/C=UY/CN=facturacion/serialNumber=CUIT 20000000001",
       "C=ar, SERIALNUMBER=CUIT 20000000001, CN=facturacion"},
      {"subject=/O=EMPRESA SA/serialNumber=CUIT 20000000001/CN=vezorad",
       "O=EMPRESA SA, SERIALNUMBER=CUIT 20000000001, CN=vezorad"},
      {"subject=C = AR, O = EMPRESA SA, serialNumber = CUIT 20000000001, CN = facturacion",
       "SERIALNUMBER=CUIT 20000000001, CN="},
      {"subject=/C=AR/O=EMPRESA SA/CN=facturacion", "C=ar, O=EMPRESA SA, SERIALNUMBER=CUIT , CN=facturacion"},
      {"subject=/CN=x/serialNumber=CUIT 2000", "SERIALNUMBER=CUIT 2000, CN=x"},
      {"subject=/CN=x/serialNumber=CUIT", "SERIALNUMBER=CUIT , CN=x"},
      {"subject=/C=AR/serialNumber=CUIT 20000000001999", "C=ar, SERIALNUMBER=CUIT 20000000001, CN="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SubjectName(c.line), c.name);
  }
}

}  // namespace
}  // namespace vezorad::testing
