// SPDX-License-Identifier: Apache-2.0
#include "wsdl_contract.h"

#include <stdexcept>
#include <utility>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

namespace vezorad::contract {

namespace {

// Namespace URIs are compared verbatim with each node's namespace href, so any prefix bound to one
// of these URIs matches.
constexpr std::string_view kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
constexpr std::string_view kWsdlSoapNs = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr std::string_view kXsdNs = "http://www.w3.org/2001/XMLSchema";
constexpr std::string_view kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

// A null pointer becomes an empty view, so absent names and attributes compare as "" instead of
// being dereferenced.
std::string_view Text(const xmlChar* text) {
  return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// True only for an element node whose namespace URI and local name both match; a node with no
// namespace never matches, whatever its name.
bool Is(const xmlNode* node, std::string_view ns, std::string_view name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
         Text(node->ns->href) == ns && Text(node->name) == name;
}

// libxml2 returns a newly allocated copy, or null when the attribute is absent; the copy is freed
// here, so a missing attribute yields "".
std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, Xml(name));
  std::string out(Text(value));
  xmlFree(value);
  return out;
}

// The namespace URI and local part of a QName written in an attribute of
// `node` (a name without prefix resolves to the default namespace).
std::pair<std::string, std::string> ResolveQName(xmlDoc* doc, xmlNode* node,
                                                 const std::string& qname) {
  // Splits at the first colon: "tns:fooRequest" gives prefix "tns" and local "fooRequest", while
  // "fooRequest" gives an empty prefix.
  const std::size_t colon = qname.find(':');
  const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
  const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
  // The prefix is looked up from `node` outward through its ancestors; a null prefix asks for the
  // default namespace, and an unbound prefix or absent default yields an empty URI.
  xmlNs* ns = xmlSearchNs(doc, node, prefix.empty() ? nullptr : Xml(prefix.c_str()));
  return {ns == nullptr ? std::string() : std::string(Text(ns->href)), local};
}

// Element children of `parent` in the given namespace and name.
std::vector<xmlNode*> Children(const xmlNode* parent, std::string_view ns, std::string_view name) {
  std::vector<xmlNode*> out;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (Is(child, ns, name)) out.push_back(child);
  }
  return out;
}

// One line per message of libxml2, "line N: text" without the trailing newline.
std::string Describe(const xmlError* error) {
  // libxml2 messages end in a newline, so trailing CR and LF are stripped; a position of 0 means
  // libxml2 gave none, and no prefix is added.
  std::string text(error->message == nullptr ? "(no message)" : error->message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (error->line > 0) text = "line " + std::to_string(error->line) + ": " + text;
  return text;
}

// Collects every structured message into a vector while it is in scope;
// libxml2's own default handler (standard error) is silenced meanwhile.
class ErrorCollector {
 public:
  explicit ErrorCollector(std::vector<std::string>& sink) {
    // The vector's address becomes the handler's context, so the vector must outlive the
    // collector.
    xmlSetStructuredErrorFunc(&sink, Handler());
  }
  // Clearing both handler and context stops messages from being pushed into a vector that may
  // already be gone.
  ~ErrorCollector() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  // The handler's error parameter changed constness across libxml2 versions;
  // a captureless generic lambda converts to whichever the headers declare.
  static xmlStructuredErrorFunc Handler() {
    return [](void* sink, auto error) {
      static_cast<std::vector<std::string>*>(sink)->push_back(Describe(error));
    };
  }
};

}  // namespace

// Owns the libxml2 objects behind one contract. When the constructor throws, members it never set
// stay null and are skipped; the rest are freed in reverse order of creation.
struct WsdlContract::State {
  xmlDoc* wsdl = nullptr;
  xmlDoc* schema_doc = nullptr;
  xmlSchema* schema = nullptr;
  std::string target_namespace;

  ~State() {
    if (schema != nullptr) xmlSchemaFree(schema);
    if (schema_doc != nullptr) xmlFreeDoc(schema_doc);
    if (wsdl != nullptr) xmlFreeDoc(wsdl);
  }
};

