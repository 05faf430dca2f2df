// SPDX-License-Identifier: Apache-2.0
#include "cms_verifier.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace afipsim {

// Holds the trust store, and its destructor frees it, so the store lives exactly as long as the
// verifier that owns this object.
struct CmsVerifier::Store {
  X509_STORE* store = nullptr;
  ~Store() { X509_STORE_free(store); }
};

namespace {

// Prints the subject in reversed RFC 2253 order with comma-and-space separators and short field
// names, leaving non-ASCII bytes unescaped, then rewrites the serialNumber label in capitals,
// giving text such as "SERIALNUMBER=CUIT 20000000001, CN=..., C=AR".
std::string subject_text(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  const unsigned long flags =
      (XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | ASN1_STRFLGS_RFC2253) & ~ASN1_STRFLGS_ESC_MSB;
  X509_NAME_print_ex(bio, X509_get_subject_name(cert), 0, flags);
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(len));
  BIO_free(bio);
  const std::string sn = "serialNumber=";
  // Each match is replaced by a label of the same length, so searching again from pos + 1 moves
  // past the one just rewritten.
  for (size_t pos = text.find(sn); pos != std::string::npos; pos = text.find(sn, pos + 1)) {
    text.replace(pos, sn.size(), "SERIALNUMBER=");
  }
  return text;
}

// Reads only the first serialNumber entry of the subject and accepts it only as exactly 16
// characters, "CUIT " followed by 11 digits, e.g. "CUIT 20000000001" gives "20000000001"; a
// missing entry or any other shape gives an empty string.
std::string cuit_of(X509* cert) {
  X509_NAME* name = X509_get_subject_name(cert);
  const int idx = X509_NAME_get_index_by_NID(name, NID_serialNumber, -1);
  if (idx < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, idx));
  const std::string value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                          static_cast<size_t>(ASN1_STRING_length(data)));
  if (value.size() != 16 || value.compare(0, 5, "CUIT ") != 0) return {};
  for (size_t i = 5; i < 16; ++i) {
    if (value[i] < '0' || value[i] > '9') return {};
  }
  return value.substr(5);
}

}  // namespace

// The Store is built before the file is loaded, so when the constructor throws, the already
// constructed member still frees the store.
CmsVerifier::CmsVerifier(const std::string& ca_pem_path) : store_(std::make_unique<Store>()) {
  store_->store = X509_STORE_new();
  if (X509_STORE_load_file(store_->store, ca_pem_path.c_str()) != 1) {
    // Empties this thread's OpenSSL error queue so the failed load leaves nothing behind for later
    // calls.
    ERR_clear_error();
    throw std::runtime_error("cannot read the CA file " + ca_pem_path);
  }
}

CmsVerifier::~CmsVerifier() = default;

// Input that does not decode as signed-data keeps the default status bad with every field empty;
// every exit frees what was allocated here and clears the OpenSSL error queue.
CmsResult CmsVerifier::verify(std::string_view der) const {
  CmsResult result;
  BIO* in = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
  CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
  BIO_free(in);
  if (cms == nullptr || OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed) {
    CMS_ContentInfo_free(cms);
    ERR_clear_error();
    return result;
  }
  // First the signature alone, then the signer's chain, so that the two
  // refusals can be told apart as WSAA does.
  BIO* out = BIO_new(BIO_s_mem());
  // CMS_NO_SIGNER_CERT_VERIFY checks the signature against the certificate carried in the message
  // without consulting any store, and CMS_BINARY passes the content bytes to out unchanged.
  const int sig_ok = CMS_verify(cms, nullptr, nullptr, nullptr, out, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY);
  STACK_OF(X509)* signers = sig_ok == 1 ? CMS_get0_signers(cms) : nullptr;
  // A failed signature or a signer count other than one ends here: a message with no embedded
  // content is reported as bad, everything else as invalid_signature.
  if (sig_ok != 1 || signers == nullptr || sk_X509_num(signers) != 1) {
    // A structure without content or without a signer is not a usable request.
    const bool detached = CMS_get0_content(cms) == nullptr || *CMS_get0_content(cms) == nullptr;
    result.status = detached ? CmsStatus::bad : CmsStatus::invalid_signature;
    // The stack from CMS_get0_signers is freed without its certificates, which still belong to
    // cms.
    sk_X509_free(signers);
    BIO_free(out);
    CMS_ContentInfo_free(cms);
    ERR_clear_error();
    return result;
  }
  X509* signer = sk_X509_value(signers, 0);
  result.subject = subject_text(signer);
  result.cuit = cuit_of(signer);

  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  // The certificates carried in the message serve as untrusted intermediates; CMS_get1_certs hands
  // the stack and its references to the caller, which is why they are popped and freed after the
  // context.
  X509_STORE_CTX_init(ctx, store_->store, signer, CMS_get1_certs(cms));
  const int chain_ok = X509_verify_cert(ctx);
  const int err = X509_STORE_CTX_get_error(ctx);
  STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(ctx);
  X509_STORE_CTX_free(ctx);
  sk_X509_pop_free(untrusted, X509_free);
  // An expired or not yet valid certificate maps to expired; any other chain failure, such as an
  // unknown issuer, maps to untrusted.
  if (chain_ok != 1) {
    result.status = (err == X509_V_ERR_CERT_HAS_EXPIRED || err == X509_V_ERR_CERT_NOT_YET_VALID)
                        ? CmsStatus::expired
                        : CmsStatus::untrusted;
  } else {
    // Content is copied only once both the signature and the chain pass, so it stays empty for
    // every other status.
    char* data = nullptr;
    const long len = BIO_get_mem_data(out, &data);
    result.content.assign(data, static_cast<size_t>(len));
    result.status = CmsStatus::ok;
  }
  sk_X509_free(signers);
  BIO_free(out);
  CMS_ContentInfo_free(cms);
  ERR_clear_error();
  return result;
}

}  // namespace afipsim
