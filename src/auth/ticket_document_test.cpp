// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_document.h"

#include "auth/auth_test_support.h"

namespace vezorad::testing {
namespace {

using platform::LocalTime;

constexpr int kArgentina = -3 * 3600;

TEST(TicketDocumentTest, RenewalDifferenceIsDigitArithmeticInTheTicketsOwnOffset) {
  struct Case {
    std::string name;
    std::string digest_value;
    std::string raw;
    LocalTime now;
    std::int64_t difference;
  } cases[] = {
      {"ten minutes left", "2026-12-13 12:10:00.000", "2026-12-13T12:10:00.000-03:00",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 1000000},
      {"one millisecond more", "2026-12-13 12:10:00.001", "2026-12-13T12:10:00.001-03:00",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 1000001},
      {"same hour, 12:55 at 12:45", "2026-12-13 12:55:00.000", "2026-12-13T12:55:00.000-03:00",
       {2026, 12, 13, 12, 45, 0, 0, kArgentina}, 1000000},
      {"12:55 at 12:44:59.999", "2026-12-13 12:55:00.000", "2026-12-13T12:55:00.000-03:00",
       {2026, 12, 13, 12, 44, 59, 999, kArgentina}, 1040001},
      {"across the hour", "2026-12-13 13:05:00.000", "2026-12-13T13:05:00.000-03:00",
       {2026, 12, 13, 12, 58, 0, 0, kArgentina}, 4700000},
      {"expired", "2026-12-13 12:00:00.000", "2026-12-13T12:00:00.000-03:00",
       {2026, 12, 13, 12, 10, 0, 0, kArgentina}, -1000000},
      {"next day", "2026-12-14 00:00:00.000", "2026-12-14T00:00:00.000-03:00",
       {2026, 12, 13, 23, 59, 59, 999, kArgentina}, 764040001},
      // A machine in UTC and one in UTC+9 read the same instant as Argentina.
      {"machine in UTC", "2026-12-14 00:00:00.000", "2026-12-14T00:00:00.000-03:00",
       {2026, 12, 13, 15, 0, 0, 0, 0}, 880000000},
      {"machine in UTC+9", "2026-12-14 00:00:00.000", "2026-12-14T00:00:00.000-03:00",
       {2026, 12, 14, 0, 0, 0, 0, 9 * 3600}, 880000000},
      {"machine in UTC+9 near expiry", "2026-12-13 12:10:00.000", "2026-12-13T12:10:00.000-03:00",
       {2026, 12, 14, 0, 0, 0, 0, 9 * 3600}, 1000000},
      {"offset without milliseconds", "2026-12-13 12:10:00-03:", "2026-12-13T12:10:00-03:00",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 1000000},
      {"offset in UTC", "2026-12-13 15:10:00", "2026-12-13T15:10:00Z",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 1000000},
      {"offset without colon", "2026-12-13 12:10:00.5-0300", "2026-12-13T12:10:00.5-0300",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 1000500},
      {"microseconds cut to milliseconds", "2026-12-13 12:10:00.123", "2026-12-13T12:10:00.123456-03:00",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 1000123},
      {"no offset: read as local", "2026-12-13 12:10:00.000", "2026-12-13T12:10:00.000",
       {2026, 12, 13, 12, 0, 0, 0, 9 * 3600}, 1000000},
      {"no raw text: digest digits", "2026-12-13 12:10:00.000", "",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 1000000},
      {"other form: digest digits", "13/12/2026 12:10", "13/12/2026 12:10",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, 131220261210LL - 20261213120000000LL},
      // Digits beyond what a whole number holds name no time: long past.
      {"digest digits too many", "2024-05-21 0758401185555", "2024-05-21T0758401185555",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, -20261213120000000LL},
      {"digest digits far too many", "99999999999999999999999999", "",
       {2026, 12, 13, 12, 0, 0, 0, kArgentina}, -20261213120000000LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenewalDifference(c.digest_value, c.raw, c.now), c.difference);
  }
}

TEST(TicketDocumentTest, RawExpirationTimeIsTakenFromTheFirstElement) {
  EXPECT_EQ(RawExpirationTime(TicketText("2026-12-14T00:00:00.000-03:00")),
            "2026-12-14T00:00:00.000-03:00");
  EXPECT_EQ(RawExpirationTime("<ExpirationTime>\r\n 2026-01-01T00:00:00Z \r\n</ExpirationTime>"
                              "<expirationTime>x</expirationTime>"),
            "2026-01-01T00:00:00Z");
  EXPECT_EQ(RawExpirationTime("<generationTime>2026</generationTime>"), "");
  EXPECT_EQ(RawExpirationTime("<expirationTime>"), "");
}

TEST(TicketDocumentTest, TokenAndSignAreMasked) {
  struct Case {
    std::string text;
    std::string masked;
  } cases[] = {
      {"<token>abc</token>\r\n<sign>def</sign>", "<token>********</token>\r\n<sign>********</sign>"},
      {"<a><token></token></a>", "<a><token>********</token></a>"},
      {"<token>a</token><token>b</token>", "<token>********</token><token>********</token>"},
      {"<sign>cut short", "<sign>********"},
      {"<Token>kept</Token> <tokens>kept</tokens>", "<Token>kept</Token> <tokens>kept</tokens>"},
      {"nothing secret", "nothing secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MaskTicketText(c.text), c.masked);
  }
}

TEST(TicketDocumentTest, ElementTextOfTheFirstElementOfThatLocalName) {
  struct Case {
    std::string document;
    std::string name;
    std::optional<std::string> text;
  } cases[] = {
      {"<a><faultstring> x y \r\n</faultstring></a>", "faultstring", "x y"},
      {"<soapenv:Fault><faultcode xmlns:ns1=\"u\">ns1:coe.alreadyAuthenticated</faultcode>",
       "faultcode", "ns1:coe.alreadyAuthenticated"},
      {"<S:FaultString>one</S:FaultString><faultstring>two</faultstring>", "faultstring", "one"},
      {"<faultstring/>", "faultstring", ""},
      {"<faultstring attr=\"1\"/><faultstring>late</faultstring>", "faultstring", ""},
      {"<faultstring>to the end", "faultstring", "to the end"},
      {"<faultstring>a &#xE1; b</faultstring>", "faultstring", "a &#xE1; b"},
      // Near misses: other names, closing tags, text that only looks like one.
      {"<faultstrings>x</faultstrings>", "faultstring", std::nullopt},
      {"</faultstring><faultstringx>y</faultstringx>", "faultstring", std::nullopt},
      {"faultstring>x", "faultstring", std::nullopt},
      {"<fault", "fault", std::nullopt},
      // A start tag that never closes before the next tag is none: the next
      // element's text (here a token) is not taken for its own.
      {"<faultcode a=\"x   <token>T</token></faultcode>", "faultcode", std::nullopt},
      {"<faultcode a=\"<b>\">c</faultcode><faultcode>d</faultcode>", "faultcode", "d"},
      {"", "faultstring", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const std::optional<std::string_view> text = ElementText(c.document, c.name);
    ASSERT_EQ(text.has_value(), c.text.has_value());
    if (text) {
      EXPECT_EQ(std::string(*text), *c.text);
    }
  }
}

TEST(TicketDocumentTest, OnlyAWholeTicketIsWhole) {
  const std::string whole = TicketText("2026-12-14T00:00:00.000-03:00");
  const std::string pad(1200, ' ');
  struct Case {
    std::string name;
    std::string text;
    bool whole;
  } cases[] = {
      {"a ticket", whole, true},
      {"a ticket just long enough", [&] {
         std::string t = TicketText("2026-12-14T00:00:00.000-03:00", "<token>t</token>", "<sign>s</sign>");
         return t + std::string(kMinimumTicketSize - t.size(), ' ');
       }(), true},
      {"one byte short", [&] {
         std::string t = TicketText("2026-12-14T00:00:00.000-03:00", "<token>t</token>", "<sign>s</sign>");
         return t + std::string(kMinimumTicketSize - 1 - t.size(), ' ');
       }(), false},
      {"no token", TicketText("2026-12-14T00:00:00.000-03:00", "") + pad, false},
      {"no sign", TicketText("2026-12-14T00:00:00.000-03:00", "<token>t</token>", "") + pad, false},
      {"empty token", TicketText("2026-12-14T00:00:00.000-03:00", "<token> </token>") + pad, false},
      {"empty sign", TicketText("2026-12-14T00:00:00.000-03:00", "<token>t</token>", "<sign></sign>") + pad, false},
      {"empty expiration", TicketText("") + pad, false},
      {"no expiration", [&] {
         std::string t = whole;
         const std::size_t at = t.find("<expirationTime>");
         return t.erase(at, t.find("\n", at) - at);
       }(), false},
      {"a fault", WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado") + pad, false},
      {"a fault beside a ticket", whole + WsaaFault("x"), false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakePlatform fake;
    RunSettings settings;
    RunContext run{settings, fake.services};
    EXPECT_EQ(IsWholeTicket(c.text, LEERXML(run, c.text, "TA")), c.whole);
  }
}

TEST(TicketDocumentTest, AlreadyAuthenticatedIsKnownByItsFaultCode) {
  struct Case {
    std::string answer;
    bool refused;
  } cases[] = {
      {WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado"), true},
      {"<faultcode>coe.alreadyAuthenticated</faultcode>", true},
      {"<faultcode> ns1:coe.alreadyAuthenticated \r\n</faultcode>", true},
      {"<faultcode>ns1:xml.generationTime.invalid</faultcode>", false},
      {"<faultcode>ns1:coe.alreadyAuthenticatedX</faultcode>", false},
      {"<faultstring>coe.alreadyAuthenticated</faultstring>", false},
      {TicketText("2026-12-14T00:00:00.000-03:00"), false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(IsAlreadyAuthenticated(c.answer), c.refused);
  }
}

TEST(TicketDocumentTest, ExpiryIsAnInstantComparedAcrossZones) {
  struct Case {
    std::string expiration;
    LocalTime now;
    bool expired;
  } cases[] = {
      // 15:00:00.000 UTC, read by machines in three zones.
      {"2026-12-13T12:00:00.000-03:00", {2026, 12, 13, 11, 59, 59, 999, kArgentina}, false},
      {"2026-12-13T12:00:00.000-03:00", {2026, 12, 13, 12, 0, 0, 0, kArgentina}, true},
      {"2026-12-13T12:00:00.000-03:00", {2026, 12, 13, 14, 59, 59, 999, 0}, false},
      {"2026-12-13T12:00:00.000-03:00", {2026, 12, 13, 15, 0, 0, 0, 0}, true},
      {"2026-12-13T12:00:00.000-03:00", {2026, 12, 13, 23, 59, 0, 0, 9 * 3600}, false},
      {"2026-12-13T12:00:00.000-03:00", {2026, 12, 14, 0, 0, 0, 1, 9 * 3600}, true},
      // The digits alone would say the opposite in both of these.
      {"2026-12-13T12:00:00.000-03:00", {2026, 12, 13, 13, 0, 0, 0, 0}, false},
      {"2026-12-13T12:00:00.000+09:00", {2026, 12, 13, 11, 0, 0, 0, kArgentina}, true},
      {"2026-12-13T15:00:00Z", {2026, 12, 13, 11, 59, 0, 0, kArgentina}, false},
      // Without a zone the time is the machine's.
      {"2026-12-13T12:00:00", {2026, 12, 13, 11, 59, 0, 0, 9 * 3600}, false},
      {"2026-12-13T12:00:00", {2026, 12, 13, 12, 0, 0, 0, 9 * 3600}, true},
      // A time that cannot be read proves nothing.
      {"13/12/2026 12:00", {2020, 1, 1, 0, 0, 0, 0, kArgentina}, true},
      {"", {2020, 1, 1, 0, 0, 0, 0, kArgentina}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiration + " at offset " + std::to_string(c.now.utc_offset_seconds));
    EXPECT_EQ(HasExpired(c.expiration, c.now), c.expired);
  }
}

}  // namespace
}  // namespace vezorad::testing
