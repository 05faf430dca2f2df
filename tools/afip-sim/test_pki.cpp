// SPDX-License-Identifier: Apache-2.0
#include "test_pki.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace afipsim::testing {
namespace {

// Short keys keep each test process quick; they still meet the default
// security level.
EVP_PKEY* new_key() { return EVP_RSA_gen(1024); }

// Builds and signs a version 3 certificate whose subject carries the fixed country and
// organisation, the given CN and, when non-null, a serialNumber entry. With a null issuer it is
// self-signed: the issuer name is its own subject and it is signed with its own key. The caller
// owns the returned certificate.
X509* make_cert(const char* cn, const char* serial_number, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key,
                bool ca) {
  X509* cert = X509_new();
  // Version numbers are zero-based, so 2 here means X.509 v3, which the basic constraints
  // extension needs.
  X509_set_version(cert, 2);
  static long serial = 1;
  // Each certificate in the process takes the next number, so in Pki's constructor the two CAs get
  // 1 and 2 and the two company certificates get 3 and 4.
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  // Valid from one hour back to a year ahead, so a check made right after creation already finds
  // it in force.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("AR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("EMPRESA DE PRUEBA SA"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  if (serial_number) {
    X509_NAME_add_entry_by_txt(name, "serialNumber", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(serial_number), -1, -1, 0);
  }
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  // The issuer argument is the issuer certificate, or the certificate itself when self-signed.
  X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
  // A critical CA:TRUE lets verification accept the certificate as an issuer in a chain; company
  // certificates get CA:FALSE.
  X509_EXTENSION* ext =
      X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256());
  return cert;
}

// Key and certificate of one signing identity; Pki never frees them, so they live until the
// process ends.
struct Signer {
  EVP_PKEY* key;
  X509* cert;
};

// Both company certificates carry the same subject, so a verifier can tell them apart only by
// their chain. Only the first CA goes to the PEM file; the other CA is freed, so nothing in that
// file vouches for the untrusted certificate.
class Pki : public TestPki {
 public:
  Pki() {
    EVP_PKEY* ca_key = new_key();
    X509* ca = make_cert("Prueba CA", nullptr, ca_key, nullptr, nullptr, true);
    EVP_PKEY* other_ca_key = new_key();
    X509* other_ca = make_cert("Otra CA", nullptr, other_ca_key, nullptr, nullptr, true);
    trusted_.key = new_key();
    trusted_.cert = make_cert("vezorad-prueba", "CUIT 20000000001", trusted_.key, ca, ca_key, false);
    untrusted_.key = new_key();
    untrusted_.cert = make_cert("vezorad-prueba", "CUIT 20000000001", untrusted_.key, other_ca, other_ca_key, false);
    char path[] = "/tmp/afip-sim-test-ca.XXXXXX";
    // mkstemp creates a uniquely named empty file; it is closed and reopened by name so
    // PEM_write_X509 can use a FILE.
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp");
    close(fd);
    ca_pem_path = path;
    FILE* f = std::fopen(path, "w");
    PEM_write_X509(f, ca);
    std::fclose(f);
    // A captureless lambda converts to the function pointer atexit needs. It reads the path only
    // at exit, so the assignment on the next line is in place by then.
    std::atexit([] { std::remove(instance_path().c_str()); });
    instance_path() = path;
    X509_free(ca);
    X509_free(other_ca);
    EVP_PKEY_free(ca_key);
    EVP_PKEY_free(other_ca_key);
  }
  // Function-local static, so the captureless exit handler can reach the path.
  static std::string& instance_path() {
    static std::string p;
    return p;
  }
  Signer trusted_{}, untrusted_{};
};

const Pki& pki() {
  // Built on the first call, so the keys are generated once per process.
  static const Pki p;
  return p;
}

}  // namespace

// Without CMS_DETACHED the content is embedded in the signed-data, and CMS_BINARY keeps its bytes
// untranslated. Only the signer certificate is included, with no chain.
std::string TestPki::sign(const std::string& content, bool trusted) const {
  const Signer& s = trusted ? pki().trusted_ : pki().untrusted_;
  BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  CMS_ContentInfo* cms = CMS_sign(s.cert, s.key, nullptr, in, CMS_BINARY);
  BIO_free(in);
  if (!cms) throw std::runtime_error("CMS_sign failed");
  BIO* out = BIO_new(BIO_s_mem());
  i2d_CMS_bio(out, cms);
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  // The BIO owns the bytes data points to, so they are copied before BIO_free.
  std::string der(data, static_cast<size_t>(len));
  BIO_free(out);
  CMS_ContentInfo_free(cms);
  return der;
}

const TestPki& test_pki() { return pki(); }

}  // namespace afipsim::testing
