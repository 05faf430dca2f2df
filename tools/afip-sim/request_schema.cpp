// SPDX-License-Identifier: Apache-2.0
#include "request_schema.h"

#include <pugixml.hpp>

#include <map>
#include <vector>

namespace afipsim {
namespace {

// Declared ahead because a Particle points to the Type of its complex content.
struct Type;

// One element of a content model; an element occurs at most once unless it
// is `repeated` (the item of a list: one or more in a row). A null type is a
// simple type (text only).
struct Particle {
  const char* name;
  // Whether the element must appear; inside a choice the flag is not used, since a choice always
  // takes exactly one particle.
  bool required;
  // Points to one of the static types below, which live for the whole program.
  const Type* type = nullptr;
  // After a repeated particle matches, the next child may match it again, so a list item can
  // follow itself.
  bool repeated = false;
};

// A sequence, or a choice of exactly one of its particles.
struct Type {
  // True for a choice, false for a sequence, whose particles must appear in vector order.
  bool choice;
  std::vector<Particle> particles;
};

// The request types of wsfecred-v2.wsdl, element by element in its order.
const Type kAuth{false, {{"token", true}, {"sign", true}, {"cuitRepresentada", true}}};
const Type kIdComprobante{false, {{"CUITEmisor", true}, {"codTipoCmp", true}, {"ptoVta", true}, {"nroCmp", true}}};
// The account is named either by codCtaCte or by a full invoice identification, and never by both.
const Type kIdCtaCte{true, {{"codCtaCte", true}, {"idFactura", true, &kIdComprobante}}};
const Type kFiltroFecha{false, {{"tipo", true}, {"desde", true}, {"hasta", true}}};
const Type kCuentaEnAgente{
    false, {{"cuitAgente", true}, {"razonSocialAgente", false}, {"idCuenta", true}, {"denominacion", false}}};
const Type kCodigoDescripcion{false, {{"codigo", true}, {"descripcion", true}}};
// A list's item particle is required, so an empty list is reported as incomplete.
const Type kArrayCodigos{false, {{"codigoDescripcion", true, &kCodigoDescripcion, true}}};
const Type kMotivo{false, {{"codMotivo", true}, {"descMotivo", true}, {"justificacion", true}}};
const Type kArrayMotivos{false, {{"motivoRechazo", true, &kMotivo, true}}};
const Type kConfirmarNota{false, {{"acepta", true}, {"idNota", true, &kIdComprobante}}};
const Type kArrayNotas{false, {{"confirmarNota", true, &kConfirmarNota, true}}};
const Type kRetencion{false, {{"codTipo", true}, {"importe", true}, {"porcentaje", true}, {"descMotivo", false}}};
const Type kArrayRetenciones{false, {{"retencion", true, &kRetencion, true}}};
const Type kAjuste{false, {{"codigo", true}, {"importe", true}}};
const Type kArrayAjustes{false, {{"ajuste", true, &kAjuste, true}}};

// The request types the first and the current contract share, and the
// acceptance in each contract's form (the current one adds informaCBU and
// CBUComprador at the end).
std::vector<Particle> acceptance(bool current) {
  // The vector order is the document order; after idCtaCte only saldoAceptado, codMoneda and
  // cotizacionMonedaUlt are required.
  std::vector<Particle> p = {{"authRequest", true, &kAuth},
                             {"idCtaCte", true, &kIdCtaCte},
                             {"arrayConfirmarNotasDC", false, &kArrayNotas},
                             {"arrayFormasCancelacion", false, &kArrayCodigos},
                             {"arrayRetenciones", false, &kArrayRetenciones},
                             {"arrayAjustesOperacion", false, &kArrayAjustes},
                             {"tipoCancelacion", false},
                             {"importeCancelado", false},
                             {"importeTotalRetPesos", false},
                             {"importeEmbargoPesos", false},
                             {"saldoAceptado", true},
                             {"codMoneda", true},
                             {"cotizacionMonedaUlt", true}};
  if (current) {
    // In the first contract's form nothing follows cotizacionMonedaUlt, so these two elements end
    // there in cvc-complex-type.2.4.d.
    p.push_back({"informaCBU", false});
    p.push_back({"CBUComprador", false});
  }
  return p;
}

void add_shared(std::map<std::string, Type, std::less<>>& r, bool current) {
  // Both tables get these eight operations, and only the acceptance differs between them.
  r["aceptarFECredRequest"] = {false, acceptance(current)};
  r["rechazarFECredRequest"] = {
      false, {{"authRequest", true, &kAuth}, {"idCtaCte", true, &kIdCtaCte}, {"arrayMotivosRechazo", true, &kArrayMotivos}}};
  r["rechazarNotaDCRequest"] = {false,
                                {{"authRequest", true, &kAuth},
                                 {"idComprobante", true, &kIdComprobante},
                                 {"arrayMotivosRechazo", true, &kArrayMotivos}}};
  r["informarCancelacionTotalFECredRequest"] = {false,
                                                {{"authRequest", true, &kAuth},
                                                 {"idCtaCte", true, &kIdCtaCte},
                                                 {"arrayFormasCancelacion", true, &kArrayCodigos},
                                                 {"importeCancelacion", true}}};
  r["consultarHistorialEstadosCtaCteRequest"] = {false, {{"authRequest", true, &kAuth}, {"idCtaCte", true, &kIdCtaCte}}};
  r["consultarHistorialEstadosComprobanteRequest"] = {
      false, {{"authRequest", true, &kAuth}, {"idComprobante", true, &kIdComprobante}}};
  r["obtenerRemitosRequest"] = {false, {{"authRequest", true, &kAuth}, {"idComprobante", true, &kIdComprobante}}};
  r["consultarObligadoRecepcionRequest"] = {false, {{"authRequest", true, &kAuth}, {"cuitConsultada", true}}};
}

// The first contract's table: only the operations the simulator learnt
// together with the account's state (the older ones keep their unchecked
// first-contract behaviour).
const std::map<std::string, Type, std::less<>>& first_contract_requests() {
  // Built once on the first call; C++ runs the initialization of a function-local static only
  // once, even with concurrent callers.
  static const std::map<std::string, Type, std::less<>> kRequests = [] {
    std::map<std::string, Type, std::less<>> r;
    add_shared(r, false);
    return r;
  }();
  return kRequests;
}

const std::map<std::string, Type, std::less<>>& requests() {
  static const std::map<std::string, Type, std::less<>> kRequests = [] {
    // These operations are held only by the current table; add_shared then adds the shared ones
    // with the current acceptance.
    std::map<std::string, Type, std::less<>> r = {
      {"consultarMontoObligadoRecepcionRequest",
       {false, {{"authRequest", true, &kAuth}, {"cuitConsultada", true}, {"fechaEmision", true}}}},
      {"consultarTiposFormasCancelacionRequest", {false, {{"authRequest", true, &kAuth}}}},
      {"consultarTiposMotivosRechazoRequest", {false, {{"authRequest", true, &kAuth}}}},
      {"consultarTiposAjustesOperacionRequest", {false, {{"authRequest", true, &kAuth}}}},
      {"consultarTiposRetencionesRequest", {false, {{"authRequest", true, &kAuth}}}},
      {"consultarCuentasEnAgtDptoCltvRequest", {false, {{"authRequest", true, &kAuth}}}},
      {"informarFacturaAgtDptoCltvRequest",
       {false, {{"authRequest", true, &kAuth}, {"idCtaCte", true, &kIdCtaCte}, {"ctaAgente", true, &kCuentaEnAgente}}}},
      {"consultarCtasCtesRequest",
       {false,
        {{"authRequest", true, &kAuth},
         {"rolCUITRepresentada", true},
         {"CUITContraparte", false},
         {"fecha", false, &kFiltroFecha},
         {"estadoCtaCte", false},
         {"nroPagina", false},
         {"opcionTransferencia", false}}}},
      {"consultarComprobantesRequest",
       {false,
        {{"authRequest", true, &kAuth},
         {"rolCUITRepresentada", true},
         {"CUITContraparte", false},
         {"codTipoCmp", false},
         {"estadoCmp", false},
         {"fecha", false, &kFiltroFecha},
         {"codCtaCte", false},
         {"estadoCtaCte", false},
         {"nroPagina", false}}}},
      {"consultarCtaCteRequest", {false, {{"authRequest", true, &kAuth}, {"idCtaCte", true, &kIdCtaCte}}}},
      {"consultarFacturasAgtDptoCltvRequest",
       {false, {{"authRequest", true, &kAuth}, {"idCtaCte", false, &kIdCtaCte}, {"filtroFecha", false, &kFiltroFecha}}}},
    };
    add_shared(r, true);
    r["modificarOpcionTransferenciaRequest"] = {
        false, {{"authRequest", true, &kAuth}, {"idCtaCte", true, &kIdCtaCte}, {"opcionTransferencia", true}}};
    return r;
  }();
  return kRequests;
}

// "{a, b, c}": the particles from `from` up to and including the first
// required one (or to the end), the elements that may come next.
std::string expected(const Type& type, size_t from) {
  // Example: for aceptarFECredRequest from 2 (just after idCtaCte), the list runs over the eight
  // optional elements and stops at saldoAceptado, the first required one. A choice lists all of
  // its particles, as in {codCtaCte, idFactura}.
  std::string list = "{";
  for (size_t k = from; k < type.particles.size(); ++k) {
    if (k > from) list += ", ";
    list += type.particles[k].name;
    if (type.particles[k].required && !type.choice) break;
  }
  return list + "}";
}

FormatError unexpected(const pugi::xml_node& child, const Type& type, size_t from) {
  const std::string name = child.name();
  // A value of from at or past the end means that no element may come here at all, as after the
  // last particle of a sequence or after a choice already made.
  if (from >= type.particles.size()) {
    return {"cvc-complex-type.2.4.d", " Se ha encontrado contenido no válido a partir del elemento '" + name +
                                          "'. No se espera ningún elemento secundario en este punto."};
  }
  return {"cvc-complex-type.2.4.a", " Se ha encontrado contenido no válido a partir del elemento '" + name +
                                        "'. Se esperaba uno de '" + expected(type, from) + "'."};
}

// Names the element whose content ended too early: the parent, not a child.
FormatError incomplete(std::string_view parent, const Type& type, size_t from) {
  return {"cvc-complex-type.2.4.b", " El contenido del elemento '" + std::string(parent) +
                                        "' no está completo. Se esperaba uno de '" + expected(type, from) + "'."};
}

// Text, comments and the indentation between elements are not elements, so check skips them.
bool is_element(const pugi::xml_node& n) { return n.type() == pugi::node_element; }

// The elements of this content model are unqualified: a prefixed name never
// matches.
bool matches(const pugi::xml_node& child, const Particle& p) { return std::string_view(child.name()) == p.name; }

// Declared ahead because check and check_child call each other.
std::optional<FormatError> check(const pugi::xml_node& node, std::string_view name, const Type& type);

std::optional<FormatError> check_child(const pugi::xml_node& child, const Particle& p) {
  // A complex child is checked against its own type, and its own name goes into any incomplete
  // message.
  if (p.type) return check(child, child.name(), *p.type);
  // A simple-typed child may hold text or other non-element nodes; only a child element is an
  // error, and the value itself is never read.
  for (pugi::xml_node c = child.first_child(); c; c = c.next_sibling()) {
    if (is_element(c)) {
      return FormatError{"cvc-type.3.1.2", " El elemento '" + std::string(child.name()) +
                                               "' es de tipo simple, por lo que no debe tener ningún elemento "
                                               "secundario de información de elemento."};
    }
  }
  return std::nullopt;
}

// Recursion follows the schema, never the document: it is at most as deep
// as the request types above (three levels).
std::optional<FormatError> check(const pugi::xml_node& node, std::string_view name, const Type& type) {
  size_t next = 0;  // the first particle the next child may match
  // Whether a choice has already taken its one element.
  bool chosen = false;
  std::vector<bool> seen(type.particles.size(), false);  // a list item already given once
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (!is_element(child)) continue;
    if (type.choice) {
      // A second element in a choice is unexpected, and passing from past the end gives
      // cvc-complex-type.2.4.d.
      if (chosen) return unexpected(child, type, type.particles.size());
      size_t k = 0;
      while (k < type.particles.size() && !matches(child, type.particles[k])) ++k;
      // An element that matches no alternative is reported from 0, which lists every alternative.
      if (k == type.particles.size()) return unexpected(child, type, 0);
      chosen = true;
      if (auto e = check_child(child, type.particles[k])) return e;
      continue;
    }
    // The scan steps over optional particles and over required ones already seen. It stops at a
    // match or at the first unseen required particle, which the child must then be. Example: an
    // acceptance with idCtaCte followed by codMoneda starts at 2, passes the eight optional
    // particles and stops at saldoAceptado, so codMoneda is reported with the list from 2.
    size_t k = next;
    while (k < type.particles.size() && !matches(child, type.particles[k]) &&
           (!type.particles[k].required || seen[k])) {
      ++k;
    }
    if (k == type.particles.size() || !matches(child, type.particles[k])) return unexpected(child, type, next);
    // The child's content is checked before moving on, so the first error in document order wins,
    // even when it is nested deeper than an error in a later sibling.
    if (auto e = check_child(child, type.particles[k])) return e;
    seen[k] = true;
    // A repeated particle keeps next at itself so that its item may come again; otherwise the next
    // child starts past it.
    next = type.particles[k].repeated ? k : k + 1;
  }
  if (type.choice) {
    // An empty choice is incomplete and lists every alternative, as an empty idCtaCte does.
    if (!chosen) return incomplete(name, type, 0);
    return std::nullopt;
  }
  // Particles before next were matched or optional, because the scan never steps over an unseen
  // required one. So only particles from next on can be missing, and the message lists them from
  // next.
  for (size_t k = next; k < type.particles.size(); ++k) {
    if (type.particles[k].required && !seen[k]) return incomplete(name, type, next);
  }
  return std::nullopt;
}

}  // namespace

// Looks only at the current table.
bool knows_request(const std::string& request_element) { return requests().count(request_element) != 0; }

std::optional<FormatError> check_element_order(const SoapRequest& request) {
  const auto it = requests().find(request.operation());
  // An operation that the table lacks passes unchecked.
  if (it == requests().end()) return std::nullopt;
  // The operation element is the root of the check, and the operation's name is used for a message
  // about its own content.
  return check(request.operation_element(), request.operation(), it->second);
}

std::optional<FormatError> check_element_order(const SoapRequest& request, Contract contract) {
  // Any contract other than v2 uses the first contract's table.
  if (contract == Contract::v2) return check_element_order(request);
  const auto it = first_contract_requests().find(request.operation());
  // Operations outside the first table pass unchecked here, even when the current table holds
  // them.
  if (it == first_contract_requests().end()) return std::nullopt;
  return check(request.operation_element(), request.operation(), it->second);
}

}  // namespace afipsim
