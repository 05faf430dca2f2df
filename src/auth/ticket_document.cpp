// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_document.h"

#include <utility>

#include "util/clock.h"
#include "util/values.h"

namespace vezorad {

namespace {

// The blanks Trim removes at both ends; ElementText and RawExpirationTime rely on it for their
// results.
constexpr std::string_view kBlanks = " \t\r\n";

// Only ASCII letters are folded; bytes from 0x80 up compare as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  // An empty or all-blank text gives an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The digits of the digest's value, read as a whole number; 0 (an expiry
// long past, so the ticket is renewed) when they are more than a whole
// number holds.
std::int64_t DigestNumber(std::string_view value) {
  std::string digits;
  for (char c : value) {
    // Only these five separators are dropped; any other character stays in the digits for VAL to
    // judge.
    if (c != '-' && c != ' ' && c != '/' && c != ':' && c != '.') digits += c;
  }
  const Number n = VAL(digits);
  // Digits VAL does not read as a whole number give 0, so RenewalDifference comes out negative, at
  // or below kRenewalThreshold, and the ticket is renewed.
  return n.is_integer ? n.integer : 0;
}

bool HasValue(const ResponseDigest& digest, std::string_view name) {
  const ResponseItem* item = FindItemStarting(digest, name);
  return item != nullptr && !Trim(item->VALUE).empty();
}

}  // namespace

const ResponseItem* FindItemStarting(const ResponseDigest& digest, std::string_view name) {
  for (const ResponseItem& item : digest) {
    // A prefix match: "TOKEN" also matches an item named "TOKENX", and the first item in digest
    // order wins.
    if (item.NAME.compare(0, name.size(), name) == 0) return &item;
  }
  return nullptr;
}

std::optional<std::string_view> ElementText(std::string_view document, std::string_view name) {
  std::size_t at = 0;
  while ((at = document.find('<', at)) != std::string_view::npos) {
    ++at;
    // The name runs to the first blank, '/' or '>', so a closing tag "</x>" gives an empty name
    // and never matches a non-empty name.
    const std::size_t name_end = document.find_first_of(" \t\r\n/>", at);
    if (name_end == std::string_view::npos) return std::nullopt;
    std::string_view tag = document.substr(at, name_end - at);
    const std::size_t colon = tag.rfind(':');
    // Only the part after the last ':' is compared, so "soap:faultcode" matches "faultcode".
    if (colon != std::string_view::npos) tag.remove_prefix(colon + 1);
    if (!EqualsNoCase(tag, name)) continue;
    const std::size_t tag_end = document.find('>', name_end);
    if (tag_end == std::string_view::npos) return std::nullopt;
    // A start tag holds no '<': one that seems to is no tag, and what its
    // '>' is followed by (another element's text, such as a token) is not
    // this element's.
    if (document.find('<', name_end) < tag_end) continue;
    // A self-closing tag such as "<faultstring/>" gives an empty text rather than nothing.
    if (document[tag_end - 1] == '/') return std::string_view();
    const std::size_t start = tag_end + 1;
    // The text stops at the next '<', so an element with children yields only what precedes its
    // first child.
    std::size_t end = document.find('<', start);
    if (end == std::string_view::npos) end = document.size();
    return Trim(document.substr(start, end - start));
  }
  return std::nullopt;
}

bool IsWholeTicket(std::string_view answer, const ResponseDigest& digest) {
  // Any fault element rules a ticket out, even when token, sign and expiration time are all
  // present.
  return answer.size() >= kMinimumTicketSize && FindItemStarting(digest, "FAULTSTRING") == nullptr &&
         FindItemStarting(digest, "FAULTCODE") == nullptr && HasValue(digest, "TOKEN") &&
         HasValue(digest, "SIGN") && HasValue(digest, "EXPIRATIONTIME");
}

bool IsAlreadyAuthenticated(std::string_view answer) {
  std::optional<std::string_view> code = ElementText(answer, "faultcode");
  if (!code) return false;
  const std::size_t colon = code->rfind(':');
  if (colon != std::string_view::npos) code->remove_prefix(colon + 1);
  // The code after its last prefix is compared with case, unlike the element name.
  return Trim(*code) == "coe.alreadyAuthenticated";
}

std::string MaskTicketText(std::string_view text) {
  std::string out(text);
  // The tags are matched exactly in lower case, unlike ElementText.
  for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<token>", "</token>"},
                                    std::pair<std::string_view, std::string_view>{"<sign>", "</sign>"}}) {
    std::size_t from = 0;
    while ((from = out.find(open, from)) != std::string::npos) {
      const std::size_t start = from + open.size();
      std::size_t end = out.find(close, start);
      if (end == std::string::npos) end = out.size();
      out.replace(start, end - start, "********");
      // Searching resumes after the eight asterisks; when the closing tag was missing they end the
      // text, so the loop stops.
      from = start + 8;
    }
  }
  return out;
}