WsdlContract::WsdlContract(const std::string& wsdl_path) : state_(std::make_unique<State>()) {
  // libxml2 must be initialised before any other use. `fail` appends the first message collected
  // so far, which may come from the earlier read rather than from the schema step.
  xmlInitParser();
  std::vector<std::string> errors;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error(wsdl_path + ": " + what +
                             (errors.empty() ? std::string() : " (" + errors.front() + ")"));
  };
  {
    ErrorCollector collect(errors);
    // XML_PARSE_NONET forbids network fetches while reading; the read's messages land in `errors`
    // only while `collect` lives.
    state_->wsdl = xmlReadFile(wsdl_path.c_str(), nullptr, XML_PARSE_NONET);
  }
  if (state_->wsdl == nullptr) fail("cannot be read as XML");
  xmlNode* definitions = xmlDocGetRootElement(state_->wsdl);
  if (!Is(definitions, kWsdlNs, "definitions")) fail("is not a WSDL document");
  state_->target_namespace = Attribute(definitions, "targetNamespace");

  xmlNode* schema = nullptr;
  // Only the first xsd:schema, in the first `types` that holds one, is used; any later schemas are
  // ignored.
  for (xmlNode* types : Children(definitions, kWsdlNs, "types")) {
    for (xmlNode* candidate : Children(types, kXsdNs, "schema")) {
      if (schema == nullptr) schema = candidate;
    }
  }
  if (schema == nullptr) fail("holds no embedded schema");

  // The schema as a document of its own, with the declarations in scope
  // where it stood (its QName-valued attributes need them).
  state_->schema_doc = xmlNewDoc(Xml("1.0"));
  xmlNode* root = xmlDocCopyNode(schema, state_->schema_doc, 1);
  xmlDocSetRootElement(state_->schema_doc, root);
  // Walks the ancestors from the nearest outward and stops at the document node. A prefix already
  // visible on the copy is skipped, so a nearer declaration wins over an outer one. For example,
  // xmlns:tns on definitions is added to the copied root when neither types nor schema declares
  // tns.
  for (xmlNode* outer = schema->parent; outer != nullptr && outer->type == XML_ELEMENT_NODE;
       outer = outer->parent) {
    for (xmlNs* ns = outer->nsDef; ns != nullptr; ns = ns->next) {
      if (xmlSearchNs(state_->schema_doc, root, ns->prefix) == nullptr) {
        xmlNewNs(root, ns->href, ns->prefix);
      }
    }
  }

  {
    ErrorCollector collect(errors);
    // Compiling resolves the schema's type and element references against the copied declarations;
    // on failure `schema` stays null and its messages are in `errors`.
    xmlSchemaParserCtxt* parser = xmlSchemaNewDocParserCtxt(state_->schema_doc);
    state_->schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
  }
  if (state_->schema == nullptr) fail("its schema does not compile");
}

WsdlContract::~WsdlContract() = default;

const std::string& WsdlContract::target_namespace() const { return state_->target_namespace; }

