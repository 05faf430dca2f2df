// SPDX-License-Identifier: Apache-2.0
#include "ticket_issuer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <pugixml.hpp>

#include "text_codec.h"

namespace afipsim {
namespace {

// HMAC-SHA-512 of data under key, 64 bytes.
std::string hmac512(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

}  // namespace

TicketIssuer::TicketIssuer(std::string secret) : secret_(std::move(secret)) {}

// Two 64-byte digests give 128 bytes, which is 172 Base64 characters. The key is the Base64 token
// text itself, so changing any character of the token changes the sign.
std::string TicketIssuer::sign_of(std::string_view token) const {
  // Two digests under two derived keys give the 128 bytes of a real sign.
  return base64_encode(hmac512(secret_ + "/1", token) + hmac512(secret_ + "/2", token));
}

// gen_time and exp_time are in whole seconds; exp_ms keeps the exact expiry for check to read
// back. Each caller-supplied field passes through xml_escape, so quotes or '<' cannot break the
// attributes.
Credentials TicketIssuer::issue(const TicketGrant& g) const {
  const std::string gen = std::to_string(g.generation_ms / 1000);
  const std::string exp = std::to_string(g.expiration_ms / 1000);
  std::string sso;
  sso += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  sso += "<sso version=\"2.0\">\n";
  sso += "    <id src=\"CN=wsaahomo, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239\" dst=\"CN=" + xml_escape(g.service) +
         ", O=AFIP, C=AR\" unique_id=\"" + xml_escape(g.unique_id) + "\" gen_time=\"" + gen + "\" exp_time=\"" + exp +
         "\" exp_ms=\"" + std::to_string(g.expiration_ms) + "\"/>\n";
  sso += "    <operation type=\"login\" value=\"granted\">\n";
  sso += "        <login entity=\"33693450239\" service=\"" + xml_escape(g.service) + "\" uid=\"" +
         xml_escape(g.subject) + "\" authmethod=\"cms\" regmethod=\"22\">\n";
  sso += "            <relations>\n";
  sso += "                <relation key=\"" + xml_escape(g.cuit) + "\" reltype=\"4\"/>\n";
  sso += "            </relations>\n";
  sso += "        </login>\n";
  sso += "    </operation>\n";
  sso += "</sso>\n";
  Credentials c;
  c.token = base64_encode(sso);
  c.sign = sign_of(c.token);
  return c;
}

// The checks run in this order: decoding and the sso/id/login structure (malformed), then the sign
// (bad_sign), then expiry. CRYPTO_memcmp compares in constant time over equal lengths, so the
// lengths are compared first.
CheckedTicket TicketIssuer::check(std::string_view token, std::string_view sign, int64_t now_ms) const {
  CheckedTicket result;
  const auto sso = base64_decode(token);
  pugi::xml_document doc;
  if (!sso || !doc.load_buffer(sso->data(), sso->size())) return result;
  const pugi::xml_node id = doc.child("sso").child("id");
  const pugi::xml_node login = doc.child("sso").child("operation").child("login");
  if (!id || !login) return result;
  const std::string expected = sign_of(token);
  if (sign.size() != expected.size() || CRYPTO_memcmp(sign.data(), expected.data(), expected.size()) != 0) {
    result.status = TicketCheck::bad_sign;
    return result;
  }
  result.grant.subject = login.attribute("uid").value();
  result.grant.service = login.attribute("service").value();
  // A missing relation gives an empty cuit, since a missing pugixml attribute has an empty value.
  result.grant.cuit = login.child("relations").child("relation").attribute("key").value();
  result.grant.unique_id = id.attribute("unique_id").value();
  // Restored from seconds, so the milliseconds are lost: 12345 ms was written as "12" and reads
  // back as 12000.
  result.grant.generation_ms = id.attribute("gen_time").as_llong() * 1000;
  result.grant.expiration_ms = id.attribute("exp_ms").as_llong();
  // A ticket whose expiry equals now_ms already counts as expired.
  result.status = now_ms >= result.grant.expiration_ms ? TicketCheck::expired : TicketCheck::ok;
  return result;
}

}  // namespace afipsim
