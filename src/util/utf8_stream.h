// SPDX-License-Identifier: Apache-2.0
// UTF-8 to Windows-1252 for text that arrives in pieces (an HTTP body as the
// network delivers it). Converting piece by piece gives exactly the bytes
// that Utf8ToCp1252 gives for the whole text, wherever the pieces are cut,
// so a long answer is converted while it downloads instead of after it.
#pragma once

#include <string>
#include <string_view>

namespace vezorad {

class Utf8ToCp1252Stream {
 public:
  // With `drop_leading_bom`, a byte-order mark (EF BB BF) at the very start
  // of the text is dropped.
  explicit Utf8ToCp1252Stream(bool drop_leading_bom) : drop_bom_(drop_leading_bom) {}

  // Converts what can be converted of `bytes` and appends it to `out`; the
  // bytes of a sequence that the piece may have cut stay pending.
  void Append(std::string_view bytes, std::string& out);
  // Converts whatever is pending (an incomplete sequence becomes '?').
  void Finish(std::string& out);

 private:
  bool drop_bom_;
  bool started_ = false;  // past the point where a mark could stand
  std::string pending_;
};

}  // namespace vezorad
