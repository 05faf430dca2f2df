// SPDX-License-Identifier: Apache-2.0
// The skeleton every WSFECRED transaction follows: the common envelope, the
// request and answer copies, one exchange from connection to error check,
// and the three ways a query reads its digest (lookup, row walk,
// observation report) plus the report of an unexpected answer.
//
// Contracts shared by every routine here:
// - texts are 1252 bytes; every file line goes through WRITEFILE (CR LF);
// - boxes are titled CVERSION and suppressed in silent mode, except the
//   "NO SE PUDO CREAR " box of a request copy that cannot be created;
// - values put into an envelope are XML-escaped (`&`, `<`, `>`), so no value
//   can change the structure of a request; plain values go out unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/connection.h"
#include "soap/digest.h"
#include "soap/service_errors.h"
#include "soap/xml_reader.h"
#include "util/result_line.h"
#include "util/run_context.h"

namespace vezorad {

// Namespaces of every WSFECRED request.
inline constexpr std::string_view kSoapEnvelopeNamespace =
    "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kWsfecredNamespace =
    "http://ar.gob.afip.wsfecred/FECredService/";

// kUnexpectedAnswer: soap/service_errors.h.

// The three arguments every query receives first.
struct QueryCommon {
  std::string cuit;         // represented CUIT
  std::string environment;  // "P" production, anything else testing
  bool debug = false;
};

// `&`, `<` and `>` written as entity references; every other byte unchanged.
std::string XmlEscape(std::string_view value);

// One envelope line: `indent` spaces, `text`, CR LF.
std::string EnvelopeLine(int indent, std::string_view text);
// One element line: `indent` spaces, <name>escaped value</name>, CR LF.
std::string ElementLine(int indent, std::string_view name, std::string_view value);

// The whole request: the common head (lines 1 to 9) around the given body
// lines, then the common tail. Token, sign and CUIT are escaped.
std::string BuildEnvelope(std::string_view request_element, std::string_view token,
                          std::string_view sign, std::string_view cuit,
                          std::string_view body_lines);

// The envelope with whatever stands between <token> and </token> and between
// <sign> and </sign> replaced by eight asterisks; every other byte as given.
std::string MaskCredentials(std::string_view envelope);

// The SOAPAction of a request: the service namespace followed by the request
// element (the first contract, as always sent) or, with the contract setting
// v2, by the operation the WSDL binds to it (the element without its
// "Request" suffix).
std::string SoapAction(const RunContext& run, std::string_view request_element);

// The SOAPAction the WSDL binds to `operation`: the service namespace
// followed by the operation name, whatever the contract setting. Every
// operation beyond the first transactions' is called with it.
std::string WsdlSoapAction(std::string_view operation);

// Full path of a file in the output folder (CPATHOUT + name).
std::string OutputPath(const RunContext& run, std::string_view name);

// The answer of one exchange that passed the error check.
struct Answer {
  std::string response;    // the text LLAMARALWSNEG returned
  ResponseDigest digest;   // its digest with the selector "TODOS"
};

// Steps 3 to 8 of one exchange, as RunExchange takes them: the answer text
// once the request and answer copies are kept, before any reading of it.
// Nothing when a step failed; every failure has been reported where it
// happened. For a query that reads a long answer once itself; that query
// checks AnswerComplete before it writes anything.
std::optional<std::string> PostExchange(RunContext& run, const QueryCommon& common,
                                        std::string_view request_element,
                                        std::string_view body_lines);

// The same exchange with the SOAPAction given instead of the query's own.
std::optional<std::string> PostExchange(RunContext& run, const QueryCommon& common,
                                        std::string_view request_element,
                                        std::string_view body_lines, std::string_view action);

// The send step of an exchange: posts `envelope`, built with `ticket`, with
// SOAPAction `action`, and returns the answer as LLAMARALWSNEG does (tags
// split), or nothing after its report.
using EnvelopeSend = std::function<std::optional<std::string>(
    RunContext& run, const AccessTicket& ticket, const std::string& envelope,
    const std::string& action)>;

// PostExchange with the query's own SOAPAction and the send step given
// instead of LLAMARALWSNEG; every other step, and their order, the same.
std::optional<std::string> PostExchangeVia(RunContext& run, const QueryCommon& common,
                                           std::string_view request_element,
                                           std::string_view body_lines,
                                           const EnvelopeSend& send);

// Whether the answer read into `document` arrived whole (its Envelope is
// closed). An answer cut short, an empty one, or a body that holds no SOAP
// envelope is no result: it is reported as an unexpected answer
// (ReportUnexpectedAnswer) and false is returned, before anything of it is
// written to a result file.
bool AnswerComplete(RunContext& run, const TXmlDocument& document);

// Steps 3 to 10 of one exchange: connects, builds and keeps the request copy
// (token and sign masked), posts, keeps the answer copy (plus 0x1A), digests,
// checks that the answer is complete (AnswerComplete) and checks for service
// errors. Nothing when any of them failed; every failure has been reported
// where it happened.
std::optional<Answer> RunExchange(RunContext& run, const QueryCommon& common,
                                  std::string_view request_element,
                                  std::string_view body_lines);

// RunExchange with the WSDL's SOAPAction (WsdlSoapAction of the request
// element without its "Request" suffix) in both contract settings.
std::optional<Answer> RunWsdlExchange(RunContext& run, const QueryCommon& common,
                                      std::string_view request_element,
                                      std::string_view body_lines);

// Row walk: when `marker` is in the digest, every later item named `key`
// starts a row of `field_count` values, taken from the key item itself or
// from the item after it; each row is appended to `path` as one line of
// values joined by commas. A row running past the end of the digest gets
// empty values for the missing items. False when the marker is absent.
bool RowWalk(RunContext& run, const ResponseDigest& digest, std::string_view marker,
             std::string_view key, bool fields_after_key, std::size_t field_count,
             const std::string& path);

// Observation report: the first CODIGO and DESCRIPCION of the whole digest,
// trimmed, in a box (code CR LF description) unless silent and as the
// error-file line "code - description".
void ReportObservation(RunContext& run, const ResponseDigest& digest);

// An answer with neither result nor observation: the box unless silent, and
// always the error-file line, so that a silent run leaves a trace.
void ReportUnexpectedAnswer(RunContext& run);

// Steps 11 to 13 of a list query whose lines are read from the answer's XML:
// when the digest holds `result_marker`, `walk` reads the answer text (the
// digest is released first, the walk does not need it); otherwise an
// observation under `observation_marker` is reported, and failing that the
// answer is reported as unexpected.
void ReadListAnswer(RunContext& run, Answer& answer, std::string_view result_marker,
                    std::string_view observation_marker,
                    void (*walk)(RunContext& run, std::string_view response));

// What a LineSink writes, and so what a failed write means.
enum class SinkFile {
  // A result file: a write that fails drops the file (DropUnwritableResult:
  // removed, reported once, nothing more written to it in this run).
  kResult,
  // A debug dump: a write that fails loses that batch and nothing else.
  kDebugDump,
};

// Appends lines to one file through WRITEFILE in batches; the file holds
// every line, in order, once Flush (or the destructor) has run. A result
// file's lines go to its staged path (util/staged_lists.h: its temporary
// while the run stages its lists, else the file itself). A result
// file that cannot be written is dropped at the first failed batch: it is
// removed and reported, the sink writes nothing more, and failed() says so,
// so that a walk can stop fetching more of what it cannot keep. A sink on a
// result already dropped in this run writes nothing from the start.
class LineSink {
 public:
  LineSink(RunContext& run, std::string path, SinkFile kind = SinkFile::kResult);
  ~LineSink();
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;
  void Add(std::string line);
  void Flush();
  // True once the result file has been dropped (never for a debug dump).
  bool failed() const { return failed_; }
  // The run the lines are written for.
  const RunContext& run() const { return run_; }

 private:
  RunContext& run_;
  std::string path_;
  std::string write_path_;
  SinkFile kind_;
  bool failed_;
  std::vector<std::optional<std::string>> pending_;
};

}  // namespace vezorad
