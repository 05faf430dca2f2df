// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_request.h"

#include <utility>

#include "auth/certificate_files.h"
#include "auth/ticket_cause.h"
#include "auth/ticket_document.h"
#include "soap/exchange.h"
#include "util/call_chain.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/unwritable.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr const char* kRequestFile = "pedido_ticket.xml";
constexpr const char* kSignedFile = "firmado.tmp";

// Removes the request document and the signed request when the ticket
// request ends, whichever way it ends (a failure, an exception on its way to
// the top-level handler), unless the run is in debug mode. The signed
// request is a credential WSAA accepts for as long as the request's
// expiration time: it never outlives the request that made it.
class RequestFilesRemoval {
 public:
  explicit RequestFilesRemoval(RunContext& run) : run_(run) {}
  RequestFilesRemoval(const RequestFilesRemoval&) = delete;
  RequestFilesRemoval& operator=(const RequestFilesRemoval&) = delete;
  ~RequestFilesRemoval() {
    try {
      RemoveNow();
    } catch (...) {
      // Nothing more can be done while the request ends.
    }
  }
  // Removes them at once (in debug mode: keeps them).
  void RemoveNow() {
    if (run_.settings.LDEBUG) return;
    run_.os.files.Remove(kSignedFile);
    run_.os.files.Remove(kRequestFile);
  }

 private:
  RunContext& run_;
};

}  // namespace

std::string TIME2TXT(const platform::LocalTime& now, int hours) {
  return IsoTimeText(WallTimeOf(now) + std::chrono::hours{hours}, UtcOffset{now.utc_offset_seconds});
}

std::string TicketRequestDocument(const RunSettings& s, const std::string& generation_time,
                                  const std::string& expiration_time) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<loginTicketRequest version=\"1.0\">\r\n"
         "  <header>\r\n"
         "    <destination>" + s.CDESTINATIONDN + "</destination>\r\n"
         "    <uniqueId>" + s.CIDUNICO + "</uniqueId>\r\n"
         "    <generationTime>" + generation_time + "</generationTime>\r\n"
         "    <expirationTime>" + expiration_time + "</expirationTime>\r\n"
         "  </header>\r\n"
         "  <service>" + s.CSERVICIOWEB + "</service>\r\n"
         "</loginTicketRequest>\r\n";
}

std::string SigningCommandLine(const RunSettings& s, const std::string& crt,
                               const std::string& key) {
  return s.install.OPENSSL + " smime -sign -in " + kRequestFile + " -out " + kSignedFile +
         " -signer " + crt + " -inkey " + key + " -outform DER -nodetach -passin " +
         PasswordSource();
}

