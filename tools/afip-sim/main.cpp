// SPDX-License-Identifier: Apache-2.0
// afip-sim: a local simulator of AFIP's WSAA and WSFECRED over HTTPS.
// See README.md beside this file for what it does and how to drive it.
#include <httplib.h>
#include <openssl/evp.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "cms_verifier.h"
#include "fault_plan.h"
#include "fecred_service.h"
#include "login_service.h"
#include "request_log.h"
#include "sim_options.h"
#include "sim_time.h"
#include "soap_request.h"
#include "ticket_issuer.h"

namespace afipsim {
namespace {

// Wall-clock milliseconds since the epoch: the "now" given to the services and used for log times.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// std::nullopt is returned only when the file cannot be opened.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The ticket secret: a digest of the server key, so tickets stay valid across
// restarts with the same PKI folder and no secret is stored anywhere else.
std::string ticket_secret(const std::string& key_path) {
  const auto key = read_file(key_path);
  // The exception reaches main, which prints it and exits with 1.
  if (!key) throw std::runtime_error("cannot read " + key_path);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The secret is the raw 32-byte SHA-256 digest, binary and not hex.
  EVP_Digest(key->data(), key->size(), md, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(md), len);
}

void send(const HttpAnswer& a, httplib::Response& res) {
  res.status = a.status;
  // Without a stream function, the body goes out whole with its length.
  if (!a.more) {
    res.set_content(a.body, a.content_type.c_str());
    if (a.content_type.empty()) {
      // The HTTP library writes "text/plain" when the header is missing; an
      // empty value is the closest it allows to an answer without a type.
      res.headers.erase("Content-Type");
      res.headers.emplace("Content-Type", "");
    }
    return;
  }
  // The state is shared because the HTTP library may copy the provider. The first call writes
  // body, and later calls pull parts from more until it returns false, which ends the stream.
  struct Stream {
    std::string first;
    std::function<bool(std::string&)> more;
    bool started = false;
  };
  auto s = std::make_shared<Stream>(Stream{a.body, a.more});
  res.set_chunked_content_provider(a.content_type, [s](size_t, httplib::DataSink& sink) {
    if (!s->started) {
      s->started = true;
      return sink.write(s->first.data(), s->first.size());
    }
    std::string part;
    if (!s->more(part)) {
      sink.done();
      return true;
    }
    // An empty part writes nothing and returns true, so the provider is simply called again.
    return part.empty() || sink.write(part.data(), part.size());
  });
}

// verifier_ and issuer_ are declared before login_ and fecred_, and members are built in
// declaration order, so the references these take are already valid. issuer_ is shared, so tickets
// issued by login_ can be checked by fecred_.
class Simulator {
 public:
  // Hours and minutes become milliseconds; for example 12 hours gives 43,200,000 and 0.5 minutes
  // gives 30,000. "afip-sim" becomes the host name in WSAA faults.
  explicit Simulator(const SimOptions& o)
      : options_(o),
        verifier_(o.pki_dir + "/ca.pem"),
        issuer_(ticket_secret(o.pki_dir + "/server.key")),
        login_(verifier_, issuer_,
               LoginSettings{o.replay_check, static_cast<int64_t>(o.ticket_hours * 3600.0 * 1000.0), "afip-sim",
                             static_cast<int64_t>(o.replay_lapse_minutes * 60.0 * 1000.0)}),
        fecred_(issuer_, FecredSettings{o.seed, o.size, o.contract, o.page_size, o.endless_pages, o.pending_notes}),
        log_(o.log_file) {
    if (!o.control_file.empty()) control_ = std::make_unique<ControlFile>(o.control_file);
  }

