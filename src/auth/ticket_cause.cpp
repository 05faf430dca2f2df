// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_cause.h"

#include "auth/ticket_document.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {

namespace {

// UTF-8 of a code point; nothing for 0 or one past U+10FFFF.
std::optional<std::string> Utf8Of(unsigned long cp) {
  std::string out;
  // Zero and anything past U+10FFFF give nothing, which Referenced turns into "?" rather than
  // leaving the reference as written.
  if (cp == 0 || cp > 0x10FFFF) return std::nullopt;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes for U+0080 to U+07FF: the lead byte carries the top five bits and the continuation
    // byte the low six, so 0xE1 gives 0xC3 0xA1.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The character a reference body ("#xE1", "#225", "amp") stands for, in
// 1252; nothing when the body is not a reference.
std::optional<std::string> Referenced(std::string_view body) {
  // Names are matched exactly and before the numeric form, so "AMP" or "nbsp" is no reference and
  // stays as written.
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [name, c] : kNamed) {
    if (body == name) return std::string(1, c);
  }
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // Eight digits keep cp within 32 bits (0xFFFFFFFF or 99999999), so the accumulation below cannot
  // wrap even where unsigned long is 32 bits.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  unsigned long cp = 0;
  for (char c : digits) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // One stray character, such as the Z of "#xZZ", rejects the whole body, so the text keeps the
    // reference as written.
    if (v < 0) return std::nullopt;
    cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
  }
  const std::optional<std::string> utf8 = Utf8Of(cp);
  // A body whose digits parse always replaces the reference: a code point out of range gives "?",
  // as "&#0;" does.
  return utf8 ? Utf8ToCp1252(*utf8) : std::string("?");
}

}  // namespace

std::string TicketProblemLine(std::string_view cause) {
  std::string line(kTicketProblemLine);
  if (!cause.empty()) {
    line.append(" - ");
    AppendLineValue(line, cause);  // what a service or a tool said, on one line
  }
  return line;
}

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Space, every byte below 0x20 and DEL count as blanks; bytes from 0x80 up, the code page's
    // letters, are kept.
    if (c == ' ' || byte < 0x20 || byte == 0x7F) {
      // A blank is remembered only after something was written and emitted only before a kept
      // character, so leading and trailing blanks vanish: "  a\r\n\r\nb" gives "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string ResolveCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      const std::size_t semicolon = text.find(';', i + 1);
      // The ';' must lie within 12 characters of the '&', so a body is at most 11 characters; a
      // first ';' further on leaves this '&' as written.
      if (semicolon != std::string_view::npos && semicolon - i <= 12) {
        if (std::optional<std::string> c = Referenced(text.substr(i + 1, semicolon - i - 1))) {
          out += *c;
          i = semicolon + 1;
          continue;
        }
      }
    }
    // A failed '&' is copied and scanning resumes at the next character, so "&&amp;" gives "&&".
    out += text[i++];
  }
  return out;
}

std::optional<std::string> WsaaFaultCause(std::string_view answer) {
  // Without a faultstring element there is no cause, even when a faultcode is present.
  const std::optional<std::string_view> text = ElementText(answer, "faultstring");
  if (!text) return std::nullopt;
  // References are resolved before OneLine so that one naming a control character, such as
  // "&#10;", also becomes a blank; a missing faultcode reads as empty.
  const std::string code = OneLine(ResolveCharacterReferences(ElementText(answer, "faultcode").value_or("")));
  const std::string description = OneLine(ResolveCharacterReferences(*text));
  // A part that is empty is left out with its separator; a fault that names
  // nothing gives no cause.
  if (description.empty()) {
    if (code.empty()) return std::nullopt;
    return code;
  }
  return code.empty() ? description : code + " - " + description;
}

std::string ToolTimeOutText(long timeout_seconds) {
  return "NO TERMINO DENTRO DEL TIMEOUT DE " + std::to_string(timeout_seconds) + " SEGUNDOS";
}

std::string ToolFailureBoxText(std::string_view action, const platform::ProcessResult& result,
                               long timeout_seconds) {
  // A time-out wins over the exit status, which is then left out of the box.
  const std::string reason = result.timed_out
                                 ? ToolTimeOutText(timeout_seconds)
                                 : STR(result.exit_status, 5) + " " + ERRORTXT(result.exit_status);
  // The standard error is appended untouched, line breaks included, so the box may show several
  // lines.
  return std::string(action) + "\r\n" + reason + "\r\n" + result.stderr_text;
}

std::string ToolFailureCause(std::string_view action, const platform::ProcessResult& result,
                             std::string_view program, long timeout_seconds) {
  std::string cause(action);
  if (result.timed_out) {
    cause += ": " + ToolTimeOutText(timeout_seconds);
    const std::string message = OneLine(result.stderr_text);
    if (!message.empty()) cause += ": " + message;
    return cause;
  }
  // An exit status of -1 means the tool could not be started; no standard error is added in that
  // case.
  if (result.exit_status == -1) return cause + ": NO SE ENCUENTRA EL PROGRAMA " + std::string(program);
  cause += " (CODIGO " + std::to_string(result.exit_status) + ")";
  const std::string message = OneLine(result.stderr_text);
  if (!message.empty()) cause += ": " + message;
  return cause;
}

}  // namespace vezorad