RequestCheck WsdlContract::Check(std::string_view envelope) const {
  // Every flag starts false and every string empty, so an early return shows how far the check
  // got.
  RequestCheck check;
  xmlDoc* doc = nullptr;
  {
    ErrorCollector collect(check.errors);
    doc = xmlReadMemory(envelope.data(), static_cast<int>(envelope.size()), "request.xml",
                        nullptr, XML_PARSE_NONET);
  }
  // Unparsable text: only `errors` is filled, with the parser's messages.
  if (doc == nullptr) return check;
  check.well_formed = true;

  xmlNode* root = xmlDocGetRootElement(doc);
  xmlNode* body = nullptr;
  if (Is(root, kSoapEnvelopeNs, "Envelope")) {
    std::vector<xmlNode*> elements;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
    }
    // Header? Body, and nothing else.
    std::size_t at = 0;
    // Text and comment nodes were left out, so only elements count. [Header, Body] gives at 1 and
    // size 2; [Body] gives at 0 and size 1. [Body, Header] fails because Body must be the last
    // element.
    if (at < elements.size() && Is(elements[at], kSoapEnvelopeNs, "Header")) ++at;
    if (at + 1 == elements.size() && Is(elements[at], kSoapEnvelopeNs, "Body")) body = elements[at];
  }
  xmlNode* request = nullptr;
  if (body != nullptr) {
    int count = 0;
    for (xmlNode* child = body->children; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      // Counting goes on past the first element so that a second one is still detected; `request`
      // keeps the first.
      if (++count == 1) request = child;
    }
    check.soap_envelope = count == 1;
  }
  if (!check.soap_envelope) {
    // A root that is not a SOAP 1.1 Envelope, a missing Body, and an empty or crowded Body all end
    // here with this one message.
    check.errors.push_back("not a SOAP 1.1 Envelope with exactly one element in its Body");
    xmlFreeDoc(doc);
    return check;
  }
  // Only the local name is kept; the prefix used in the envelope is dropped.
  check.request_element = std::string(Text(request->name));
  check.request_namespace = request->ns == nullptr ? "" : std::string(Text(request->ns->href));

  xmlSchemaValidCtxt* validator = xmlSchemaNewValidCtxt(state_->schema);
  // Validation messages are appended after any from the parse, in the same vector.
  xmlSchemaSetValidStructuredErrors(validator, ErrorCollector::Handler(), &check.errors);
  // Only a return of 0 means valid; positive values (invalid content) and negative ones (internal
  // errors) both give false.
  check.valid = xmlSchemaValidateOneElement(validator, request) == 0;
  xmlSchemaFreeValidCtxt(validator);
  xmlFreeDoc(doc);
  return check;
}

std::optional<Operation> WsdlContract::OperationOf(std::string_view request_element) const {
  xmlDoc* doc = state_->wsdl;
  xmlNode* definitions = xmlDocGetRootElement(doc);
  const std::string& tns = state_->target_namespace;

  // The message whose part is the element.
  std::string message;
  // Every message and part is scanned. The part's element QName must resolve to the
  // targetNamespace and match the name; a later match replaces an earlier one.
  for (xmlNode* candidate : Children(definitions, kWsdlNs, "message")) {
    for (xmlNode* part : Children(candidate, kWsdlNs, "part")) {
      const auto [ns, local] = ResolveQName(doc, part, Attribute(part, "element"));
      if (ns == tns && local == request_element) message = Attribute(candidate, "name");
    }
  }
  // No message carries the element, so no operation can take it.
  if (message.empty()) return {};

  // The portType operation whose input it is.
  Operation operation;
  for (xmlNode* port_type : Children(definitions, kWsdlNs, "portType")) {
    for (xmlNode* op : Children(port_type, kWsdlNs, "operation")) {
      for (xmlNode* input : Children(op, kWsdlNs, "input")) {
        const auto [ns, local] = ResolveQName(doc, input, Attribute(input, "message"));
        // Only `input` references count, so a message referenced only by an output yields no
        // operation. A later match again replaces an earlier one.
        if (ns == tns && local == message) operation.name = Attribute(op, "name");
      }
    }
  }
  if (operation.name.empty()) return {};

  // The binding's soapAction for that operation.
  for (xmlNode* binding : Children(definitions, kWsdlNs, "binding")) {
    for (xmlNode* op : Children(binding, kWsdlNs, "operation")) {
      // Binding operations are matched by name across every binding. The soapAction of the last
      // soap:operation found is kept, and it stays empty when none is found.
      if (Attribute(op, "name") != operation.name) continue;
      for (xmlNode* soap : Children(op, kWsdlSoapNs, "operation")) {
        operation.soap_action = Attribute(soap, "soapAction");
      }
    }
  }
  return operation;
}

bool WsdlContract::DeclaresElement(std::string_view name) const {
  xmlNode* root = xmlDocGetRootElement(state_->schema_doc);
  // Only direct children of the schema root are global declarations; local elements of the same
  // name nested deeper do not count.
  for (xmlNode* element : Children(root, kXsdNs, "element")) {
    if (Attribute(element, "name") == name) return true;
  }
  return false;
}

}  // namespace vezorad::contract
