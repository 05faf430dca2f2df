#include "auth/ticket_cache.h"

#include <optional>

#include "auth/ticket_request.h"
#include "soap/digest.h"
#include "util/call_chain.h"
#include "util/clock.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr std::size_t kMinimumTicketSize = 1200;
constexpr const char* kRetryQuestion = "\r\n\r\n\xBF" "Desea Reintentar?";
constexpr const char* kNoTicket = "PROBLEMAS AL OBTENER TICKET DE ACCESO...";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The first digest item whose NAME begins with `name`.
const ResponseItem* FindStarting(const ResponseDigest& digest, std::string_view name) {
  for (const ResponseItem& item : digest) {
    if (item.NAME.compare(0, name.size(), name) == 0) return &item;
  }
  return nullptr;
}

struct ParsedTime {
  std::string digits;                 // 17 digits, year to milliseconds
  std::optional<int> offset_seconds;  // east of UTC
};

// Reads "yyyy-mm-ddThh:mm:ss[.f...][Z|+hh:mm|-hh:mm|+hhmm|+hh]"; nothing for
// any other form.
std::optional<ParsedTime> ParseExpiration(std::string_view t) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (t.size() < kShape.size()) return std::nullopt;
  ParsedTime parsed;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd') {
      if (!IsDigit(t[i])) return std::nullopt;
      parsed.digits += t[i];
    } else if (kShape[i] == 'T') {
      if (t[i] != 'T' && t[i] != 't' && t[i] != ' ') return std::nullopt;
    } else if (t[i] != kShape[i]) {
      return std::nullopt;
    }
  }
  std::size_t i = kShape.size();
  std::string millis;
  if (i < t.size() && t[i] == '.') {
    ++i;
    std::size_t start = i;
    while (i < t.size() && IsDigit(t[i])) {
      if (millis.size() < 3) millis += t[i];
      ++i;
    }
    if (i == start) return std::nullopt;
  }
  while (millis.size() < 3) millis += '0';
  parsed.digits += millis;
  if (i == t.size()) return parsed;
  if ((t[i] == 'Z' || t[i] == 'z') && i + 1 == t.size()) {
    parsed.offset_seconds = 0;
    return parsed;
  }
  if (t[i] != '+' && t[i] != '-') return std::nullopt;
  const int sign = t[i] == '-' ? -1 : 1;
  std::string_view zone = t.substr(i + 1);
  std::string zone_digits;
  if (zone.size() == 5 && zone[2] == ':') {
    zone_digits = std::string(zone.substr(0, 2)) + std::string(zone.substr(3, 2));
  } else if (zone.size() == 4 || zone.size() == 2) {
    zone_digits = std::string(zone) + (zone.size() == 2 ? "00" : "");
  } else {
    return std::nullopt;
  }
  for (char c : zone_digits) {
    if (!IsDigit(c)) return std::nullopt;
  }
  const int hours = (zone_digits[0] - '0') * 10 + (zone_digits[1] - '0');
  const int minutes = (zone_digits[2] - '0') * 10 + (zone_digits[3] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  parsed.offset_seconds = sign * (hours * 3600 + minutes * 60);
  return parsed;
}

// The digits of the digest's value, read as a whole number.
std::int64_t DigestNumber(std::string_view value) {
  std::string digits;
  for (char c : value) {
    if (c != '-' && c != ' ' && c != '/' && c != ':' && c != '.') digits += c;
  }
  const Number n = VAL(digits);
  return n.is_integer ? n.integer : static_cast<std::int64_t>(n.floating);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Date CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  Date date;
  date.empty = false;
  date.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  date.month = static_cast<int>(m);
  date.day = static_cast<int>(d);
  return date;
}

// The timestamp moved by a whole number of seconds, exactly.
Timestamp ShiftSeconds(const Timestamp& ts, std::int64_t seconds) {
  constexpr std::int64_t kDay = 86400000;
  std::int64_t total =
      DaysFromCivil(ts.date.year, static_cast<unsigned>(ts.date.month),
                    static_cast<unsigned>(ts.date.day)) * kDay +
      ts.millis_of_day + seconds * 1000;
  std::int64_t days = total / kDay;
  std::int64_t millis = total % kDay;
  if (millis < 0) {
    millis += kDay;
    --days;
  }
  Timestamp out;
  out.date = CivilFromDays(days);
  out.millis_of_day = millis;
  return out;
}

