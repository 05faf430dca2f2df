// SPDX-License-Identifier: Apache-2.0
// One published WSFECRED contract (a WSDL file), as the tests hold requests
// against it: the XML Schema embedded in the WSDL's `types`, compiled once,
// and the operation and SOAPAction the WSDL binds to each request element.
//
// The schema is checked exactly as the service's own validator would see a
// request: the Body's first element is validated against the schema's global
// element of that name; its children are unqualified (the schema has no
// elementFormDefault).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vezorad::contract {

// What the check of one request envelope found.
struct RequestCheck {
  bool well_formed = false;      // the text parses as XML
  bool soap_envelope = false;    // a SOAP 1.1 Envelope whose Body holds exactly one element
  std::string request_element;   // local name of the Body's element ("" when none)
  std::string request_namespace; // its namespace URI
  bool valid = false;            // the request element is valid against the schema
  std::vector<std::string> errors;  // every message of the parse and the validation, in order
};

// The operation of a WSDL that takes a given request element.
struct Operation {
  std::string name;         // the portType operation, e.g. "consultarComprobantes"
  std::string soap_action;  // the binding's soapAction for it
};

class WsdlContract {
 public:
  // Reads `wsdl_path` and compiles its embedded schema. The schema keeps the
  // namespace declarations it inherits from the enclosing WSDL elements (its
  // type references use the WSDL's `tns` and `xsd` prefixes). Never touches
  // the network. Throws std::runtime_error, naming the file and the first
  // message, when the file cannot be read or its schema does not compile.
  explicit WsdlContract(const std::string& wsdl_path);
  ~WsdlContract();
  WsdlContract(const WsdlContract&) = delete;
  WsdlContract& operator=(const WsdlContract&) = delete;

  // The WSDL's targetNamespace.
  const std::string& target_namespace() const;

  // Checks one request envelope (UTF-8 text) against the schema. Nothing
  // here depends on earlier calls.
  RequestCheck Check(std::string_view envelope) const;

  // The operation whose input message is the element `request_element` of the
  // target namespace, with the binding's soapAction; nothing when the WSDL
  // has no such operation (or no such element).
  std::optional<Operation> OperationOf(std::string_view request_element) const;

  // Whether the schema declares a global element of that name.
  bool DeclaresElement(std::string_view name) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vezorad::contract
