// SPDX-License-Identifier: Apache-2.0
#include "cms_verifier.h"

#include <gtest/gtest.h>

#include "test_pki.h"

namespace afipsim {
namespace {

using testing::test_pki;

// Signs a known document as the trusted test signer and expects the content, the 11 CUIT digits
// and the formatted subject to come back.
TEST(CmsVerifier, AcceptsTheTrustedSignerAndReadsItsCuit) {
  const CmsVerifier v(test_pki().ca_pem_path);
  const CmsResult r = v.verify(test_pki().sign("<loginTicketRequest/>"));
  ASSERT_EQ(CmsStatus::ok, r.status);
  EXPECT_EQ("<loginTicketRequest/>", r.content);
  EXPECT_EQ("20000000001", r.cuit);
  EXPECT_EQ("SERIALNUMBER=CUIT 20000000001, CN=vezorad-prueba, O=EMPRESA DE PRUEBA SA, C=AR", r.subject);
}

TEST(CmsVerifier, RefusesOtherSignersAlteredContentAndGarbage) {
  const CmsVerifier v(test_pki().ca_pem_path);
  // A signature that verifies but whose signer does not chain to the CA file must give untrusted.
  EXPECT_EQ(CmsStatus::untrusted, v.verify(test_pki().sign("<x/>", false)).status);

  // One changed byte inside the embedded content keeps the DER decodable but breaks the signature,
  // so the status is invalid_signature and not bad.
  std::string der = test_pki().sign("<request>ABCDEFGH</request>");
  const size_t at = der.find("ABCDEFGH");
  ASSERT_NE(std::string::npos, at);
  der[at] = 'Z';
  EXPECT_EQ(CmsStatus::invalid_signature, v.verify(der).status);

  // Garbage, empty input and a DER cut in half all fail to decode, so each gets bad.
  EXPECT_EQ(CmsStatus::bad, v.verify("not a cms").status);
  EXPECT_EQ(CmsStatus::bad, v.verify("").status);
  const std::string good = test_pki().sign("<x/>");
  EXPECT_EQ(CmsStatus::bad, v.verify(good.substr(0, good.size() / 2)).status);
}

TEST(CmsVerifier, NeedsAReadableCaFile) {
  EXPECT_THROW(CmsVerifier("/nonexistent/ca.pem"), std::runtime_error);
}

}  // namespace
}  // namespace afipsim
