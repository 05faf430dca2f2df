// SPDX-License-Identifier: Apache-2.0
#pragma once
// Verification of the signed ticket requests that WSAA receives.
//
// A request is a CMS/PKCS#7 signed-data structure in DER with the signed
// document inside it (what `openssl smime -sign -outform DER -nodetach`
// writes). The verifier checks the signature and that the signer's
// certificate chains to the trusted test CA.
#include <memory>
#include <string>
#include <string_view>

namespace afipsim {

enum class CmsStatus {
  ok,
  bad,                // not a decodable CMS signed-data structure with content
  invalid_signature,  // the signature does not match the content or signer
  untrusted,          // the signer's certificate is not issued by the trusted CA
  expired,            // the signer's certificate is out of its validity period
};

struct CmsResult {
  CmsStatus status = CmsStatus::bad;
  std::string content;  // the signed document (valid when status is ok)
  std::string subject;  // signer subject, e.g. "SERIALNUMBER=CUIT 20000000001, CN=x, O=y, C=AR"
  std::string cuit;     // the 11 digits of the subject's "CUIT nnnnnnnnnnn" serial number, or empty
};

class CmsVerifier {
 public:
  // Trusts the certificates of the PEM file; throws std::runtime_error when
  // it cannot be read.
  explicit CmsVerifier(const std::string& ca_pem_path);
  ~CmsVerifier();
  CmsVerifier(const CmsVerifier&) = delete;
  CmsVerifier& operator=(const CmsVerifier&) = delete;

  // Thread-safe.
  CmsResult verify(std::string_view der) const;

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

}  // namespace afipsim