  // An action comes first from the control file, then from the global fault option, then from
  // apply_then_drop by operation name. apply_then_drop applies only to wsfecred and only when the
  // body parses as SOAP.
  void serve(Service service, const httplib::Request& req, httplib::Response& res) {
    std::optional<FaultAction> action;
    if (control_) action = control_->take(service);
    if (!action && options_.fault.kind != FaultKind::none) action = options_.fault;
    if (!action && service == Service::wsfecred && !options_.apply_then_drop.empty()) {
      if (const auto request = SoapRequest::parse(req.body)) {
        std::string op = request->operation();
        // A trailing "Request" is stripped, so "FooRequest" matches a name given as "Foo". An
        // operation named exactly "Request" is left as is.
        if (op.size() > 7 && op.compare(op.size() - 7, 7, "Request") == 0) op.resize(op.size() - 7);
        for (const std::string& named : options_.apply_then_drop) {
          if (named != op) continue;
          FaultAction drop;
          drop.kind = FaultKind::apply_then_drop;
          action = drop;
        }
      }
    }
    // Without any action, the default FaultAction is used, which the switch below treats as an
    // ordinary answer.
    const FaultAction act = action.value_or(FaultAction{});

    // The request is logged before any answer is built, so it is recorded even when the answer
    // sleeps, is dropped or never ends.
    LoggedRequest entry;
    entry.time = format_log_time(now_ms() / 1000);
    entry.method = req.method;
    entry.path = req.path;
    for (const auto& [k, v] : req.params) {
      if (!entry.query.empty()) entry.query += '&';
      entry.query += v.empty() ? k : k + "=" + v;
    }
    entry.service = service == Service::wsaa ? "wsaa" : "wsfecred";
    entry.answer = act.describe();
    entry.connection = req.remote_addr + ":" + std::to_string(req.remote_port);
    entry.body = req.body;
    for (const auto& [k, v] : req.headers) {
      // These are address entries the HTTP library adds to the header map; the connection field
      // already holds the peer address.
      if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
      entry.headers.emplace_back(k, v);
    }
    log_.write(entry);

    // Any GET is answered with describe; only LoginCms has a GET route. The wsdl parameter is
    // matched in any case, so "?WSDL" counts too.
    auto normal = [&] {
      const int64_t t = now_ms();
      if (req.method == "GET") {
        bool wsdl = false;
        for (const auto& [k, v] : req.params) {
          std::string key = k;
          for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          wsdl = wsdl || key == "wsdl";
        }
        return login_.describe(wsdl);
      }
      return service == Service::wsaa ? login_.handle(req.body, t)
                                      : fecred_.handle(req.body, t, req.get_header_value("SOAPAction"));
    };
    HttpAnswer a;
    switch (act.kind) {
      case FaultKind::none: a = normal(); break;
      case FaultKind::slow:
        // The delay comes before the answer is built, so the services see the time after the
        // sleep.
        std::this_thread::sleep_for(std::chrono::seconds(act.slow_seconds));
        a = normal();
        break;
      // The default HttpAnswer is sent, with its status and an empty body.
      case FaultKind::empty: break;
      case FaultKind::html:
        a.status = 503;
        a.content_type = "text/html";
        a.body =
            "<html><head><title>503 Service Unavailable</title></head><body><h1>Service Unavailable</h1>"
            "<p>The server is temporarily unable to service your request due to maintenance downtime or capacity "
            "problems. Please try again later.</p></body></html>";
        break;
      case FaultKind::soap500:
        a = service == Service::wsaa
                ? login_.fault("wsaa.unavailable", "El servicio de autenticación no está disponible")
                : fecred_.fault("[wscommon_999] Error interno del servicio. Reintente más tarde.", now_ms());
        break;
      case FaultKind::masked: a = masked_answer(now_ms()); break;
      case FaultKind::truncate: {
        // full_body also collects any streamed parts, and the answer is cut to half its bytes
        // (1000 becomes 500). It is sent with the matching shorter length, so the reply looks
        // complete but is malformed.
        a = normal();
        const std::string all = a.full_body();
        a.more = nullptr;
        a.body = all.substr(0, all.size() / 2);
        break;
      }
      // The full length is announced, but only the first half is written before the provider
      // returns false. The status is set here because this branch returns before the overrides
      // below.
      case FaultKind::close: {
        a = normal();
        auto all = std::make_shared<std::string>(a.full_body());
        if (act.status) res.status = *act.status;
        else res.status = a.status;
        res.set_content_provider(all->size(), a.content_type,
                                 [all](size_t offset, size_t, httplib::DataSink& sink) {
                                   const size_t half = all->size() / 2;
                                   if (offset < half) sink.write(all->data() + offset, half - offset);
                                   return false;  // drop the connection midway
                                 });
        return;
      }
      // The request is fully processed and its length announced, but the provider writes nothing.
      case FaultKind::apply_then_drop: {
        // Served in full (a write is applied), then only the status line
        // and the headers go out before the connection is closed.
        a = normal();
        const size_t length = a.full_body().size();
        res.status = act.status.value_or(a.status);
        res.set_content_provider(length, a.content_type,
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      case FaultKind::endless: {
        // A body that never ends: what a broken or hostile server can send.
        // The client, not the simulator, has to stop it.
        a = normal();
        a.body = a.full_body();
        a.more = [](std::string& part) {
          part.assign(64 * 1024, ' ');
          return true;
        };
        break;
      }
      case FaultKind::file: {
        const auto bytes = read_file(act.file);
        if (!bytes) {
          std::fprintf(stderr, "afip-sim: cannot read scripted answer %s\n", act.file.c_str());
          a.status = 500;
          a.content_type = "text/plain";
          a.body = "afip-sim: cannot read scripted answer " + act.file + "\n";
          break;
        }
        // The scripted file is sent as its body, with default status and type unless the action
        // overrides them just below.
        a.body = *bytes;
        break;
      }
    }
    // The overrides apply to every branch that reaches this point, including the scripted and
    // empty ones.
    if (act.status) a.status = *act.status;
    if (act.content_type) a.content_type = *act.content_type;
    send(a, res);
  }

 private:
  const SimOptions& options_;
  CmsVerifier verifier_;
  TicketIssuer issuer_;
  LoginService login_;
  FecredService fecred_;
  RequestLog log_;
  std::unique_ptr<ControlFile> control_;
};

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  // An empty error with no options means help was asked for: usage goes to stdout with exit 0. A
  // real error goes to stderr with exit 2.
  const auto options = parse_options(args, error);
  if (!options) {
    if (error.empty()) {
      std::cout << usage_text();
      return 0;
    }
    std::cerr << "afip-sim: " << error << "\n" << usage_text();
    return 2;
  }
  SimOptions o = *options;
  // Made absolute and without a trailing slash, so the paths built below have exactly one
  // separator and the printed CA path is usable from any directory.
  o.pki_dir = std::filesystem::absolute(o.pki_dir).lexically_normal().string();
  if (!o.pki_dir.empty() && o.pki_dir.back() == '/') o.pki_dir.pop_back();

  Simulator sim(o);
  // The server certificate and key come from the same folder whose key also seeds the ticket
  // secret.
  httplib::SSLServer server((o.pki_dir + "/server.pem").c_str(), (o.pki_dir + "/server.key").c_str());
  if (!server.is_valid()) {
    std::cerr << "afip-sim: cannot load the server certificate from " << o.pki_dir << "\n";
    return 1;
  }
  // Reads wait up to 60 s; writes, set below, wait up to 300 s, long enough for slow or endless
  // answers to a slow client.
  server.set_read_timeout(60, 0);
  // A client may keep one connection for every request of a run (every page
  // of a long list), as it may with AFIP's gateway.
  server.set_keep_alive_max_count(1000000);
  // Answers go out as soon as they are written: without this, a client that
  // delays its acknowledgements waits tens of milliseconds for every answer
  // written in more than one part.
  server.set_tcp_nodelay(true);
  server.set_write_timeout(300, 0);
  server.Post("/ws/services/LoginCms", [&](const httplib::Request& req, httplib::Response& res) {
    sim.serve(Service::wsaa, req, res);
  });
  // WSAA's description of itself: its WSDL for ?wsdl (how a client checks
  // that WSAA is reachable without logging in).
  server.Get("/ws/services/LoginCms", [&](const httplib::Request& req, httplib::Response& res) {
    sim.serve(Service::wsaa, req, res);
  });
  server.Post("/wsfecred/FECredService", [&](const httplib::Request& req, httplib::Response& res) {
    sim.serve(Service::wsfecred, req, res);
  });

  // Port 0 asks the system for any free port, and the port actually bound is printed below. A
  // failed bind on a given port is marked -1.
  int port = o.port;
  if (port == 0) {
    port = server.bind_to_any_port(o.bind);
  } else if (!server.bind_to_port(o.bind, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "afip-sim: cannot listen on " << o.bind << ":" << o.port << "\n";
    return 1;
  }
  const std::string host = o.bind + ":" + std::to_string(port);
  std::cout << "VEZORAD_WSAA_HOST_TEST=" << host << "\n"
            << "VEZORAD_WSAA_HOST_PROD=" << host << "\n"
            << "VEZORAD_WSFECRED_HOST_TEST=" << host << "\n"
            << "VEZORAD_WSFECRED_HOST_PROD=" << host << "\n"
            << "VEZORAD_CA_FILE=" << o.pki_dir << "/ca.pem\n"
            << "VEZORAD_CUIT=" << o.cuit << "\n"
            << "AFIP_SIM_PORT=" << port << "\n"
            << "READY" << std::endl;
  // Blocks serving requests until the server stops.
  server.listen_after_bind();
  return 0;
}

}  // namespace
}  // namespace afipsim

int main(int argc, char** argv) {
  // A client that closes its connection while an answer is being written would otherwise end the
  // process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // Exceptions, such as an unreadable server key, become a message on stderr and exit status 1.
    return afipsim::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "afip-sim: " << e.what() << "\n";
    return 1;
  }
}