std::string Base64Encode(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool VERRESPUESTA(RunContext& run, const ResponseDigest& digest) {
  RoutineScope scope("VERRESPUESTA");
  std::string text;
  if (!digest.empty()) {
    text = "\r\nCOMIENZA LA VISUALIZACION DE LA RESPUESTA\r\n";
    for (const ResponseItem& item : digest) {
      // A value that runs on over the credentials (a malformed element
      // before them) must not show them either.
      const bool secret = item.NAME == "TOKEN" || item.NAME == "SIGN";
      text += "\r\n" + item.NAME + " " + (secret ? std::string("********") : MaskTicketText(item.VALUE));
    }
    text += "\r\n\r\nFINALIZO LA VISUALIZACION DE LA RESPUESTA\r\n"
            "PRESIONE CUALQUIER TECLA PARA CONTINUAR";
  } else {
    const std::string stars(52, '*');
    text = "\r\n" + stars + "\r\n HUBO ALGUN TIPO DE ERROR, NO HAY NADA PARA MOSTRAR \r\n" + stars;
  }
  run.os.system.ClearConsole();
  run.os.system.WriteConsole(text);
  run.os.system.WaitForKey();
  return true;
}

int PEDIRTICKET(RunContext& run, const std::string& ticket_path, const std::string& cuit,
                TicketRequestOutcome* outcome) {
  RoutineScope scope("PEDIRTICKET");
  TicketRequestOutcome ignored;
  TicketRequestOutcome& out = outcome ? *outcome : ignored;
  RunSettings& s = run.settings;
  platform::FileSystem& files = run.os.files;
  const std::string crt = DerivedFilePath(s, cuit, ".crt");
  const std::string key = DerivedFilePath(s, cuit, ".key");

  const platform::LocalTime now = run.os.system.Now();
  const std::string generation_time = TIME2TXT(now, -1);
  const std::string expiration_time = TIME2TXT(now, 1);

  // Checked before either file is read: a FIFO in their place would hold
  // the reader for ever.
  if (std::optional<std::string> irregular = IrregularDerivedFile(run, cuit)) {
    out.cause = std::move(*irregular);
    return 1;
  }
  if (DerivedFilesOutdated(run, cuit)) {
    if (!CREARFILESCERT(run, cuit, &out.cause)) return 1;
  }
  // An encrypted key cannot sign without its password; said here in the
  // program's own words instead of the tool's.
  if (s.CCERTIFICADOPASSWORD.empty() &&
      IsEncryptedKey(files.Read(key).value_or(std::string()))) {
    WarningBox(run, s.CVERSION,
               "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO \r\nFALTA ESPECIFICAR CONTRASE\xD1"
               "A DEL CERTIFICADO\r\nEN LINEA DE COMANDOS DE LA INTERFASE");
    out.cause = "FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO";
    return 1;
  }

  RequestFilesRemoval removal(run);
  if (!files.Write(kRequestFile, TicketRequestDocument(s, generation_time, expiration_time),
                   /*owner_only=*/true)) {
    PlainBox(run, s.CVERSION, "NO SE PUDO CREAR PEDIDO_TICKET.XML");
    out.cause = "NO SE PUDO CREAR PEDIDO_TICKET.XML";
    return 1;
  }
  // The tool writes the signed request into a file created here owner-only
  // (it keeps the mode of a file it overwrites), never into one it creates
  // with the modes of its own defaults.
  files.Remove(kSignedFile);
  if (!files.Write(kSignedFile, "", /*owner_only=*/true)) {
    PlainBox(run, s.CVERSION, "NO SE PUDO CREAR FIRMADO.TMP");
    out.cause = "NO SE PUDO CREAR FIRMADO.TMP";
    return 1;
  }

  const std::string command_line = SigningCommandLine(s, crt, key);
  if (s.LDEBUG) WRITEFILE(run, "comando.bat", command_line);

  // The pass phrase always comes from the child's environment, empty when
  // none was given: with a source named the tool never asks for one.
  const std::vector<std::string> argv{
      s.install.OPENSSL, "smime",   "-sign", "-in",     kRequestFile, "-out",
      kSignedFile,       "-signer", crt,     "-inkey",  key,          "-outform",
      "DER",             "-nodetach", "-passin", PasswordSource()};
  const std::vector<std::pair<std::string, std::string>> env{
      {kPasswordVariable, s.CCERTIFICADOPASSWORD}};
  const platform::ProcessResult result = run.os.system.RunProcess(argv, env, s.install.TIMEOUT);
  if (result.exit_status != 0 || result.timed_out) {
    WarningBox(run, s.CVERSION,
               ToolFailureBoxText("ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO ", result,
                                  s.install.TIMEOUT));
    out.cause = ToolFailureCause("ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO", result,
                                 s.install.OPENSSL, s.install.TIMEOUT);
    return 1;
  }

  const std::string signed_request = files.Read(kSignedFile).value_or(std::string());
  // Read: no longer needed on disk while WSAA is asked, however long that takes.
  removal.RemoveNow();
  std::optional<std::string> answer = LLAMARALWSAA(run, Base64Encode(signed_request));
  if (!answer) {
    out.cause = "NO SE PUDO CREAR EL OBJETO oWSAA";
    return 1;
  }

  const ResponseDigest digest = LEERXML(run, *answer, "TA");

  // Only a whole ticket replaces the cached one, and it is written whole or
  // not at all: an interrupted run never leaves half a ticket. A ticket that
  // cannot be stored is still valid for this run, which goes on with it in
  // hand; the failure is reported so that the caller learns why every run
  // asks WSAA again.
  if (IsWholeTicket(*answer, digest) &&
      !files.ReplaceAtomically(ticket_path, *answer + "\x1A", /*owner_only=*/true)) {
    ReportUnwritable(run, ticket_path);
  }

  if (s.LDEBUG) {
    PlainBox(run, "",
             "FINALIZO EL PEDIDO DEL TICKET DE ACCESO;EL PEDIDO SE GRABO COMO: pedido_ticket.xml;"
             "LA RESPUESTA RECIBIDA SE GRABO COMO: " + ticket_path);
    VERRESPUESTA(run, digest);
  }
  out.answer = std::move(*answer);
  return 0;
}

}  // namespace vezorad