std::int64_t DigitsNumber(const std::string& digits) {
  std::int64_t n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::string MaskTicketText(std::string_view text) {
  std::string out(text);
  for (const auto& [open, close] : {std::pair<std::string, std::string>{"<token>", "</token>"},
                                    std::pair<std::string, std::string>{"<sign>", "</sign>"}}) {
    std::size_t from = 0;
    while ((from = out.find(open, from)) != std::string::npos) {
      const std::size_t start = from + open.size();
      std::size_t end = out.find(close, start);
      if (end == std::string::npos) end = out.size();
      out.replace(start, end - start, "********");
      from = start + 8;
    }
  }
  return out;
}

std::string RawExpirationTime(std::string_view ticket_text) {
  const std::string lower = LowerAscii(ticket_text);
  static constexpr std::string_view kOpen = "<expirationtime>";
  const std::size_t at = lower.find(kOpen);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kOpen.size();
  std::size_t end = ticket_text.find('<', start);
  if (end == std::string_view::npos) end = ticket_text.size();
  std::string_view value = ticket_text.substr(start, end - start);
  const std::string_view blanks = " \t\r\n";
  const std::size_t first = value.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  value = value.substr(first, value.find_last_not_of(blanks) - first + 1);
  return std::string(value);
}

std::int64_t RenewalDifference(std::string_view digest_expiration, std::string_view raw_expiration,
                               const platform::LocalTime& now) {
  const std::optional<ParsedTime> parsed = ParseExpiration(raw_expiration);
  const std::int64_t expiry =
      parsed ? DigitsNumber(parsed->digits) : DigestNumber(digest_expiration);
  Timestamp current = ToTimestamp(now);
  if (parsed && parsed->offset_seconds) {
    // The current time written in the ticket's own offset.
    const int shift = *parsed->offset_seconds - now.utc_offset_seconds;
    current = ShiftSeconds(current, shift);
  }
  return expiry - DigitsNumber(HB_TTOS(current));
}

bool LEERULTIMOTKT(RunContext& run, const std::string& ticket_path, const std::string& cuit,
                   AccessTicket& ticket) {
  RoutineScope scope("LEERULTIMOTKT");
  RunSettings& s = run.settings;
  platform::FileSystem& files = run.os.files;
  // Set once this call has requested a ticket itself: a ticket that is still
  // judged near expiry right after its request is not requested again
  // without the user.
  bool requested_here = false;

  auto request = [&]() {
    requested_here = true;
    return PEDIRTICKET(run, ticket_path, cuit) == 0;
  };
  auto retry = [&]() {
    files.Remove(ticket_path);
    return request();
  };

  if (!files.Exists(ticket_path) && !request()) return false;

  for (;;) {
    std::string text = files.Read(ticket_path).value_or(std::string());
    if (!text.empty() && text.back() == '\x1A') text.pop_back();

    if (text.size() < kMinimumTicketSize) {
      if (!QuestionBox(run, s.CVERSION,
                       "TICKET DE ACCESO INCORRECTO\r\n" + MaskTicketText(text) + kRetryQuestion)) {
        return false;
      }
      if (!retry()) return false;
      continue;
    }

    const ResponseDigest digest = LEERXML(run, text, "TA");

    if (const ResponseItem* fault = FindStarting(digest, "FAULTSTRING")) {
      if (!QuestionBox(run, s.CVERSION,
                       "PROBLEMAS AL OBTENER TICKET DE ACCESO\r\n" + fault->VALUE +
                           kRetryQuestion)) {
        return false;
      }
      if (!retry()) return false;
      continue;
    }

    const ResponseItem* token = FindStarting(digest, "TOKEN");
    const ResponseItem* sign = FindStarting(digest, "SIGN");
    if (token) ticket.CTOKEN = token->VALUE;
    if (sign) ticket.CSIGN = sign->VALUE;
    if (!token || !sign) {
      if (!QuestionBox(run, s.CVERSION,
                       std::string("PROBLEMAS AL OBTENER TICKET DE ACCESO\r\n") +
                           (!sign ? "NO HAY SIGN..." : "NO HAY TOKEN...") + kRetryQuestion)) {
        return false;
      }
      if (!retry()) return false;
      continue;
    }

    const ResponseItem* expiration = FindStarting(digest, "EXPIRATIONTIME");
    if (!expiration) {
      PlainBox(run, s.CVERSION, kNoTicket);
      return false;
    }

    const std::int64_t difference =
        RenewalDifference(expiration->VALUE, RawExpirationTime(text), run.os.system.Now());
    if (s.LDEBUG) PlainBox(run, "", STR(difference));

    if (difference <= kRenewalThreshold) {
      if (requested_here) {
        ticket.CTOKEN.clear();
        ticket.CSIGN.clear();
        PlainBox(run, s.CVERSION, kNoTicket);
        return false;
      }
      if (s.LDEBUG) PlainBox(run, "", "TICKET DE ACCESO VENCIDO...\r\nSE PIDE UN NUEVO TICKET");
      ticket.CTOKEN.clear();
      ticket.CSIGN.clear();
      if (!request()) return false;
      continue;
    }
    return true;
  }
}

}  // namespace vezorad
