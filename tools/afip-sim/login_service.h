// SPDX-License-Identifier: Apache-2.0
#pragma once
// The simulated WSAA: answers loginCms requests.
//
// A request is accepted when its CMS is signed by a certificate of the test
// CA and its loginTicketRequest is sound: destination WSAA's (testing or
// production), a numeric uniqueId, a generation time in the past and not
// older than 24 hours, an expiration time after now and at most 24 hours
// after the generation time, and the service "wsfecred". Times without an
// offset are read as -03:00. With the replay check on, a second request for
// the same certificate subject and service within the replay lapse of the
// last ticket issued (10 minutes by default, as WSAA's testing service; about
// 2 in production), while that ticket is still valid, is refused with
// coe.alreadyAuthenticated; after the lapse a new ticket is issued.
//
// Answers copy WSAA's shapes: the ticket document escaped inside
// loginCmsReturn (status 200), or an Axis fault (status 500).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "cms_verifier.h"
#include "http_answer.h"
#include "ticket_issuer.h"

namespace afipsim {

struct LoginSettings {
  bool replay_check = true;
  int64_t ticket_lifetime_ms = 12LL * 3600 * 1000;
  std::string host_name = "wsaaext0.homo.afip.gov.ar";
  int64_t replay_lapse_ms = 10LL * 60 * 1000;
};

class LoginService {
 public:
  LoginService(const CmsVerifier& verifier, const TicketIssuer& issuer, LoginSettings settings);
  // Thread-safe.
  HttpAnswer handle(std::string_view request_body, int64_t now_ms);

  // What WSAA answers to a GET of its address: its WSDL when the query
  // asks for it (?wsdl, any case), else Axis' page about the service.
  HttpAnswer describe(bool wsdl) const;

  // A WSAA fault answer (status 500) with code "ns1:<code>" and a UTF-8 text.
  HttpAnswer fault(const std::string& code, std::string_view text) const;

 private:
  const CmsVerifier& verifier_;
  const TicketIssuer& issuer_;
  LoginSettings settings_;
  std::mutex mutex_;
  struct Issued {
    int64_t at_ms = 0;          // when the last ticket was issued
    int64_t valid_until_ms = 0;  // its expiration
  };
  std::map<std::pair<std::string, std::string>, Issued> issued_to_;  // (subject, service) -> last ticket
  uint64_t issued_ = 0;
};

}  // namespace afipsim
