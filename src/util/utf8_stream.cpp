// SPDX-License-Identifier: Apache-2.0
#include "util/utf8_stream.h"

#include "util/codepage.h"

namespace vezorad {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Length of the longest prefix of `bytes` that ends where a sequence starts
// in the conversion of the whole text. A byte of 0xC0 or above is never a
// continuation byte, so the conversion always starts a sequence there; one in
// the last three bytes may begin a sequence the piece has cut, so the cut is
// made before it. A lead byte further back has room for its longest form.
std::size_t SafePrefix(std::string_view bytes) {
  const std::size_t n = bytes.size();
  const std::size_t from = n > 3 ? n - 3 : 0;
  for (std::size_t i = n; i > from; --i) {
    if (static_cast<unsigned char>(bytes[i - 1]) >= 0xC0) return i - 1;
  }
  return n;
}

void AppendConverted(std::string_view bytes, std::string& out) {
  if (bytes.empty()) return;
  out += Utf8ToCp1252(bytes);
}

}  // namespace

void Utf8ToCp1252Stream::Append(std::string_view bytes, std::string& out) {
  std::string_view text = bytes;
  if (!pending_.empty() || (!started_ && drop_bom_)) {
    pending_.append(bytes);
    text = pending_;
  }
  if (!started_ && drop_bom_) {
    // Wait until the first three bytes are known.
    if (text.size() < kByteOrderMark.size() &&
        kByteOrderMark.substr(0, text.size()) == text) {
      return;
    }
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      text.remove_prefix(kByteOrderMark.size());
    }
  }
  started_ = true;
  const std::size_t cut = SafePrefix(text);
  AppendConverted(text.substr(0, cut), out);
  std::string rest(text.substr(cut));
  pending_.swap(rest);
}

void Utf8ToCp1252Stream::Finish(std::string& out) {
  // What is pending is converted as it stands; that includes a text made of
  // only a part of a byte-order mark, which the whole-text conversion keeps.
  started_ = true;
  AppendConverted(pending_, out);
  pending_.clear();
}

}  // namespace vezorad
