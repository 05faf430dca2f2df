// SPDX-License-Identifier: Apache-2.0
// The body of an HTTP answer, built as the network delivers it, the same way
// by both HTTP clients: each piece is converted to 1252 from the body's
// charset at once (and, when asked, split between tags), so a long answer is
// never held raw, never converted or split after it arrived, and never
// copied whole to grow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/body_charset.h"
#include "util/tag_split.h"
#include "util/utf8_stream.h"

namespace vezorad {

// Largest announced length the buffer is sized for in advance; a longer (or
// false) announcement only means the buffer grows as data arrives.
inline constexpr std::uint64_t kLargestAnnouncedReservation = std::uint64_t{256} << 20;
// A body of unknown length grows the ordinary way up to kSmallBody bytes,
// then moves into a first part of kFirstPartSize: a page of a list fits,
// and the heap hands the block of the page before to the next page (a page
// asked for ahead is held below kSmallBody until that block is free).
inline constexpr std::size_t kSmallBody = std::size_t{128} << 10;
inline constexpr std::size_t kFirstPartSize = std::size_t{2} << 20;

// Told of every buffer of at least kAdvisedBuffer bytes an AnswerBody
// reserves, once, with its start and capacity: the system's client may ask
// for the memory to be backed in large pages (the answer fills it front to
// back, and a fault per small page is a large part of taking it in).
using LargeBufferAdvice = void (*)(void* data, std::size_t bytes);
inline constexpr std::size_t kAdvisedBuffer = std::size_t{4} << 20;

class AnswerBody {
 public:
  // `announced`: the length the answer announced, 0 when none; `limit`: the
  // most bytes the client will take (0: no bound). Both only size the
  // buffer: a body of unknown length that outgrows its first part is given
  // room for the bound at once (twice that when split: address space only,
  // until written), so it grows in place instead of being copied each time
  // it doubles.
  AnswerBody(BodyCharset charset, bool split_tags, std::uint64_t announced, std::uint64_t limit,
             LargeBufferAdvice advice = nullptr);

  // Converts (and splits) `bytes` and appends them; a sequence the piece cut
  // waits for the next one.
  void Add(std::string_view bytes);
  // The whole body, the pending bytes of a cut sequence included ('?').
  std::string Finish();

 private:
  void Store(std::string_view text);
  void MakeRoomFor(std::size_t bytes);
  // Reserves when the memory is there (without it the text still grows the
  // ordinary way) and passes a large buffer to the advice.
  void Reserve(std::uint64_t bytes);

  BodyCharset charset_;
  bool split_tags_;
  bool announced_;
  std::uint64_t limit_;
  LargeBufferAdvice advice_;
  bool grown_ = false;  // the one large reservation was made
  std::string text_;
  std::string converted_;  // one UTF-8 piece in 1252, before the split
  Utf8ToCp1252Stream utf8_{/*drop_leading_bom=*/true};
  TagSplitStream split_;
};

}  // namespace vezorad
