// SPDX-License-Identifier: Apache-2.0
// Text operations of values.h: comparison, search, trimming, cutting.
#include "util/values.h"

namespace vezorad {
namespace {

// Only these four bytes count as white space; other control bytes such as 0x1A do not.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Clamps a byte count to what a text of `length` bytes can hold.
std::size_t ClampCount(long n, std::size_t length) {
  // Zero or negative counts clamp to 0. Otherwise the count is capped at the length: n = 9 with
  // length 5 gives 5. The comparison runs unsigned only after n is known to be positive.
  if (n <= 0) return 0;
  return static_cast<unsigned long>(n) < length ? static_cast<std::size_t>(n) : length;
}

}  // namespace

// True when a begins with b, byte for byte with no case folding; an empty b matches any a.
bool PrefixEquals(std::string_view a, std::string_view b) {
  return a.size() >= b.size() && a.compare(0, b.size(), b) == 0;
}

bool Contains(std::string_view a, std::string_view b) {
  // Asks whether a occurs inside b, with the searched-for text first. An empty a is never
  // contained, not even in an empty b.
  return !a.empty() && b.find(a) != std::string_view::npos;
}

std::size_t ASCAN(const std::vector<std::string>& list, std::string_view value) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Returns the 1-based position of the first element that begins with value, so 0 is free to
    // mean none.
    if (PrefixEquals(list[i], value)) return i + 1;
  }
  return 0;
}

std::size_t ASCAN(const std::vector<std::string>& list,
                  const std::function<bool(const std::string&)>& test) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (test(list[i])) return i + 1;
  }
  return 0;
}

std::string ALLTRIM(std::string_view t) {
  // Trailing trimming strips blanks only, while leading trimming strips all four white bytes, so
  // "abc\r\n" keeps its CR LF. Trimming the tail first bounds begin by end, so a text made only of
  // white space comes out empty.
  std::size_t end = t.size();
  while (end > 0 && t[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && IsWhite(t[begin])) ++begin;
  return std::string(t.substr(begin, end - begin));
}

std::string UPPER(std::string_view t) {
  std::string out;
  UpperInto(t, out);
  return out;
}

void UpperInto(std::string_view t, std::string& out) {
  // Assigning into the caller's string reuses its buffer. Only ASCII a-z change; bytes above 127
  // pass through untouched.
  out.assign(t);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

bool UpperEquals(std::string_view t, std::string_view upper) {
  // Compares without building an upper-cased copy. upper must already be in upper case, because
  // only t is folded.
  if (t.size() != upper.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
  }
  return true;
}

bool EMPTY(std::string_view t) {
  for (char c : t) {
    if (!IsWhite(c)) return false;
  }
  return true;
}

std::string SUBSTR(std::string_view t, long start) {
  // A count of size + 1 always exceeds what remains, so this takes everything from start to the
  // end.
  return SUBSTR(t, start, static_cast<long>(t.size()) + 1);
}

std::string SUBSTR(std::string_view t, long start, long count) {
  const long length = static_cast<long>(t.size());
  // start is 1-based and 0 acts as 1. A negative start counts back from the end: -2 on "abcdef"
  // gives first = 4. A start before the beginning clips to 0, so -10 gives 0.
  long first;  // 0-based
  if (start > 0) {
    first = start - 1;
  } else if (start == 0) {
    first = 0;
  } else {
    first = length + start;
    if (first < 0) first = 0;
  }
  // A start at or past the end yields an empty text, whatever the count.
  if (first >= length) return {};
  return std::string(t.substr(static_cast<std::size_t>(first),
                              ClampCount(count, static_cast<std::size_t>(length - first))));
}

std::string LEFT(std::string_view t, long n) {
  return std::string(t.substr(0, ClampCount(n, t.size())));
}

std::string RIGHT(std::string_view t, long n) {
  const std::size_t count = ClampCount(n, t.size());
  // The clamped count keeps t.size() - count at or above 0, so a count past the length returns the
  // whole text.
  return std::string(t.substr(t.size() - count));
}

std::size_t AT(std::string_view s, std::string_view t) {
  // Returns the 1-based position of the first s in t, or 0 when s is empty, longer than t, or
  // absent.
  if (s.empty() || s.size() > t.size()) return 0;
  const std::size_t pos = t.find(s);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string SPACE(long n) { return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), ' '); }

std::string STRTRAN(std::string_view t, std::string_view s, std::string_view r) {
  if (s.empty() || s.size() > t.size()) return std::string(t);
  // Count first so the result is allocated once at its exact size: answers
  // of tens of megabytes pass through here.
  std::size_t matches = 0;
  // Each search resumes after the previous match, so matches never overlap: "aaaa" holds two "aa".
  // The copy loop steps the same way, and since it searches t, replacement text is never
  // rescanned.
  for (std::size_t pos = t.find(s); pos != std::string_view::npos; pos = t.find(s, pos + s.size())) {
    ++matches;
  }
  if (matches == 0) return std::string(t);
  std::string out;
  // The exact result size: for "a-b-c" with "-" to "/", 5 - 2*1 + 2*1 = 5.
  out.reserve(t.size() - matches * s.size() + matches * r.size());
  std::size_t from = 0;
  for (;;) {
    const std::size_t pos = t.find(s, from);
    if (pos == std::string_view::npos) break;
    out.append(t.substr(from, pos - from));
    out.append(r);
    from = pos + s.size();
  }
  out.append(t.substr(from));
  return out;
}

namespace {

bool IsControl(char c) {
  // Read as unsigned, so bytes 0x80 to 0x9F count as printable rather than as controls.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

void AppendLineValue(std::string& line, std::string_view value) {
  // Only the newly appended bytes are scanned; control bytes already in line stay as they are.
  // Turning CR and LF into spaces keeps a value from splitting the line.
  const std::size_t start = line.size();
  line.append(value);
  for (std::size_t i = start; i < line.size(); ++i) {
    if (IsControl(line[i])) line[i] = ' ';
  }
}

std::string JoinLineValues(std::initializer_list<std::string_view> values) {
  std::string line;
  bool first = true;
  for (std::string_view value : values) {
    // Commas go only between values. Values are not quoted, so a comma inside a value stays as it
    // is.
    if (!first) line.push_back(',');
    first = false;
    AppendLineValue(line, value);
  }
  return line;
}

std::string LineValue(std::string_view value) {
  std::string out;
  AppendLineValue(out, value);
  return out;
}

}  // namespace vezorad
