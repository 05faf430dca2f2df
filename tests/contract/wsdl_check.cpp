// SPDX-License-Identifier: Apache-2.0
// wsdl_check WSDL FILE...: checks request envelopes as they went on the wire
// against one WSDL, for the end-to-end contract test.
//
// Prints one line per FILE, fields separated by tabs:
//   FILE  request-element  operation  soapAction  valid|invalid  first-message
// with "-" for a field that has no value (no element, no operation in this
// WSDL, no message). Exit status 0 when every file was checked, 2 when the
// WSDL cannot be used or a file cannot be read.
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "wsdl_contract.h"

namespace {

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: wsdl_check WSDL FILE...\n";
    return 2;
  }
  try {
    const vezorad::contract::WsdlContract contract(argv[1]);
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::cerr << "wsdl_check: cannot read " << argv[i] << "\n";
        return 2;
      }
      std::ostringstream text;
      text << in.rdbuf();
      const vezorad::contract::RequestCheck check = contract.Check(text.str());
      const auto operation = contract.OperationOf(check.request_element);
      std::cout << argv[i] << '\t' << OrDash(check.request_element) << '\t'
                << (operation ? operation->name : "-") << '\t'
                << (operation ? OrDash(operation->soap_action) : "-") << '\t'
                << (check.valid ? "valid" : "invalid") << '\t'
                << (check.errors.empty() ? "-" : check.errors.front()) << '\n';
    }
  } catch (const std::runtime_error& error) {
    std::cerr << "wsdl_check: " << error.what() << "\n";
    return 2;
  }
  return 0;
}
