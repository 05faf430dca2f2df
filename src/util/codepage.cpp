// SPDX-License-Identifier: Apache-2.0
// Windows-1252 <-> UTF-8.
//
// The five bytes that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// travel as the C1 control characters of the same value, so every byte string
// survives a round trip through UTF-8 unchanged.
#include "util/codepage.h"

#include <cstdint>
#include <cstring>

namespace vezorad {
namespace {

// Code points of the bytes 0x80..0x9F.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToCodePoint(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kHighControls[b - 0x80];
  return b;
}

// The 1252 byte of a code point, or '?' when 1252 has none.
char CodePointToByte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char CodePointToCp1252(char32_t code_point) { return CodePointToByte(code_point); }

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(out, ByteToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  // Every sequence gives at most one byte, so the result never outgrows the
  // text: it is written through a pointer into a buffer of the text's size
  // and cut to length once at the end.
  std::string out;
  out.resize(text.size());
  char* const first = out.data();
  char* write = first;
  const char* const in = text.data();
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // A run of ASCII bytes is copied as it stands, eight bytes at a time.
    std::size_t run = i;
    while (run + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, in + run, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      run += 8;
    }
    while (run < n && static_cast<unsigned char>(in[run]) < 0x80) ++run;
    if (run != i) {
      std::memcpy(write, in + i, run - i);
      write += run - i;
      i = run;
      if (i == n) break;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    // Length and the range of the second byte of a well-formed sequence:
    // this refuses overlong forms, surrogates and code points past U+10FFFF.
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {  // a stray continuation byte or an impossible lead byte
      *write++ = '?';
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a malformed sequence becomes
    // one '?' and reading resumes at the byte that broke it.
    std::size_t j = i + 1;
    int taken = 1;
    while (taken < length && j < n) {
      const auto b = static_cast<unsigned char>(text[j]);
      const unsigned char lo = taken == 1 ? low : 0x80;
      const unsigned char hi = taken == 1 ? high : 0xBF;
      if (b < lo || b > hi) break;
      cp = (cp << 6) | (b & 0x3F);
      ++j;
      ++taken;
    }
    *write++ = taken == length ? CodePointToByte(cp) : '?';
    i = j;
  }
  out.resize(static_cast<std::size_t>(write - first));
  return out;
}

std::string Latin1ToCp1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != b) c = '?';
  }
  return out;
}

}  // namespace vezorad
