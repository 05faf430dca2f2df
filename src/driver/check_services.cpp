// SPDX-License-Identifier: Apache-2.0
#include "driver/check_services.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "auth/connection.h"
#include "queries/operation.h"

namespace vezorad {
namespace {

// The text between <name> and </name> in `body`; empty when missing.
std::string ElementText(const std::string& body, const std::string& name) {
  // Only the first plain <name> counts: a tag with attributes or a namespace prefix is not matched
  // and gives the empty text.
  const std::string open = "<" + name + ">";
  const std::size_t start = body.find(open);
  if (start == std::string::npos) return std::string();
  // The search for the closing tag starts at the opening one, so a closing tag that stands before
  // it is ignored.
  const std::size_t end = body.find("</" + name + ">", start);
  if (end == std::string::npos) return std::string();
  return body.substr(start + open.size(), end - start - open.size());
}

// An envelope with an empty body. Being non-empty, it is what makes Exchange send a POST rather
// than a GET.
std::string DummyEnvelope() {
  std::string out = "<soapenv:Envelope xmlns:soapenv=\"";
  out.append(kSoapEnvelopeNamespace).append("\" xmlns:rem=\"");
  out.append(kWsfecredNamespace).append("\">\r\n");
  out.append("   <soapenv:Header/>\r\n   <soapenv:Body>\r\n   </soapenv:Body>\r\n");
  out.append("</soapenv:Envelope>\r\n");
  return out;
}

// When Exchange returns, exactly one of the two is set: the failure when no client could be made
// or SendFailure was thrown, otherwise the response.
struct Outcome {
  std::optional<platform::HttpResponse> response;
  std::optional<platform::SendFailure> failure;
};

// One exchange: a GET when `body` is empty, else the dummy POST.
Outcome Exchange(platform::Services& os, const std::string& url, const std::string& body) {
  Outcome outcome;
  std::unique_ptr<platform::HttpClient> client = os.system.CreateHttpClient();
  if (!client) {
    // Code 0 is in none of StageOfSendFailure's cases, so it is reported at the answer step, after
    // NOMBRE, CONEXION and TLS are marked OK.
    outcome.failure.emplace(0, "NO SE PUDO CREAR EL CLIENTE HTTP");
    return outcome;
  }
  try {
    if (body.empty()) {
      outcome.response = client->Get(url);
    } else {
      // Only the POST gets this limit (1 << 20 = 1048576); the WSDL's GET is sent without it.
      client->LimitAnswer(1 << 20);
      outcome.response = client->Post(
          url,
          {{"SOAPAction", std::string(kWsfecredNamespace) + "dummy"},
           {"Content-Type", "text/xml;charset=UTF-8"}},
          body);
    }
  } catch (const platform::SendFailure& failure) {
    // Only SendFailure is caught; any other exception leaves CheckService and CheckServices.
    outcome.failure = failure;
  }
  return outcome;
}

void Add(CheckList& checks, std::string name, CheckLevel level, std::string value,
         std::string remedy = {}) {
  // The braces fill the fields in their declared order: name, level, value, remedy.
  checks.push_back(CheckResult{std::move(name), level, std::move(value), std::move(remedy)});
}

// The results of one service: the steps up to the one that failed, or all
// of them and the answer's own check.
void CheckService(platform::Services& os, const RunSettings& s, const std::string& service,
                  const std::string& host, const std::string& url, const std::string& body,
                  CheckList& checks) {
  const Outcome outcome = Exchange(os, url, body);
  // For example, WSFECRED with CTIPOSERVIDOR "P" gives "WSFECRED_HOST_PROD"; any other value of
  // CTIPOSERVIDOR gives the _TEST setting.
  const std::string host_key = service == "WSAA" ? "WSAA_HOST_" : "WSFECRED_HOST_";
  const std::string host_setting = host_key + (s.CTIPOSERVIDOR == "P" ? "PROD" : "TEST");
  if (outcome.failure) {
    // The client's text, with its code unless the text names it already.
    const std::string code = "(" + std::to_string(outcome.failure->code()) + ")";
    std::string cause = outcome.failure->text();
    if (cause.find(code) == std::string::npos) cause += " " + code;
    // Each stage adds OK for the steps before it and ERROR for its own, then returns, so no later
    // step of this service is reported.
    switch (StageOfSendFailure(outcome.failure->code())) {
      case SendStage::kResolve:
        Add(checks, service + " NOMBRE", CheckLevel::kError, host + ": " + cause,
            "REVISE " + host_setting + ", EL DNS Y EL PROXY DEL EQUIPO");
        return;
      case SendStage::kConnect:
        Add(checks, service + " NOMBRE", CheckLevel::kOk, host);
        Add(checks, service + " CONEXION", CheckLevel::kError, host + ": " + cause,
            "REVISE LA RED, EL FIREWALL, EL PROXY Y " + host_setting +
                " (CONNECT_TIMEOUT=" + std::to_string(s.install.CONNECT_TIMEOUT) + ")");
        return;
      case SendStage::kTls:
        Add(checks, service + " NOMBRE", CheckLevel::kOk, host);
        Add(checks, service + " CONEXION", CheckLevel::kOk, host);
        Add(checks, service + " TLS", CheckLevel::kError, host + ": " + cause,
            s.install.CA_FILE.empty()
                ? std::string("INSTALE LAS AUTORIDADES CERTIFICANTES DEL SISTEMA "
                              "(Debian: ca-certificates) O INDIQUE UN ARCHIVO EN CA_FILE")
                : "CA_FILE (" + s.install.CA_FILE +
                      ") NO CONFIA EN EL SERVIDOR: INDIQUE EL ARCHIVO DE LA AUTORIDAD QUE LO EMITIO");
        return;
      // This is also the stage of every code that StageOfSendFailure does not list.
      case SendStage::kAnswer:
        Add(checks, service + " NOMBRE", CheckLevel::kOk, host);
        Add(checks, service + " CONEXION", CheckLevel::kOk, host);
        Add(checks, service + " TLS", CheckLevel::kOk, "CONFIABLE");
        Add(checks, service == "WSAA" ? "WSAA WSDL" : "WSFECRED DUMMY", CheckLevel::kError,
            host + ": " + cause, "REINTENTE MAS TARDE; SI SIGUE, REVISE TIMEOUT Y EL PROXY");
        return;
    }
  }
  // Reached only without a failure, so the response is set and the dereference below has a value.
  Add(checks, service + " NOMBRE", CheckLevel::kOk, host);
  Add(checks, service + " CONEXION", CheckLevel::kOk, host);
  Add(checks, service + " TLS", CheckLevel::kOk, "CONFIABLE");
  const platform::HttpResponse& answer = *outcome.response;
  if (service == "WSAA") {
    // The WSDL is accepted on status 200 with "definitions" anywhere in the body; no other part of
    // it is examined.
    const bool wsdl = answer.status == 200 && answer.body.find("definitions") != std::string::npos;
    Add(checks, "WSAA WSDL", wsdl ? CheckLevel::kOk : CheckLevel::kError,
        wsdl ? "HTTP 200, WSDL RECIBIDO"
             : "HTTP " + std::to_string(answer.status) + ", SIN WSDL",
        wsdl ? std::string() : "REVISE " + host_setting + ": NO RESPONDE COMO WSAA");
    return;
  }
  const std::string app = ElementText(answer.body, "appserver");
  const std::string auth = ElementText(answer.body, "authserver");
  const std::string db = ElementText(answer.body, "dbserver");
  const std::string states = "appserver " + (app.empty() ? "?" : app) + ", authserver " +
                             (auth.empty() ? "?" : auth) + ", dbserver " + (db.empty() ? "?" : db);
  // All three states must be exactly "OK" and the status 200. Any other mix falls to the branches
  // below.
  if (answer.status == 200 && app == "OK" && auth == "OK" && db == "OK") {
    Add(checks, "WSFECRED DUMMY", CheckLevel::kOk, states);
  } else if (app.empty() && auth.empty() && db.empty()) {
    Add(checks, "WSFECRED DUMMY", CheckLevel::kError,
        "HTTP " + std::to_string(answer.status) + ", RESPUESTA SIN ESTADO",
        "REVISE " + host_setting + ": NO RESPONDE COMO WSFECRED");
  } else {
    // Some states are present but not all are OK, or all are OK but the status is not 200.
    Add(checks, "WSFECRED DUMMY", CheckLevel::kError, states,
        "EL SERVICIO DE AFIP NO ESTA DISPONIBLE: REINTENTE MAS TARDE");
  }
}

}  // namespace

// Code 0 and every code not listed here fall to the default and are taken as a failure at the
// answer step.
SendStage StageOfSendFailure(int code) {
  switch (code) {
    // libcurl: proxy or host not resolved.
    case 5:
    case 6:
    // WinHTTP: ERROR_WINHTTP_NAME_NOT_RESOLVED.
    case 12007:
      return SendStage::kResolve;
    // libcurl: could not connect, operation timed out.
    case 7:
    case 28:
    // WinHTTP: time-out, cannot connect, connection error.
    case 12002:
    case 12029:
    case 12030:
      return SendStage::kConnect;
    // libcurl: TLS connect error, local certificate, cipher, peer's
    // certificate not trusted, CA file, CRL, issuer check.
    case 35:
    case 53:
    case 54:
    case 58:
    case 59:
    case 60:
    case 66:
    case 77:
    case 80:
    case 82:
    case 83:
    case 90:
    case 91:
    // WinHTTP: secure failure, secure channel error, certificate name, date,
    // authority, revocation, wrong usage, client certificate needed.
    case 12175:
    case 12157:
    case 12037:
    case 12038:
    case 12045:
    case 12057:
    case 12169:
    case 12179:
    case 12044:
      return SendStage::kTls;
    default:
      return SendStage::kAnswer;
  }
}

// Any CTIPOSERVIDOR other than "P" selects "H". The two services are checked one after the other,
// and a WSAA failure does not stop WSFECRED's check.
void CheckServices(platform::Services& os, const RunSettings& s, CheckList& checks) {
  const std::string environment = s.CTIPOSERVIDOR == "P" ? "P" : "H";
  const std::string wsaa = WsaaHost(s, environment);
  const std::string wsfecred = WsfecredHost(s, environment);
  // The empty body makes this exchange a GET of the WSDL.
  CheckService(os, s, "WSAA", wsaa, "https://" + wsaa + "/ws/services/LoginCms?wsdl", std::string(),
               checks);
  CheckService(os, s, "WSFECRED", wsfecred, "https://" + wsfecred + "/wsfecred/FECredService",
               DummyEnvelope(), checks);
}

}  // namespace vezorad