std::string RawExpirationTime(std::string_view ticket_text) {
  static constexpr std::string_view kOpen = "<expirationtime>";
  for (std::size_t at = ticket_text.find('<'); at != std::string_view::npos;
       at = ticket_text.find('<', at + 1)) {
    // The start tag must be exactly "<expirationtime>" in any case, with no prefix or attribute; a
    // tail shorter than that fails the size check in EqualsNoCase.
    if (!EqualsNoCase(ticket_text.substr(at, kOpen.size()), kOpen)) continue;
    const std::size_t start = at + kOpen.size();
    std::size_t end = ticket_text.find('<', start);
    if (end == std::string_view::npos) end = ticket_text.size();
    return std::string(Trim(ticket_text.substr(start, end - start)));
  }
  return {};
}

std::int64_t RenewalDifference(std::string_view digest_expiration, std::string_view raw_expiration,
                               const platform::LocalTime& now) {
  const std::optional<WrittenTime> expiry = ParseWrittenTime(raw_expiration);
  // An expiration time that does not parse falls back to the digest's digits against the local
  // time.
  if (!expiry) return DigestNumber(digest_expiration) - ClockDigits(WallTimeOf(now));
  // The current time written in the ticket's own offset, or read locally.
  const WallTime current =
      expiry->offset ? WallTimeAt(InstantOf(now), *expiry->offset) : WallTimeOf(now);
  return ClockDigits(expiry->wall) - ClockDigits(current);
}

std::optional<std::int64_t> RemainingMilliseconds(std::string_view raw_expiration,
                                                  const platform::LocalTime& now) {
  const std::optional<WrittenTime> expiry = ParseWrittenTime(raw_expiration);
  if (!expiry) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             InstantOf(*expiry, UtcOffset{now.utc_offset_seconds}) - InstantOf(now))
      .count();
}

bool NeedsRenewal(std::string_view digest_expiration, std::string_view raw_expiration,
                  const platform::LocalTime& now) {
  const std::optional<std::int64_t> remaining = RemainingMilliseconds(raw_expiration, now);
  // A parsed time decides alone: exactly 600000 milliseconds (ten minutes) left already counts as
  // due for renewal.
  if (remaining) return *remaining <= kRenewalLeadMilliseconds;
  // In the 17-digit form, 1000000 spans minutes, seconds and milliseconds, so it reads as ten
  // minutes when no hour boundary lies between.
  return RenewalDifference(digest_expiration, raw_expiration, now) <= kRenewalThreshold;
}

bool HasExpired(std::string_view raw_expiration, const platform::LocalTime& now) {
  const std::optional<WrittenTime> expiry = ParseWrittenTime(raw_expiration);
  if (!expiry) return true;
  // An expiry equal to now already counts as expired.
  return InstantOf(*expiry, UtcOffset{now.utc_offset_seconds}) <= InstantOf(now);
}

}  // namespace vezorad
