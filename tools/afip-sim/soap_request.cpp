// SPDX-License-Identifier: Apache-2.0
#include "soap_request.h"

#include <pugixml.hpp>

namespace afipsim {
namespace {

// Compares only the part after the last colon, so any namespace prefix on Envelope or Body
// matches. Non-element nodes are skipped. Returns a null node when nothing matches.
pugi::xml_node child_local(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == name) return c;
  }
  return {};
}

// A missing Envelope or Body yields a null node from child_local, and stepping from a null node
// stays null in pugixml. So any missing level returns an empty node.
pugi::xml_node operation_node(const pugi::xml_document& doc) {
  const pugi::xml_node body = child_local(child_local(doc, "Envelope"), "Body");
  for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return c;
  }
  return {};
}

// The path starts below the operation element, and an empty path returns the operation itself.
// Walking stops at the first missing step and returns a null node.
pugi::xml_node walk(const pugi::xml_document& doc, std::initializer_list<std::string_view> path) {
  pugi::xml_node n = operation_node(doc);
  for (std::string_view step : path) {
    if (!n) break;
    n = child_local(n, step);
  }
  return n;
}

}  // namespace

// Uses the last colon, so "a:b:c" gives "c". A name without a colon is returned whole.
std::string_view local_name(std::string_view qname) {
  const size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// True only when the text parses, has a Body, and that Body has no element child. Unparsable text
// gives false, so it is never reported as empty.
bool is_empty_envelope(std::string_view body) {
  pugi::xml_document doc;
  if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8)) return false;
  const pugi::xml_node b = child_local(child_local(doc, "Envelope"), "Body");
  return b && !operation_node(doc);
}

SoapRequest::SoapRequest() : doc_(std::make_unique<pugi::xml_document>()) {}
SoapRequest::SoapRequest(SoapRequest&&) noexcept = default;
SoapRequest& SoapRequest::operator=(SoapRequest&&) noexcept = default;
SoapRequest::~SoapRequest() = default;

// Fails on text that is not XML or that has no element inside Body. The document sits behind doc_,
// a unique_ptr, so returning r moves it without copying the tree.
std::optional<SoapRequest> SoapRequest::parse(std::string_view body) {
  SoapRequest r;
  if (!r.doc_->load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8)) return std::nullopt;
  const pugi::xml_node op = operation_node(*r.doc_);
  if (!op) return std::nullopt;
  r.operation_ = std::string(local_name(op.name()));
  return r;
}

// Trims spaces, tabs, CR and LF from both ends. A present but blank element gives an empty string,
// while a missing path gives nullopt.
std::optional<std::string> SoapRequest::text(std::initializer_list<std::string_view> path) const {
  const pugi::xml_node n = walk(*doc_, path);
  if (!n) return std::nullopt;
  std::string t = n.text().get();
  const size_t first = t.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = t.find_last_not_of(" \t\r\n");
  return t.substr(first, last - first + 1);
}

pugi::xml_node SoapRequest::operation_element() const { return operation_node(*doc_); }

// True for any element found along the path, even an empty one.
bool SoapRequest::has(std::initializer_list<std::string_view> path) const { return static_cast<bool>(walk(*doc_, path)); }

}  // namespace afipsim
