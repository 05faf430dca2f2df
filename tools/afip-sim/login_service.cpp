// SPDX-License-Identifier: Apache-2.0
#include "login_service.h"

#include "wsaa_wsdl.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sim_time.h"
#include "soap_request.h"
#include "text_codec.h"

namespace afipsim {
namespace {

// One day in milliseconds (86,400,000), the limit on how old generationTime may be and on how far
// expirationTime may lie after it.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// Both names are written already in normalise_dn's form (lower case, no blank after a comma),
// because the destination is compared with them directly after normalising; written any other way,
// no request would match.
constexpr const char* kTestingDn = "cn=wsaahomo,o=afip,c=ar,serialnumber=cuit 33693450239";
constexpr const char* kProductionDn = "cn=wsaa,o=afip,c=ar,serialnumber=cuit 33693450239";

// Axis writes non-ASCII letters of a fault text as numeric references.
std::string axis_text(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // ASCII bytes go through xml_escape one at a time, so markup characters in a fault text are
    // still escaped while letters stay as they are.
    if (c < 0x80) {
      out += xml_escape(std::string_view(&utf8[i], 1));
      ++i;
      continue;
    }
    // The lead byte gives the number of continuation bytes and its own payload bits. For example
    // "á" is C3 A1: 0xC3 & 0x1f = 3, then 3 << 6 | (0xA1 & 0x3f) = 0xE1, written "&#xE1;".
    unsigned cp = 0;
    size_t n = 0;
    if ((c & 0xe0) == 0xc0) cp = c & 0x1f, n = 1;
    else if ((c & 0xf0) == 0xe0) cp = c & 0x0f, n = 2;
    else cp = c & 0x07, n = 3;
    // The bound on i + k stops a sequence cut off at the end of the input from reading past it.
    for (size_t k = 1; k <= n && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    char buf[16];
    std::snprintf(buf, sizeof buf, "&#x%X;", cp);
    out += buf;
    // Skips the lead byte and the n continuation bytes it announced, even when fewer were left.
    i += n + 1;
  }
  return out;
}

// Lower case, blanks after commas removed: how WSAA compares names.
std::string normalise_dn(std::string_view dn) {
  std::string out;
  for (size_t i = 0; i < dn.size(); ++i) {
    const char c = dn[i];
    // Blanks at the start and right after a comma are dropped, while blanks inside a value are
    // kept. For example "cn=wsaa, O=AFIP" becomes "cn=wsaa,o=afip". Trailing blanks are trimmed by
    // the loop below.
    if (c == ' ' && (out.empty() || out.back() == ',')) continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Used for uniqueId: it must be non-empty and at most ten digits, so "12345678901" or "12a" is
// refused as xml.bad.
bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Only references to the verifier and the issuer are kept, so both must outlive the service.
LoginService::LoginService(const CmsVerifier& verifier, const TicketIssuer& issuer, LoginSettings settings)
    : verifier_(verifier), issuer_(issuer), settings_(std::move(settings)) {}

HttpAnswer LoginService::describe(bool wsdl) const {
  HttpAnswer a;
  if (wsdl) {
    a.body = std::string(wsaa_wsdl());
    a.content_type = "text/xml";
    return a;
  }
  a.content_type = "text/html;charset=utf-8";
  a.body =
      "<h1>LoginCms</h1>\n<p>Hi there, this is an AXIS service!</p>\n<i>Perhaps there will be a form for "
      "invoking the service here...</i>";
  return a;
}

// The code is inserted as given, while the text is passed through axis_text and the host name is
// escaped. The host name comes from settings, so faults name whatever host was configured.
HttpAnswer LoginService::fault(const std::string& code, std::string_view text) const {
  HttpAnswer a;
  a.status = 500;
  a.body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
      "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body><soapenv:Fault><faultcode "
      "xmlns:ns1=\"http://xml.apache.org/axis/\">ns1:" +
      code + "</faultcode><faultstring>" + axis_text(text) +
      "</faultstring><detail><ns2:exceptionName "
      "xmlns:ns2=\"http://xml.apache.org/axis/\">gov.afip.desein.dvadac.sua.view.wsaa.LoginFault</"
      "ns2:exceptionName><ns3:hostname xmlns:ns3=\"http://xml.apache.org/axis/\">" +
      xml_escape(settings_.host_name) + "</ns3:hostname></detail></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
  return a;
}

// The checks run in a fixed order, and the first one that fails decides the fault code. A request
// with several problems therefore gets the code of the earliest one, for example an untrusted
// certificate before any XML check.
HttpAnswer LoginService::handle(std::string_view request_body, int64_t now_ms) {
  const auto request = SoapRequest::parse(request_body);
  // An envelope that is not XML, or whose operation is not loginCms, is answered with the schema
  // fault and never reaches the CMS checks.
  if (!request || request->operation() != "loginCms") {
    return fault("xml.bad", "No se ha podido interpretar el XML contra el SCHEMA");
  }
  const auto in0 = request->text({"in0"});
  // A missing in0, base64 that does not decode, or an empty result all give the same cms.bad
  // fault.
  const auto der = in0 ? base64_decode(*in0) : std::nullopt;
  if (!der || der->empty()) return fault("cms.bad", "CMS no es valido");

  const CmsResult cms = verifier_.verify(*der);
  switch (cms.status) {
    case CmsStatus::ok: break;
    case CmsStatus::bad: return fault("cms.bad", "CMS no es valido");
    case CmsStatus::invalid_signature: return fault("cms.sign.invalid", "Firma inválida o algoritmo no soportado");
    case CmsStatus::untrusted: return fault("cms.cert.untrusted", "Certificado no emitido por AC de confianza");
    case CmsStatus::expired: return fault("cms.cert.expired", "Certificado expirado");
  }

  // If the signed content is not XML, or its root is not loginTicketRequest, req is a null node.
  // Children of a null node are null in pugixml, so the check below turns every such case into
  // xml.bad.
  pugi::xml_document doc;
  const pugi::xml_node req = doc.load_buffer(cms.content.data(), cms.content.size())
                                 ? doc.child("loginTicketRequest")
                                 : pugi::xml_node();
  const pugi::xml_node header = req.child("header");
  if (!req || !header || !header.child("uniqueId") || !header.child("generationTime") ||
      !header.child("expirationTime") || !req.child("service")) {
    return fault("xml.bad", "No se ha podido interpretar el XML contra el SCHEMA");
  }
  // A missing version attribute reads as an empty string and so is also refused.
  if (std::string_view(req.attribute("version").value()) != "1.0") {
    return fault("xml.version.notSupported", "Versión del mensaje no soportada");
  }
  const std::string destination = normalise_dn(header.child_value("destination"));
  if (destination != kTestingDn && destination != kProductionDn) {
    return fault("xml.destination.invalid", "El destino del requerimiento no es válido");
  }
  if (!all_digits(header.child_value("uniqueId"))) {
    return fault("xml.bad", "No se ha podido interpretar el XML contra el SCHEMA");
  }
  // parse_date_time yields seconds, hence the scaling by 1000 before comparing with now_ms. The
  // accepted window is now minus 24 h up to now, both ends included.
  const auto generation = parse_date_time(header.child_value("generationTime"));
  if (!generation || *generation * 1000 > now_ms || *generation * 1000 < now_ms - kDayMs) {
    return fault("xml.generationTime.invalid",
                 "generationTime posee formato o dato inválido (ej: en el futuro o más de 24 horas de antigüedad)");
  }
  const auto expiration = parse_date_time(header.child_value("expirationTime"));
  // Expiration must be strictly after generation and at most 24 h after it; exactly 24 h is
  // accepted.
  if (!expiration || *expiration <= *generation || (*expiration - *generation) * 1000 > kDayMs) {
    return fault("xml.expirationTime.invalid", "expirationTime posee formato o dato inválido");
  }
  // This is checked after the span, so a well-formed request that has simply run out gets its own
  // expired code. For example, 09:00 to 10:00 received at 10:58 is refused here.
  if (*expiration * 1000 <= now_ms) return fault("xml.expirationTime.expired", "expirationTime expiró");
  const std::string service = req.child_value("service");
  if (service != "wsfecred") return fault("wsn.notFound", "Servicio informado inexistente");
  // The CUIT check comes last, so a certificate without a CUIT is only reported once the ticket
  // request itself is sound.
  if (cms.cuit.empty()) return fault("cms.cert.invalid", "El certificado no informa una CUIT");

  TicketGrant grant;
  {
    // Lookup and insertion happen under one lock, so two concurrent requests for the same subject
    // and service cannot both pass the replay check. The lock also guards the issued_ counter.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto key = std::make_pair(cms.subject, service);
    const auto it = issued_to_.find(key);
    // A request is refused only when all of these hold: the check is on, the last ticket for this
    // key is within the lapse, and that ticket has not expired. With a 10-minute lapse and 12-hour
    // tickets, a request 10 minutes after the last one is therefore served.
    if (settings_.replay_check && it != issued_to_.end() && now_ms - it->second.at_ms < settings_.replay_lapse_ms &&
        it->second.valid_until_ms > now_ms) {
      return fault("coe.alreadyAuthenticated", "El CEE ya posee un TA valido para el acceso al WSN solicitado");
    }
    grant.subject = cms.subject;
    grant.cuit = cms.cuit;
    grant.service = service;
    grant.generation_ms = now_ms;
    grant.expiration_ms = now_ms + settings_.ticket_lifetime_ms;
    // The counter makes ids differ within one millisecond, and the modulus keeps them between
    // 1000000000 and 3999999999, always ten digits. Unsigned overflow of the product wraps and
    // does not fail.
    grant.unique_id = std::to_string(1000000000ULL + (static_cast<uint64_t>(now_ms) * 7919 + ++issued_) % 3000000000ULL);
    // Only successful logins overwrite the entry, so the lapse runs from the last ticket issued; a
    // refused request does not extend it.
    issued_to_[key] = Issued{now_ms, grant.expiration_ms};
  }
  // The issuer is called after the lock is released, and grant already holds every value it needs.
  const Credentials cred = issuer_.issue(grant);
  // The destination only chooses the source name written into the ticket; tickets are otherwise
  // the same.
  const bool production = destination == kProductionDn;

  std::string ticket;
  ticket += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  ticket += "<loginTicketResponse version=\"1.0\">\n";
  ticket += "    <header>\n";
  ticket += std::string("        <source>CN=") + (production ? "wsaa" : "wsaahomo") +
            ", O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239</source>\n";
  // The ticket's destination is the certificate subject, not the requested destination, and it is
  // escaped because it comes from the certificate.
  ticket += "        <destination>" + xml_escape(cms.subject) + "</destination>\n";
  ticket += "        <uniqueId>" + grant.unique_id + "</uniqueId>\n";
  ticket += "        <generationTime>" + format_date_time_ms(grant.generation_ms) + "</generationTime>\n";
  ticket += "        <expirationTime>" + format_date_time_ms(grant.expiration_ms) + "</expirationTime>\n";
  ticket += "    </header>\n";
  ticket += "    <credentials>\n";
  ticket += "        <token>" + cred.token + "</token>\n";
  ticket += "        <sign>" + cred.sign + "</sign>\n";
  ticket += "    </credentials>\n";
  ticket += "</loginTicketResponse>\n";

  HttpAnswer a;
  // The whole ticket document is escaped once more, so it travels as text inside loginCmsReturn.
  // Status and content type keep HttpAnswer's defaults.
  a.body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
      "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body><loginCmsResponse "
      "xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><loginCmsReturn>" +
      xml_escape(ticket) + "</loginCmsReturn></loginCmsResponse></soapenv:Body></soapenv:Envelope>";
  return a;
}

}  // namespace afipsim
