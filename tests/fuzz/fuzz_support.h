// SPDX-License-Identifier: Apache-2.0
// What every fuzz target shares: the entry point's declaration, a check that
// stops the run with a message (a broken promise is a finding just as a crash
// is), and the splitting of one input into the parts a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vezorad::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

// Stops the run (a finding) when `condition` is false; checked in every build.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::vezorad::fuzz::Fail(__FILE__, __LINE__, #condition))

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input after its first byte, and that byte (0 for an empty input): the
// byte chooses a target's options, the rest is the text it reads.
struct OptionsAndText {
  unsigned options;
  std::string_view text;
};

inline OptionsAndText TakeOptions(std::string_view input) {
  if (input.empty()) return {0, {}};
  return {static_cast<unsigned char>(input.front()), input.substr(1)};
}

// `text` cut at every `mark` (marks removed); at most `limit` parts, the
// last one keeping any further marks.
inline std::vector<std::string_view> SplitAt(std::string_view text, std::string_view mark,
                                             std::size_t limit) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < limit) {
    const std::size_t at = text.find(mark);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + mark.size());
  }
  parts.push_back(text);
  return parts;
}

// Number of non-overlapping occurrences of `what` in `text`.
inline std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

}  // namespace vezorad::fuzz
