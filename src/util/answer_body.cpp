// SPDX-License-Identifier: Apache-2.0
#include "util/answer_body.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "util/codepage.h"

namespace vezorad {
namespace {

// Room for the line breaks a split adds: at most two bytes for every two
// ("><"), so with twice the room the buffer never has to move, whatever
// the answer. Only what is written takes memory.
std::uint64_t WithSplitRoom(std::uint64_t bytes, bool split) { return split ? bytes * 2 : bytes; }

}  // namespace

AnswerBody::AnswerBody(BodyCharset charset, bool split_tags, std::uint64_t announced,
                       std::uint64_t limit, LargeBufferAdvice advice)
    : charset_(charset),
      split_tags_(split_tags),
      announced_(announced > 0),
      limit_(limit),
      advice_(advice) {
  if (announced_) {
    Reserve(WithSplitRoom(std::min(announced, kLargestAnnouncedReservation), split_tags_));
  }
}

void AnswerBody::Reserve(std::uint64_t bytes) {
  const std::size_t before = text_.capacity();
  try {
    text_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, text_.max_size())));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (advice_ != nullptr && text_.capacity() != before && text_.capacity() >= kAdvisedBuffer) {
    advice_(text_.data(), text_.capacity());
  }
}

void AnswerBody::Add(std::string_view bytes) {
  switch (charset_) {
    case BodyCharset::kCp1252: Store(bytes); break;
    case BodyCharset::kLatin1: Store(Latin1ToCp1252(bytes)); break;
    case BodyCharset::kUtf8:
      converted_.clear();
      utf8_.Append(bytes, converted_);
      Store(converted_);
      break;
  }
}

std::string AnswerBody::Finish() {
  if (charset_ == BodyCharset::kUtf8) {
    converted_.clear();
    utf8_.Finish(converted_);
    Store(converted_);
  }
  std::string whole;
  whole.swap(text_);
  return whole;
}

void AnswerBody::Store(std::string_view text) {
  if (text.empty()) return;
  // A split at most doubles a piece.
  MakeRoomFor(split_tags_ ? text.size() * 2 : text.size());
  if (split_tags_) {
    split_.Append(text, text_);
  } else {
    text_.append(text);
  }
}

void AnswerBody::MakeRoomFor(std::size_t bytes) {
  if (text_.capacity() - text_.size() >= bytes) return;
  if (!announced_ && text_.size() + bytes <= kSmallBody) return;
  if (!announced_ && text_.capacity() < kFirstPartSize && text_.size() + bytes <= kFirstPartSize) {
    Reserve(kFirstPartSize);
    return;
  }
  if (!announced_ && !grown_ && limit_ != 0) {
    grown_ = true;
    Reserve(std::max<std::uint64_t>(WithSplitRoom(limit_, split_tags_), text_.size() + bytes));
  }
  // Otherwise the text grows the ordinary way.
}

}  // namespace vezorad
