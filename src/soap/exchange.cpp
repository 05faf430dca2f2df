// SPDX-License-Identifier: Apache-2.0
#include "soap/exchange.h"

#include <memory>
#include <vector>

#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEmptyAnswer = "Error;cRespuesta esta VACIO";
constexpr std::string_view kNoWsfecredClient = "NO se Pudo Crear el Objeto oWSFE;se Cancela el Programa";
constexpr std::string_view kContentType = "text/xml;charset=UTF-8";

// The loginCms envelope, one line at a time, every line ended by CR LF.
std::string LoginCmsEnvelope(std::string_view signed_request_base64) {
  std::string envelope;
  envelope += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  envelope += kCrLf;
  envelope +=
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  envelope += kCrLf;
  envelope += "<soap:Body>";
  envelope += kCrLf;
  envelope += "    <loginCms xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\">";
  envelope += kCrLf;
  envelope += "    <in0>";
  envelope += signed_request_base64;
  envelope += "</in0>";
  envelope += kCrLf;
  envelope += "    </loginCms>";
  envelope += kCrLf;
  envelope += "</soap:Body>";
  envelope += kCrLf;
  envelope += "</soap:Envelope>";
  envelope += kCrLf;
  return envelope;
}

// Posts with the answer bounded to `megabytes` MiB; an answer growing past
// it becomes a send failure described by `description`, so the top-level
// handler reports it with the host like any send that cannot complete.
platform::HttpResponse BoundedPost(platform::HttpClient& client, const std::string& url,
                                   const std::vector<platform::HttpHeader>& headers,
                                   const std::string& body, long megabytes,
                                   const std::string& description) {
  client.LimitAnswer(static_cast<std::uint64_t>(megabytes) << 20);
  try {
    return client.Post(url, headers, body);
  } catch (const platform::AnswerTooLarge& failure) {
    throw platform::SendFailure(failure.code(), description);
  }
}

// A long answer is split between tags as it arrives, never copied whole
// after it; a debug run keeps the answer as it arrived as well, so it is
// split after.
bool SplitsWhileSending(const RunContext& run) { return !run.settings.LDEBUG; }

}  // namespace

std::string ReplaceWsaaEntities(std::string_view answer) {
  // "&amp;" goes last, so exactly one level of escaping is removed.
  std::string text = STRTRAN(answer, "&lt;", "<");
  text = STRTRAN(text, "&gt;", ">");
  text = STRTRAN(text, "&quot;", "\"");
  text = STRTRAN(text, "&apos;", "'");
  return STRTRAN(text, "&amp;", "&");
}

std::optional<std::string> LLAMARALWSAA(RunContext& run, std::string_view signed_request_base64) {
  RoutineScope scope("LLAMARALWSAA");
  std::unique_ptr<platform::HttpClient> client = run.os.system.CreateHttpClient();
  if (!client) {
    PlainBox(run, "", "NO se Pudo Crear el Objeto oWSAA;se Cancela el Programa");
    return std::nullopt;
  }
  const std::string envelope = LoginCmsEnvelope(signed_request_base64);
  const std::vector<platform::HttpHeader> headers = {
      {"SOAPAction:", "None"},
      {"Content-Type", std::string(kContentType)},
  };
  std::string answer =
      BoundedPost(*client, run.settings.CWSAAURL, headers, envelope, kWsaaAnswerMegabytes,
                  "RESPUESTA DE WSAA MAYOR QUE " + std::to_string(kWsaaAnswerMegabytes) + " MB")
          .body;
  if (answer.empty()) {
    PlainBox(run, "", kEmptyAnswer);
  } else {
    answer = ReplaceWsaaEntities(answer);
  }
  return SplitTags(answer);
}

WsnegSend PrepareWsnegSend(const RunContext& run, std::string_view envelope,
                           std::string_view action) {
  WsnegSend send;
  send.url = run.settings.CWSNEGURL;
  send.headers = {
      {"SOAPAction", action.empty() ? std::string("NONE") : std::string(action)},
      {"Content-Type", std::string(kContentType)},
      {"Connection", "Keep-Alive"},
  };
  send.envelope = std::string(envelope);
  send.megabytes = run.settings.install.MAX_ANSWER_MB;
  send.split_tags = SplitsWhileSending(run);
  send.may_hold = !run.settings.LDEBUG;
  return send;
}

std::optional<std::string> SendToWsneg(platform::System& system, const WsnegSend& send) {
  std::unique_ptr<platform::HttpClient> client = system.CreateHttpClient();
  if (!client) return std::nullopt;
  client->SplitAnswerTags(send.split_tags);
  if (send.hold) client->HoldAnswer(send.hold_after, send.hold);
  return BoundedPost(*client, send.url, send.headers, send.envelope, send.megabytes,
                     "RESPUESTA MAYOR QUE MAX_ANSWER_MB (" + std::to_string(send.megabytes) +
                         " MB)")
      .body;
}

std::optional<std::string> TakeWsnegAnswer(RunContext& run, std::optional<std::string> answer) {
  if (!answer) {
    RaiseFailure(run, FailureClass::kTransport);
    PlainBox(run, "", kNoWsfecredClient);
    // A failing run always leaves its line, also when its box went unseen.
    WRITEFILE(run, run.settings.CFILEERROR, kNoWsfecredClient);
    return std::nullopt;
  }
  if (answer->empty()) PlainBox(run, "", kEmptyAnswer);
  if (SplitsWhileSending(run)) return answer;
  // Every answer of a debug run is kept as it arrived, across runs.
  WRITEFILE(run, "rawresponse.txt", *answer);
  return SplitTags(*answer);
}

std::optional<std::string> LLAMARALWSNEG(RunContext& run, std::string_view envelope,
                                         std::string_view action) {
  RoutineScope scope("LLAMARALWSNEG");
  return TakeWsnegAnswer(run, SendToWsneg(run.os.system, PrepareWsnegSend(run, envelope, action)));
}

}  // namespace vezorad
