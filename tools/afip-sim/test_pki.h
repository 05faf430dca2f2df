// SPDX-License-Identifier: Apache-2.0
#pragma once
// In-memory test certificates for the simulator's unit tests: a CA, a
// company certificate under it and one under an unrelated CA, and CMS
// signing with them (what `openssl smime -sign -nodetach -outform DER` does).
#include <string>

namespace afipsim::testing {

struct TestPki {
  std::string ca_pem_path;  // written to a temporary file
  // DER of a CMS signed-data over content, signed by the trusted company
  // certificate (trusted = true) or by one of an unknown CA.
  std::string sign(const std::string& content, bool trusted = true) const;
};

// Built once per process (key generation is slow); thread-compatible.
const TestPki& test_pki();

}  // namespace afipsim::testing
