// SPDX-License-Identifier: Apache-2.0
#pragma once
// WSAA's published WSDL (LoginCms, testing copy), byte for byte: what the
// simulated WSAA answers to GET ...?wsdl. The bytes are those of wsaa.wsdl
// beside this file, built into the program.
#include <string_view>

namespace afipsim {

std::string_view wsaa_wsdl();

}  // namespace afipsim
