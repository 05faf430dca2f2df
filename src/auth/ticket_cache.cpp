// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_cache.h"

#include <optional>
#include <utility>

#include "auth/rejected_ticket.h"
#include "auth/ticket_cause.h"
#include "auth/ticket_document.h"
#include "auth/ticket_request.h"
#include "soap/digest.h"
#include "soap/exchange.h"
#include "util/call_chain.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr const char* kRetryQuestion = "\r\n\r\n\xBF" "Desea Reintentar?";
constexpr const char* kNoTicket = "PROBLEMAS AL OBTENER TICKET DE ACCESO...";

// Fills `ticket` from the cached ticket when the file holds a whole ticket
// that has not expired yet (instants compared, zones included).
bool UseCachedTicket(RunContext& run, const std::string& ticket_path, AccessTicket& ticket) {
  // A file past the bound of a ticket is not one: it is never read whole.
  std::string text = run.os.files.ReadAtMost(ticket_path, kTicketFileLimit).value_or(std::string());
  if (!text.empty() && text.back() == '\x1A') text.pop_back();
  if (HasExpired(RawExpirationTime(text), run.os.system.Now())) return false;
  const ResponseDigest digest = LEERXML(run, text, "TA");
  if (!IsWholeTicket(text, digest)) return false;
  ticket.CTOKEN = FindItemStarting(digest, "TOKEN")->VALUE;
  ticket.CSIGN = FindItemStarting(digest, "SIGN")->VALUE;
  return true;
}

}  // namespace

bool LEERULTIMOTKT(RunContext& run, const std::string& ticket_path, const std::string& cuit,
                   AccessTicket& ticket, std::string* cause) {
  RoutineScope scope("LEERULTIMOTKT");
  RunSettings& s = run.settings;
  platform::FileSystem& files = run.os.files;
  // Set once this call has requested a ticket itself: a ticket that is still
  // judged near expiry right after its request is not requested again
  // without the user.
  bool requested_here = false;
  // The answer of this call's last request, judged as it arrived: only a
  // whole ticket reaches the ticket file.
  std::optional<std::string> answer;
  // Why the last request failed.
  std::string request_failure;

  // A failure always names a cause: one that comes out blank on one line
  // (a text of control characters) gives way to the general one.
  auto failed = [&](std::string_view why) {
    if (cause) {
      *cause = OneLine(why);
      if (cause->empty()) *cause = "TICKET DE ACCESO INCORRECTO";
    }
    return false;
  };
  auto request = [&]() {
    requested_here = true;
    TicketRequestOutcome outcome;
    if (PEDIRTICKET(run, ticket_path, cuit, &outcome) != 0) {
      request_failure = std::move(outcome.cause);
      return false;
    }
    answer = std::move(outcome.answer);
    return true;
  };
  auto retry = [&]() {
    files.Remove(ticket_path);
    return request();
  };

  if (!files.Exists(ticket_path) && !request()) return failed(request_failure);

  for (;;) {
    const bool answered = answer.has_value();
    std::string text;
    if (answered) {
      text = std::move(*answer);
      answer.reset();
    } else {
      const std::optional<std::string> stored = files.ReadAtMost(ticket_path, kTicketFileLimit);
      text = stored.value_or(std::string());
      if (!text.empty() && text.back() == '\x1A') text.pop_back();
      // The file only ever receives whole tickets: one that is empty, cut
      // or no ticket at all (left by a crash, a full disk, an earlier
      // version or a hand) is moved aside like a refused one, and a new
      // ticket is asked for at once instead of failing every run.
      if (stored && !requested_here && !IsWholeTicket(text, LEERXML(run, text, "TA")) &&
          SetTicketAside(run, ticket_path)) {
        if (!request()) return failed(request_failure);
        continue;
      }
    }

    // WSAA refuses a new ticket while it holds a valid one for this
    // certificate: the cached ticket serves until it has really expired.
    if (answered && IsAlreadyAuthenticated(text) && UseCachedTicket(run, ticket_path, ticket)) {
      return true;
    }
    const std::optional<std::string> fault = WsaaFaultCause(text);

    if (text.size() < kMinimumTicketSize) {
      if (!QuestionBox(run, s.CVERSION,
                       "TICKET DE ACCESO INCORRECTO\r\n" + MaskTicketText(text) + kRetryQuestion)) {
        if (fault) return failed(*fault);
        return failed(answered && text.empty() ? "WSAA NO ENVIO RESPUESTA"
                                               : "TICKET DE ACCESO INCORRECTO");
      }
      if (!retry()) return failed(request_failure);
      continue;
    }

    const ResponseDigest digest = LEERXML(run, text, "TA");

    if (const ResponseItem* faultstring = FindItemStarting(digest, "FAULTSTRING")) {
      // A fault text that runs on over the credentials (an unclosed
      // processing instruction or comment) must not show them.
      const std::string fault_text = MaskTicketText(faultstring->VALUE);
      if (!QuestionBox(run, s.CVERSION,
                       "PROBLEMAS AL OBTENER TICKET DE ACCESO\r\n" + fault_text +
                           kRetryQuestion)) {
        // A refusal that names nothing still leaves a cause.
        if (fault) return failed(*fault);
        return failed(fault_text.empty() ? "TICKET DE ACCESO INCORRECTO" : fault_text);
      }
      if (!retry()) return failed(request_failure);
      continue;
    }

    const ResponseItem* token = FindItemStarting(digest, "TOKEN");
    const ResponseItem* sign = FindItemStarting(digest, "SIGN");
    if (token) ticket.CTOKEN = token->VALUE;
    if (sign) ticket.CSIGN = sign->VALUE;
    if (!token || !sign) {
      const char* missing = !sign ? "NO HAY SIGN" : "NO HAY TOKEN";
      if (!QuestionBox(run, s.CVERSION,
                       std::string("PROBLEMAS AL OBTENER TICKET DE ACCESO\r\n") + missing + "..." +
                           kRetryQuestion)) {
        return failed(missing);
      }
      if (!retry()) return failed(request_failure);
      continue;
    }

    const ResponseItem* expiration = FindItemStarting(digest, "EXPIRATIONTIME");
    if (!expiration) {
      PlainBox(run, s.CVERSION, kNoTicket);
      return failed("EL TICKET NO INDICA SU VENCIMIENTO");
    }

    // Renewed by the time really left, not by the digits of two times.
    const std::string raw_expiration = RawExpirationTime(text);
    const platform::LocalTime now = run.os.system.Now();
    if (s.LDEBUG) PlainBox(run, "", STR(RenewalDifference(expiration->VALUE, raw_expiration, now)));

    if (NeedsRenewal(expiration->VALUE, raw_expiration, now)) {
      if (requested_here) {
        ticket.CTOKEN.clear();
        ticket.CSIGN.clear();
        PlainBox(run, s.CVERSION, kNoTicket);
        return failed("EL TICKET RECIEN OBTENIDO YA VENCE: REVISAR FECHA, HORA Y ZONA DEL EQUIPO");
      }
      if (s.LDEBUG) PlainBox(run, "", "TICKET DE ACCESO VENCIDO...\r\nSE PIDE UN NUEVO TICKET");
      ticket.CTOKEN.clear();
      ticket.CSIGN.clear();
      if (!request()) return failed(request_failure);
      continue;
    }
    return true;
  }
}

}  // namespace vezorad
