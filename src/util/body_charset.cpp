// SPDX-License-Identifier: Apache-2.0
// The character set of an HTTP answer's body, from its Content-Type.
#include "util/body_charset.h"

#include <cctype>
#include <string>

namespace vezorad {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The charset parameter of a Content-Type value, lower-cased and unquoted;
// empty when there is none.
std::string CharsetOf(std::string_view content_type) {
  std::size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    std::size_t next = rest.find(';');
    std::string_view param = Trim(rest.substr(0, next));
    std::size_t eq = param.find('=');
    if (eq != std::string_view::npos && Lower(Trim(param.substr(0, eq))) == "charset") {
      std::string_view value = Trim(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return Lower(value);
    }
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return {};
}

}  // namespace

BodyCharset BodyCharsetOf(std::string_view content_type) {
  const std::string charset = CharsetOf(content_type);
  if (charset == "windows-1252" || charset == "cp1252" || charset == "x-cp1252") {
    return BodyCharset::kCp1252;
  }
  if (charset == "iso-8859-1" || charset == "iso8859-1" || charset == "iso_8859-1" ||
      charset == "latin1" || charset == "latin-1" || charset == "l1") {
    return BodyCharset::kLatin1;
  }
  return BodyCharset::kUtf8;
}

}  // namespace vezorad
