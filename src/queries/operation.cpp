// SPDX-License-Identifier: Apache-2.0
#include "queries/operation.h"

#include <utility>

#include "auth/connection.h"
#include "auth/rejected_ticket.h"
#include "soap/envelope.h"
#include "soap/exchange.h"
#include "soap/service_errors.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/staged_lists.h"
#include "util/unwritable.h"
#include "util/values.h"

namespace vezorad {

namespace {

// Line end of every envelope line; with no body lines the envelope holds twelve of them.
constexpr std::string_view kCrLf = "\r\n";
// Mask for the token and sign texts in a request copy; its length is fixed, so a copy never shows
// how long a credential was.
constexpr std::string_view kMask = "********";
// Lines a LineSink holds before writing them; 1100 lines go out as 512, 512 and then the last 76
// at Flush or destruction.
constexpr std::size_t kSinkBatch = 512;

// Replaces the text between every `open` and the next `close` by the mask.
std::string MaskBetween(std::string_view text, std::string_view open, std::string_view close) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Each pass copies from pos up to just after `open`, then the mask, and moves pos onto `close`
  // itself, so the close tag is copied by the next pass or by the final append. Example:
  // "<token>abc</token>" finds start 7 and end 10, gives "<token>********" and leaves "</token>"
  // for the tail.
  while (true) {
    std::size_t start = text.find(open, pos);
    if (start == std::string_view::npos) break;
    start += open.size();
    std::size_t end = text.find(close, start);
    // An `open` with no later `close` ends the search; that part and everything after it stay
    // unmasked, as in "<token>unclosed".
    if (end == std::string_view::npos) break;
    out.append(text.substr(pos, start - pos));
    out.append(kMask);
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

// No separator is added, so CPATHIN must end with one: "in/" and "pedidogfc_20111111112.xml" give
// "in/pedidogfc_20111111112.xml".
std::string InputPath(const RunContext& run, std::string_view name) {
  std::string path = run.settings.CPATHIN;
  path.append(name);
  return path;
}

}  // namespace

std::string XmlEscape(std::string_view value) {
  // A value without any of the three characters is returned as a plain copy with no per-byte pass.
  // Quotes and every other byte stay as they are, and no entity is recognised, so "&amp;" becomes
  // "&amp;amp;".
  if (value.find_first_of("&<>") == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size() + 16);
  for (char c : value) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string EnvelopeLine(int indent, std::string_view text) {
  // `indent` is a count of spaces; the envelope uses 0, 3, 6, 9 and 12.
  std::string line(static_cast<std::size_t>(indent), ' ');
  line.append(text);
  line.append(kCrLf);
  return line;
}

std::string ElementLine(int indent, std::string_view name, std::string_view value) {
  std::string text;
  text.append("<").append(name).append(">");
  // Only the value is escaped; `name` goes out as given.
  text.append(XmlEscape(value));
  text.append("</").append(name).append(">");
  return EnvelopeLine(indent, text);
}

std::string BuildEnvelope(std::string_view request_element, std::string_view token,
                          std::string_view sign, std::string_view cuit,
                          std::string_view body_lines) {
  std::string head = "<soapenv:Envelope xmlns:soapenv=\"";
  head.append(kSoapEnvelopeNamespace).append("\" xmlns:rem=\"");
  head.append(kWsfecredNamespace).append("\">");

  std::string out;
  out.reserve(1024 + body_lines.size() + token.size() + sign.size());
  out.append(EnvelopeLine(0, head));
  out.append(EnvelopeLine(3, "<soapenv:Header/>"));
  out.append(EnvelopeLine(3, "<soapenv:Body>"));
  // request_element goes into both its opening and closing tags unescaped; only token, sign and
  // CUIT pass through ElementLine.
  out.append(EnvelopeLine(6, std::string("<rem:").append(request_element).append(">")));
  out.append(EnvelopeLine(9, "<authRequest>"));
  out.append(ElementLine(12, "token", token));
  out.append(ElementLine(12, "sign", sign));
  out.append(ElementLine(12, "cuitRepresentada", cuit));
  out.append(EnvelopeLine(9, "</authRequest>"));
  // body_lines are appended as given, so each of the caller's lines must already carry its indent,
  // escaping and CR LF.
  out.append(body_lines);
  out.append(EnvelopeLine(6, std::string("</rem:").append(request_element).append(">")));
  out.append(EnvelopeLine(3, "</soapenv:Body>"));
  out.append(EnvelopeLine(0, "</soapenv:Envelope>"));
  return out;
}

std::string MaskCredentials(std::string_view envelope) {
  // The token tags are masked first, then the sign tags. Each pass masks every occurrence of its
  // pair. A tag such as <tokens> is left alone because the searched open tag includes its '>'.
  return MaskBetween(MaskBetween(envelope, "<token>", "</token>"), "<sign>", "</sign>");
}

std::string SoapAction(const RunContext& run, std::string_view request_element) {
  std::string action(kWsfecredNamespace);
  // Only under the v2 contract is the suffix dropped: "fooRequest" gives the namespace plus "foo",
  // and any other contract keeps "fooRequest". An element that is exactly "Request" is kept whole,
  // because its size must exceed the suffix's.
  if (run.settings.Contract() == WsfecredContract::kV2) {
    constexpr std::string_view kSuffix = "Request";
    if (request_element.size() > kSuffix.size() &&
        request_element.substr(request_element.size() - kSuffix.size()) == kSuffix) {
      request_element.remove_suffix(kSuffix.size());
    }
  }
  action.append(request_element);
  return action;
}

std::string WsdlSoapAction(std::string_view operation) {
  // Unlike SoapAction, this ignores the contract; the caller removes any suffix before calling.
  std::string action(kWsfecredNamespace);
  action.append(operation);
  return action;
}

std::string OutputPath(const RunContext& run, std::string_view name) {
  // Joined like InputPath, with no separator added.
  std::string path = run.settings.CPATHOUT;
  path.append(name);
  return path;
}

namespace {

std::optional<std::string> PostSteps(RunContext& run, const QueryCommon& common,
                                     std::string_view request_element,
                                     std::string_view body_lines, const std::string& action,
                                     const EnvelopeSend* send = nullptr) {
  AccessTicket ticket;
  // Without a ticket nothing is built, copied or posted; CONEXIONWS has already made its own
  // report.
  if (!CONEXIONWS(run, common.cuit, common.environment, common.debug, ticket)) return {};

  const std::string envelope =
      BuildEnvelope(request_element, ticket.CTOKEN, ticket.CSIGN, common.cuit, body_lines);

  // Copies are kept when either the setting or the query's debug flag is on.
  const bool keep_copies = run.settings.LXMLDIFERENCIADO || common.debug;
  if (keep_copies) {
    const std::string path = InputPath(run, "pedidogfc_" + common.cuit + ".xml");
    // The copy holds the masked envelope while the post carries the real one. A copy that cannot
    // be created ends the exchange before any post.
    if (!run.os.files.Write(path, MaskCredentials(envelope), false)) {
      RaiseFailure(run, FailureClass::kUnwritable);
      // This PlainBox is not guarded by LSILENCIOSO, so the box also appears in silent runs.
      PlainBox(run, run.settings.CVERSION, "NO SE PUDO CREAR " + path);
      // A failing run always leaves its line, also when its box went unseen,
      // with the system's reason.
      const std::string reason = run.os.files.LastFailure();
      WRITEFILE(run, run.settings.CFILEERROR,
                "NO SE PUDO CREAR " + path + (reason.empty() ? "" : " - " + reason));
      return {};
    }
    // outcome is optional; when it is present, it lists each copy that was actually written.
    if (run.outcome != nullptr) run.outcome->copies.push_back(path);
  }

  std::optional<std::string> response =
      send != nullptr ? (*send)(run, ticket, envelope, action) : LLAMARALWSNEG(run, envelope, action);
  // A failed send has been reported by the send step, and no answer copy is written.
  if (!response) return {};
  // Runs on every answer that arrived, before the copy is written and before any reading of it.
  DropRejectedTicket(run, *response);

  if (keep_copies) {
    // A copy that cannot be written is not a reason to lose the answer. It is
    // written in two steps so that a long answer is never held twice.
    const std::string path = InputPath(run, "respuestagfc_" + common.cuit + ".xml");
    // The 0x1A mark goes in a second write rather than being concatenated, so the answer is never
    // copied into a second string. The copy is recorded only when both writes succeed, and a
    // failure here never ends the exchange.
    if (run.os.files.Write(path, *response, false) && run.os.files.Append(path, "\x1A") &&
        run.outcome != nullptr) {
      run.outcome->copies.push_back(path);
    }
  }
  return response;
}

}  // namespace

bool AnswerComplete(RunContext& run, const TXmlDocument& document) {
  if (ClosesEnvelope(document)) return true;
  ReportUnexpectedAnswer(run);
  return false;
}

// Marked as RunExchange, so that a failure report names the same chain
// whichever of the two a query calls.
std::optional<std::string> PostExchange(RunContext& run, const QueryCommon& common,
                                        std::string_view request_element,
                                        std::string_view body_lines) {
  RoutineScope scope("RunExchange");
  return PostSteps(run, common, request_element, body_lines, SoapAction(run, request_element));
}

std::optional<std::string> PostExchange(RunContext& run, const QueryCommon& common,
                                        std::string_view request_element,
                                        std::string_view body_lines, std::string_view action) {
  RoutineScope scope("RunExchange");
  // PostSteps takes a const std::string&, so the given action is copied once here.
  return PostSteps(run, common, request_element, body_lines, std::string(action));
}

std::optional<std::string> PostExchangeVia(RunContext& run, const QueryCommon& common,
                                           std::string_view request_element,
                                           std::string_view body_lines,
                                           const EnvelopeSend& send) {
  RoutineScope scope("RunExchange");
  // send is passed by address because PostSteps reads a null pointer as "use LLAMARALWSNEG".
  return PostSteps(run, common, request_element, body_lines, SoapAction(run, request_element),
                   &send);
}

namespace {

// Steps 3 to 10 with the given SOAPAction.
std::optional<Answer> ExchangeWithAction(RunContext& run, const QueryCommon& common,
                                         std::string_view request_element,
                                         std::string_view body_lines, const std::string& action) {
  std::optional<std::string> response =
      PostSteps(run, common, request_element, body_lines, action);
  if (!response) return {};

  Answer answer;
  {
    // The parsed document lives only in this block, so it is released before the error check and
    // before the answer text is moved.
    TXmlDocument document;
    document.Read(*response);
    // The digest is taken before the completeness check; when the answer was cut short, it is
    // dropped along with everything else.
    answer.digest = LEERXMLREC(run, document, "TODOS");
    if (!AnswerComplete(run, document)) return {};
  }
  // Service errors listed in a complete answer end the exchange; HAYERRORES_ZIR writes their
  // report.
  if (HAYERRORES_ZIR(run, answer.digest)) return {};
  // The text is moved rather than copied, and only after every check has passed.
  answer.response = std::move(*response);
  return answer;
}

}  // namespace

std::optional<Answer> RunExchange(RunContext& run, const QueryCommon& common,
                                  std::string_view request_element,
                                  std::string_view body_lines) {
  RoutineScope scope("RunExchange");
  return ExchangeWithAction(run, common, request_element, body_lines,
                            SoapAction(run, request_element));
}

std::optional<Answer> RunWsdlExchange(RunContext& run, const QueryCommon& common,
                                      std::string_view request_element,
                                      std::string_view body_lines) {
  RoutineScope scope("RunExchange");
  constexpr std::string_view kSuffix = "Request";
  // The suffix is dropped here whatever the contract, while the envelope still uses the full
  // request element: "fooRequest" posts with the namespace plus "foo".
  std::string_view operation = request_element;
  if (operation.size() > kSuffix.size() &&
      operation.substr(operation.size() - kSuffix.size()) == kSuffix) {
    operation.remove_suffix(kSuffix.size());
  }
  return ExchangeWithAction(run, common, request_element, body_lines, WsdlSoapAction(operation));
}

bool RowWalk(RunContext& run, const ResponseDigest& digest, std::string_view marker,
             std::string_view key, bool fields_after_key, std::size_t field_count,
             const std::string& path) {
  // FindItem gives a 1-based position, or 0 when absent; a missing marker writes nothing and
  // creates no file.
  const std::size_t m = FindItem(digest, marker);
  if (m == 0) return false;
  // The sink writes its last batch when it leaves scope at return, so the file is whole only once
  // RowWalk has returned.
  LineSink sink(run, path);
  // Positions below are 0-based; the marker is at m - 1, the walk starts after it.
  for (std::size_t i = m; i < digest.size(); ++i) {
    // Names are compared whole, so "CODIGODESCRIPCION" never starts a row for key "CODIGO". A key
    // item lying among an earlier row's fields still starts its own row, so rows may overlap.
    if (digest[i].NAME != key) continue;
    // With fields_after_key, the key item itself is not written; only the items after it are.
    const std::size_t first = fields_after_key ? i + 1 : i;
    std::string line;
    for (std::size_t f = 0; f < field_count; ++f) {
      if (f > 0) line.push_back(',');
      const std::size_t at = first + f;
      // A position past the end leaves its field empty but keeps the comma: a last item "CODIGO" =
      // "9" with three fields gives "9,,".
      if (at < digest.size()) AppendResultField(run, line, digest[at].VALUE);
    }
    sink.Add(std::move(line));
  }
  // True means only that the marker was found, whether or not any row was written or the sink
  // dropped its file.
  return true;
}

void ReportObservation(RunContext& run, const ResponseDigest& digest) {
  // ItemValue takes the first matching item anywhere in the digest, not one under the observation
  // marker. ALLTRIM strips spaces and CR LF, so "  7" becomes "7".
  const std::string code = ALLTRIM(ItemValue(digest, "CODIGO"));
  const std::string description = ALLTRIM(ItemValue(digest, "DESCRIPCION"));
  RaiseFailure(run, FailureClass::kService);
  if (!run.settings.LSILENCIOSO) {
    PlainBox(run, run.settings.CVERSION, code + "\r\n" + description);
  }
  // The error-file line is written in silent runs too; missing items leave just " - ".
  WRITEFILE(run, run.settings.CFILEERROR, LineValue(code) + " - " + LineValue(description));
}

void ReportUnexpectedAnswer(RunContext& run) {
  RaiseFailure(run, FailureClass::kService);
  if (!run.settings.LSILENCIOSO) PlainBox(run, run.settings.CVERSION, kUnexpectedAnswer);
  WRITEFILE(run, run.settings.CFILEERROR, kUnexpectedAnswer);
}

void ReadListAnswer(RunContext& run, Answer& answer, std::string_view result_marker,
                    std::string_view observation_marker,
                    void (*walk)(RunContext& run, std::string_view response)) {
  if (FindItem(answer.digest, result_marker) != 0) {
    // Swapping with an empty digest frees its storage, which clear() would keep, before the walk
    // reads what may be a long answer text.
    ResponseDigest().swap(answer.digest);
    walk(run, answer.response);
  } else if (FindItem(answer.digest, observation_marker) != 0) {
    ReportObservation(run, answer.digest);
  } else {
    ReportUnexpectedAnswer(run);
  }
}

LineSink::LineSink(RunContext& run, std::string path, SinkFile kind)
    : run_(run),
      path_(std::move(path)),
      write_path_(kind == SinkFile::kResult ? StagedPath(run, path_) : path_),
      kind_(kind),
      failed_(kind == SinkFile::kResult && IsUnwritableResult(run, path_)) {}

// Writes whatever is still pending; a failed or empty sink writes nothing.
LineSink::~LineSink() { Flush(); }

void LineSink::Add(std::string line) {
  // Lines added after a drop are discarded at once.
  if (failed_) return;
  pending_.emplace_back(std::move(line));
  if (pending_.size() >= kSinkBatch) Flush();
}

void LineSink::Flush() {
  // An empty batch is never written, so a sink that got no lines never creates its file.
  if (pending_.empty()) return;
  // A debug dump's failed batch is lost alone: failed_ stays false and later batches still go out.
  if (!WRITEFILE(run_, write_path_, pending_) && kind_ == SinkFile::kResult) {
    failed_ = true;
    // Both drops use the real path_, not the staged path.
    DropUnwritableResult(run_, path_);
    DropStagedList(run_, path_);
  }
  // Cleared after success and failure alike, so a refused batch is never retried.
  pending_.clear();
}

}  // namespace vezorad
