// SPDX-License-Identifier: Apache-2.0
// The line break the exchanges put between adjacent tags: every "><" of an
// answer becomes ">" CR LF "<", so that its copy on disk reads one element
// per line. The stream form does the same to text that arrives in pieces,
// so that a long answer is split while it downloads instead of being copied
// whole after it.
#pragma once

#include <string>
#include <string_view>

namespace vezorad {

// `text` with CR LF inserted between every '>' and the '<' right after it.
std::string SplitTags(std::string_view text);

class TagSplitStream {
 public:
  // Appends `piece`, split, to `out`. Splitting piece by piece gives exactly
  // what SplitTags gives for the whole text, wherever the pieces are cut.
  void Append(std::string_view piece, std::string& out);

 private:
  bool after_close_ = false;  // the last byte appended was '>'
};

}  // namespace vezorad
