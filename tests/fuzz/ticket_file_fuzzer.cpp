// SPDX-License-Identifier: Apache-2.0
// The ticket cache on any ticket file, and on any answers WSAA may give to
// the requests it makes: the file is read, judged, used, renewed or asked
// about exactly as in a run (the fake platform stands in for the system, a
// scripted openssl signs). Whatever the input, the ticket file afterwards is
// the one found, absent, or a whole ticket; a failure names its cause on one
// line; and a credential written between its tags never reaches a box, the
// console or the cause.
//
// Input: one options byte, then the ticket file's text, then up to two WSAA
// answers, the parts separated by a line "%%WSAA%%". In the texts,
// "@TOKEN@" and "@SIGN@" stand for a long token and sign.
#include <string>
#include <string_view>
#include <vector>

#include "auth/certificate_files.h"
#include "auth/connection.h"
#include "auth/ticket_cache.h"
#include "auth/ticket_document.h"
#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "soap/digest.h"
#include "soap/exchange.h"
#include "util/values.h"

namespace vezorad::fuzz {
namespace {

constexpr char kCuit[] = "20111111112";
constexpr std::string_view kSeparator = "\n%%WSAA%%\n";
const std::string kToken = "PD94bWwgdmVyc2lvbj0iMS4wIiBlbmNvZGluZz0iVVRGLTgiIHN0YW5kYWxvbmU9InllcyI/Pgo8c3NvIHZlcnNpb249IjIuMCI+";
const std::string kSign = "jYoWAzni9ZHvA7ZYvB7QxNQmTe3Hc5TbDVXmT7p1JmQe1sYDjRWtY8PVQFaUmvJX0rcBz4qEPLoG3bHkJGWEmWy8HyvDv5WZt2Y=";

std::string Expand(std::string_view text) {
  return STRTRAN(STRTRAN(text, "@TOKEN@", kToken), "@SIGN@", kSign);
}

// True when every occurrence of `secret` in `text` stands alone between
// `open` and `close`: the one form the masking promises to hide.
bool OnlyBetweenTags(std::string_view text, std::string_view secret, std::string_view open,
                     std::string_view close) {
  const std::string whole = std::string(open) + std::string(secret) + std::string(close);
  return Count(text, secret) == Count(text, whole);
}

bool Shows(const std::string& text, const std::string& secret) {
  return text.find(secret) != std::string::npos;
}

}  // namespace
}  // namespace vezorad::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vezorad;
  using namespace vezorad::fuzz;
  // Options: bit 0 debug mode; bit 1 the file ends with 0x1A as the program
  // writes it; bits 2-3 how many questions are answered Yes; bit 4 the
  // machine runs in UTC (else Argentina's zone); bit 5 the certificate's
  // derived files are missing (so a request extracts them first).
  const auto [options, input] = TakeOptions(AsText(data, size));
  const std::vector<std::string_view> parts = SplitAt(input, kSeparator, 3);

  platform::FakePlatform os;
  RunSettings settings;
  settings.LDEBUG = (options & 1) != 0;
  settings.CCERTIFICADOPASSWORD = "p4ss w0rd$";
  settings.CPATHIN = "in/";
  settings.CPATHOUT = "out/";
  settings.CFILEERROR = "out/tamuerro.txt";
  settings.CCUITPROPIO = kCuit;
  settings.CWSAAURL = "https://wsaa.test/ws/services/LoginCms";
  settings.CDESTINATIONDN = "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239";
  settings.CSERVICIOWEB = "wsfecred";
  settings.CIDUNICO = "8992896136";
  RunContext run{settings, os.services};
  os.system.now = {2026, 12, 13, 12, 0, 0, 0, (options & 16) != 0 ? 0 : -3 * 3600};
  for (unsigned i = 0; i < ((options >> 2) & 3); ++i) os.dialogs.question_answers.push_back(true);

  const std::string pem_cert = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----";
  const std::string pem_key =
      "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIE\n-----END ENCRYPTED PRIVATE KEY-----";
  os.files.files[settings.CCERTIFICADO] = "pfx";
  if ((options & 32) == 0) {
    os.files.files[DerivedFilePath(settings, kCuit, ".crt")] = pem_cert + "\r\n";
    os.files.files[DerivedFilePath(settings, kCuit, ".key")] = pem_key + "\r\n";
    os.files.modified[DerivedFilePath(settings, kCuit, ".crt")] = 10;
    os.files.modified[DerivedFilePath(settings, kCuit, ".key")] = 10;
  }
  os.system.process_handler = [&](const platform::RecordedProcess& p) {
    if (p.argv.size() > 1 && p.argv[1] == "pkcs12") {
      os.files.files["tempcrt.pem"] = "Bag Attributes\n" + pem_key +
                                      "\nsubject=/C=AR/O=EMPRESA SA/CN=vezorad/serialNumber=CUIT " +
                                      kCuit + "\nissuer=/C=AR/O=AFIP\n" + pem_cert + "\n";
    } else if (p.argv.size() > 1 && p.argv[1] == "smime") {
      os.files.files["firmado.tmp"] = std::string("0\x82\x05\x1A", 4) + "signed";
    }
    return platform::ProcessResult{0, ""};
  };

  const std::string path = "out/tamugfc_20111111112_test.tkt";
  std::string stored = Expand(parts[0]);
  if ((options & 2) != 0) stored += '\x1A';
  os.files.files[path] = stored;
  std::vector<std::string> answers;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    answers.push_back(Expand(parts[i]));
    os.system.http_responses.push_back({200, answers.back()});
  }

  AccessTicket ticket;
  std::string cause;
  const bool ok = LEERULTIMOTKT(run, path, kCuit, ticket, &cause);

  // The file is the one found, absent, or a whole ticket ended by 0x1A.
  const auto found = os.files.files.find(path);
  if (found != os.files.files.end() && found->second != stored) {
    std::string text = found->second;
    FUZZ_CHECK(!text.empty() && text.back() == '\x1A');
    text.pop_back();
    FUZZ_CHECK(IsWholeTicket(text, LEERXML(run, text, "TA")));
  }
  if (ok) {
    FUZZ_CHECK(cause.empty());
  } else {
    FUZZ_CHECK(!cause.empty());
    FUZZ_CHECK(cause.find_first_of("\r\n") == std::string::npos);
  }
  // One request per Yes at most, besides the first and the renewal.
  FUZZ_CHECK(os.system.posts.size() <= ((options >> 2) & 3) + 2);

  // Credentials written only between their tags never show.
  // (judged as the exchange hands the answers on)
  std::vector<std::string> texts{stored};
  for (const std::string& answer : answers) texts.push_back(SplitTags(ReplaceWsaaEntities(answer)));
  bool token_hidden = true;
  bool sign_hidden = true;
  for (const std::string& text : texts) {
    token_hidden = token_hidden && OnlyBetweenTags(text, kToken, "<token>", "</token>");
    sign_hidden = sign_hidden && OnlyBetweenTags(text, kSign, "<sign>", "</sign>");
  }
  for (const platform::RecordedBox& box : os.dialogs.boxes) {
    if (token_hidden) FUZZ_CHECK(!Shows(box.text, kToken) && !Shows(box.title, kToken));
    if (sign_hidden) FUZZ_CHECK(!Shows(box.text, kSign) && !Shows(box.title, kSign));
  }
  if (token_hidden) FUZZ_CHECK(!Shows(os.system.console, kToken) && !Shows(cause, kToken));
  if (sign_hidden) FUZZ_CHECK(!Shows(os.system.console, kSign) && !Shows(cause, kSign));
  return 0;
}
