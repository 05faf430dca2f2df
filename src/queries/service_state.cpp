// SPDX-License-Identifier: Apache-2.0
// CONSULTARESTADO (transaction ST): whether the services answer, without a
// certificate or a ticket. WSFECRED is asked with its dummy operation, which
// reports its application, authentication and database servers; WSAA's
// contract has no such operation, so its WSDL is fetched from its host over
// the same trusted HTTPS, and all three count as "OK" when it comes back.
// One line per service in "tamugfc_estado.csv"; an error-file line for each
// service that is not "OK" everywhere; unless silent, one box with both.
//
// A send that cannot complete is this transaction's answer, not an
// unexpected failure: it is reported as the service's state and the other
// service is still asked.
#include <array>

#include "auth/connection.h"
#include "platform/platform.h"
#include "queries/child_records.h"
#include "queries/named_records.h"
#include "queries/operation.h"
#include "queries/queries.h"
#include "queries/result_files.h"
#include "soap/envelope.h"
#include "soap/exchange.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/result_line.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr std::string_view kResultFile = result_files::kServiceState;
constexpr std::string_view kUnavailable = " NO DISPONIBLE - ";
constexpr std::string_view kNoState = "RESPUESTA SIN ESTADO";
constexpr std::string_view kNoWsdl = "RESPUESTA SIN WSDL";
constexpr std::array<std::string_view, 3> kServers = {"appserver", "authserver", "dbserver"};

// What one service said: its three servers' states (empty when unknown) or
// why they are unknown.
struct ServiceState {
  std::string name;
  std::array<std::string, 3> servers;
  std::string failure;  // empty when the service answered with its states

  bool AllOk() const {
    if (!failure.empty()) return false;
    for (const std::string& s : servers) {
      if (s != "OK") return false;
    }
    return true;
  }
  // "appserver OK, authserver OK, dbserver OK", or the failure.
  std::string Summary() const {
    if (!failure.empty()) return failure;
    std::string text;
    for (std::size_t i = 0; i < kServers.size(); ++i) {
      if (i > 0) text.append(", ");
      text.append(kServers[i]).append(" ").append(servers[i]);
    }
    return text;
  }
};

// The failure text of a send: its own description, then the host.
std::string SendFailureCause(const platform::SendFailure& failure, const std::string& host) {
  return failure.text() + " - " + host;
}

// The dummy request: the operation has no input, so the Body is empty.
std::string DummyEnvelope() {
  std::string head = "<soapenv:Envelope xmlns:soapenv=\"";
  head.append(kSoapEnvelopeNamespace).append("\" xmlns:rem=\"");
  head.append(kWsfecredNamespace).append("\">");
  std::string out = EnvelopeLine(0, head);
  out.append(EnvelopeLine(3, "<soapenv:Header/>"));
  out.append(EnvelopeLine(3, "<soapenv:Body>"));
  out.append(EnvelopeLine(3, "</soapenv:Body>"));
  out.append(EnvelopeLine(0, "</soapenv:Envelope>"));
  return out;
}

ServiceState AskWsfecred(RunContext& run, const std::string& cuit, const std::string& host) {
  ServiceState state{"WSFECRED", {}, {}};
  const std::string envelope = DummyEnvelope();
  // The copies of every exchange; the request holds no credentials. A copy
  // that cannot be written does not keep the state from being asked.
  run.os.files.Write(run.settings.CPATHIN + "pedidogfc_" + cuit + ".xml", envelope, false);
  std::optional<std::string> response;
  try {
    response = LLAMARALWSNEG(run, envelope, WsdlSoapAction("dummy"));
  } catch (const platform::SendFailure& failure) {
    state.failure = SendFailureCause(failure, host);
    return state;
  }
  if (!response) {
    state.failure = "NO SE PUDO CREAR EL CLIENTE HTTP";
    return state;
  }
  const std::string copy = run.settings.CPATHIN + "respuestagfc_" + cuit + ".xml";
  if (run.os.files.Write(copy, *response, false)) run.os.files.Append(copy, "\x1A");

  TXmlDocument document;
  document.Read(*response);
  const TXmlNode* result = FindBodyElement(document, "dummyReturn");
  if (!ClosesEnvelope(document) || result == nullptr) {
    state.failure = kNoState;
    return state;
  }
  for (std::size_t i = 0; i < kServers.size(); ++i) {
    state.servers[i] = ALLTRIM(ChildText(result, kServers[i]));
  }
  return state;
}

// Whether `body` is a whole WSDL: its root element is "definitions" (with
// any prefix) and it is closed.
bool IsWsdl(std::string_view body) {
  TXmlDocument document;
  document.Read(body);
  for (const TXmlNode* node = document.oRoot()->oChild(); node != nullptr; node = node->oNext()) {
    if (node->nType() != kXmlElement) continue;
    std::string_view name = node->cName();
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name != "definitions") return false;
    std::string_view tail = body;
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\r' || tail.back() == '\n' ||
                             tail.back() == '\t')) {
      tail.remove_suffix(1);
    }
    return tail.size() >= 12 && tail.substr(tail.size() - 12) == "definitions>";
  }
  return false;
}

ServiceState AskWsaa(RunContext& run, const std::string& host) {
  ServiceState state{"WSAA", {}, {}};
  std::unique_ptr<platform::HttpClient> client = run.os.system.CreateHttpClient();
  if (!client) {
    state.failure = "NO SE PUDO CREAR EL CLIENTE HTTP";
    return state;
  }
  platform::HttpResponse response;
  try {
    response = client->Get("https://" + host + "/ws/services/LoginCms?wsdl");
  } catch (const platform::SendFailure& failure) {
    state.failure = SendFailureCause(failure, host);
    return state;
  }
  if (response.status != 200) {
    state.failure = "HTTP " + std::to_string(response.status);
  } else if (!IsWsdl(response.body)) {
    state.failure = kNoWsdl;
  } else {
    state.servers = {"OK", "OK", "OK"};
  }
  return state;
}

}  // namespace

FlagList CONSULTARESTADO(RunContext& run, const std::string& cuit, const std::string& environment,
                         bool /*debug*/, const std::vector<std::string>& /*positions*/) {
  RoutineScope scope("CONSULTARESTADO");
  BORRA(run, OutputPath(run, kResultFile));
  SetEndpoints(run.settings, environment);

  const std::array<ServiceState, 2> states = {
      AskWsfecred(run, cuit, WsfecredHost(run.settings, environment)),
      AskWsaa(run, WsaaHost(run.settings, environment))};

  {
    LineSink sink(run, OutputPath(run, kResultFile));
    for (const ServiceState& state : states) {
      sink.Add(ResultLine(run, {state.name, state.servers[0], state.servers[1], state.servers[2]}));
    }
  }
  std::string box = "ESTADO DE LOS SERVICIOS\r\n";
  for (const ServiceState& state : states) {
    box.append("\r\n").append(state.name).append(": ").append(state.Summary());
    if (!state.AllOk()) {
      WRITEFILE(run, run.settings.CFILEERROR,
                "SERVICIO " + state.name + std::string(kUnavailable) + state.Summary());
    }
  }
  if (!run.settings.LSILENCIOSO) PlainBox(run, run.settings.CVERSION, box);
  return {};
}

}  // namespace vezorad
