#pragma once
// The simulated WSFECRED: answers the operations of the first published
// contract from a deterministic data set.
//
// Every request must carry a token and sign issued by the simulated WSAA for
// service wsfecred and still valid (else the service's SOAP fault,
// "ns3: Receiver" with a "[wscommon_NNN]" text, status 500), and a
// represented CUIT equal to the ticket certificate's (else an error list).
// Request values are checked as the service's schema does (error list
// arrayErroresFormato with Xerces codes); list queries without results get
// the observation 32767. Answers are one line with the real service's shape:
// `S:` envelope, the `info` header, `ns2:` response element, unqualified
// children, optional elements left out. Lists are produced on demand, part by
// part, so answers of hundreds of thousands of entries stay flat in memory.
#include <cstdint>
#include <string>
#include <string_view>

#include "http_answer.h"
#include "ticket_issuer.h"

namespace afipsim {

struct FecredSettings {
  uint64_t seed = 1;
  size_t size = 10;
};

class FecredService {
 public:
  FecredService(const TicketIssuer& issuer, FecredSettings settings);
  // Thread-safe.
  HttpAnswer handle(std::string_view request_body, int64_t now_ms) const;
  // The service's SOAP fault (status 500) with the given faultstring.
  HttpAnswer fault(std::string_view text, int64_t now_ms) const;

 private:
  const TicketIssuer& issuer_;
  FecredSettings settings_;
};

}  // namespace afipsim
