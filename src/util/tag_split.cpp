// SPDX-License-Identifier: Apache-2.0
#include "util/tag_split.h"

#include <cstring>

namespace vezorad {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

std::size_t CountAdjacentTags(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = text.find("><"); i != std::string_view::npos; i = text.find("><", i + 2)) {
    ++count;
  }
  return count;
}

}  // namespace

std::string SplitTags(std::string_view text) {
  std::string out;
  // Each '><' hit adds one CR LF, so this reserve fits the whole output. The search resumes two
  // bytes on, since one '><' cannot overlap another.
  out.reserve(text.size() + kLineBreak.size() * CountAdjacentTags(text));
  TagSplitStream().Append(text, out);
  return out;
}

void TagSplitStream::Append(std::string_view piece, std::string& out) {
  // Returning early keeps after_close_, so a '>' ending an earlier piece still pairs with the next
  // nonempty one.
  if (piece.empty()) return;
  if (after_close_ && piece.front() == '<') out += kLineBreak;
  // Each run up to and including a '>' that a '<' follows is copied whole,
  // then the break; the scan for '>' is memchr's.
  const char* const end = piece.data() + piece.size();
  const char* from = piece.data();
  for (const char* at = from; at < end;) {
    const void* found = std::memchr(at, '>', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    const char* close = static_cast<const char*>(found);
    // A '>' on the piece's last byte is left to after_close_. For pieces "<a>" and "<b>", the
    // output is "<a>", then CR LF and "<b>".
    if (close + 1 < end && close[1] == '<') {
      out.append(from, static_cast<std::size_t>(close + 1 - from));
      out += kLineBreak;
      from = close + 1;
    }
    at = close + 1;
  }
  // This copies the tail after the last break, or the whole piece when none was found.
  out.append(from, static_cast<std::size_t>(end - from));
  after_close_ = piece.back() == '>';
}

}  // namespace vezorad
