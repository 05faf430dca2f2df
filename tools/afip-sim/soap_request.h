// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading of incoming SOAP envelopes by local element names, whatever
// prefixes the client chose.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace afipsim {

class SoapRequest {
 public:
  // Parses the envelope; nullopt when it is not well-formed XML or has no
  // Envelope/Body with an element inside.
  static std::optional<SoapRequest> parse(std::string_view body);
  SoapRequest(SoapRequest&&) noexcept;
  SoapRequest& operator=(SoapRequest&&) noexcept;
  ~SoapRequest();

  // Local name of the first element inside the Body, e.g. "consultarCtasCtesRequest".
  const std::string& operation() const { return operation_; }
  // Text of the element reached from the operation element by local names
  // (each step takes the first child of that name); nullopt when a step is
  // missing. The text is the element's character data, trimmed of blanks.
  std::optional<std::string> text(std::initializer_list<std::string_view> path) const;
  // Whether the element reached by the path exists.
  bool has(std::initializer_list<std::string_view> path) const;
  // The operation element itself (valid while this request lives), for walks
  // over every child such as the check of the element order.
  pugi::xml_node operation_element() const;

 private:
  SoapRequest();
  std::unique_ptr<pugi::xml_document> doc_;
  std::string operation_;
};

// Whether the text is a well-formed SOAP envelope whose Body holds no
// element (the request of an operation without input, such as dummy).
bool is_empty_envelope(std::string_view body);

// Local part of a qualified name ("rem:token" -> "token").
std::string_view local_name(std::string_view qname);

}  // namespace afipsim
