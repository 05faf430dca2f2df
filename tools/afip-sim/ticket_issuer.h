// SPDX-License-Identifier: Apache-2.0
#pragma once
// Access tickets: the token and sign WSAA hands out and WSFECRED checks.
//
// The token is, as WSAA's, the Base64 of a small "sso" document naming the
// signer, the service, the represented CUIT and the validity; it is several
// hundred characters long. The sign is 128 bytes in Base64 (172 characters):
// a keyed digest of the token under a secret, so WSFECRED can tell a token it
// issued from a forged or altered one without keeping any state, also after
// the simulator restarts with the same secret.
#include <cstdint>
#include <string>
#include <string_view>

namespace afipsim {

struct TicketGrant {
  std::string subject;    // signer subject, e.g. "SERIALNUMBER=CUIT 20000000001, CN=x"
  std::string cuit;       // the signer's CUIT
  std::string service;    // e.g. "wsfecred"
  std::string unique_id;  // WSAA's own identifier of the ticket
  int64_t generation_ms = 0;
  int64_t expiration_ms = 0;
};

struct Credentials {
  std::string token;
  std::string sign;
};

enum class TicketCheck { ok, malformed, bad_sign, expired };

struct CheckedTicket {
  TicketCheck status = TicketCheck::malformed;
  TicketGrant grant;  // filled for ok and expired
};

class TicketIssuer {
 public:
  explicit TicketIssuer(std::string secret);
  Credentials issue(const TicketGrant& grant) const;
  // malformed: the token is not one of ours (not Base64, not an sso document);
  // bad_sign: the sign does not belong to the token; expired: valid but past
  // its expiration at now_ms.
  CheckedTicket check(std::string_view token, std::string_view sign, int64_t now_ms) const;

 private:
  std::string sign_of(std::string_view token) const;
  std::string secret_;
};

}  // namespace afipsim
