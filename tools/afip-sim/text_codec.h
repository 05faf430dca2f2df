// SPDX-License-Identifier: Apache-2.0
#pragma once
// Small text encodings the simulator needs: XML and JSON escaping, Base64.
#include <optional>
#include <string>
#include <string_view>

namespace afipsim {

// Escapes &, <, > and " so the text can stand in element content or a
// double-quoted attribute.
std::string xml_escape(std::string_view text);

// JSON string body (without the quotes): escapes ", \ and control characters;
// bytes >= 0x80 pass unchanged (the texts are UTF-8).
std::string json_escape(std::string_view text);

// Standard Base64 (RFC 4648) with '=' padding, one unbroken line.
std::string base64_encode(std::string_view bytes);
// Decodes standard Base64; white space (space, tab, CR, LF) is skipped.
// nullopt for any other character outside the alphabet or a bad length.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace afipsim
