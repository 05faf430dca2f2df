// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_cache.h"

#include "auth/ticket_document.h"
#include "soap/exchange.h"

#include "auth/auth_test_support.h"

namespace vezorad::testing {
namespace {

using platform::BoxKind;
using platform::HttpResponse;
using platform::LocalTime;

// Offset from UTC in seconds, the last field of LocalTime in these tests: -10800 for a machine
// three hours behind UTC.
constexpr int kArgentina = -3 * 3600;
// Same text as kRetryQuestion in ticket_cache.cpp, which ends every question box, so expected box
// texts can be compared whole.
const char kRetry[] = "\r\n\r\n\xBF" "Desea Reintentar?";

class TicketCacheTest : public AuthTest {
 protected:
  // Every test starts at noon on a machine at -03:00. A cached ticket expiring at or within ten
  // minutes of noon is therefore renewed.
  TicketCacheTest() {
    PrepareTicketRequest();
    fake.system.now = {2026, 12, 13, 12, 0, 0, 0, kArgentina};
  }

  // Appends the 0x1A end byte that LEERULTIMOTKT strips before reading a stored ticket.
  void StoreTicket(const std::string& text) { fake.files.files[kPath] = text + "\x1A"; }
  // Queues one HTTP 200 answer. Queued answers are consumed in order, one per post, so tests queue
  // one answer for each request they expect.
  void AnswerWith(const std::string& expiration) {
    fake.system.http_responses.push_back(HttpResponse{200, WsaaAnswer(expiration)});
  }
  // Passes no cause pointer, so these calls leave the cause unchecked.
  bool Read() { return LEERULTIMOTKT(run, kPath, kCuit, ticket); }

  const std::string kPath = "out/tamugfc_20111111112_test.tkt";
  AccessTicket ticket;
};

// A missing file leads to exactly one request. Its answer is used and written to the file with the
// end byte, and no box is shown.
TEST_F(TicketCacheTest, MissingFileIsRequestedAndUsed) {
  AnswerWith("2026-12-14T00:00:00.000-03:00");
  ASSERT_TRUE(Read());
  EXPECT_EQ(fake.system.posts.size(), 1u);
  EXPECT_EQ(ticket.CTOKEN, kToken);
  EXPECT_EQ(ticket.CSIGN, kSign);
  EXPECT_EQ(fake.files.Content(kPath).back(), '\x1A');
  EXPECT_TRUE(fake.dialogs.boxes.empty());
}

// Neither a post nor a process: a valid cached ticket is used without signing or sending any
// request.
TEST_F(TicketCacheTest, ValidTicketIsReusedWithoutARequest) {
  StoreTicket(TicketText("2026-12-14T00:00:00.000-03:00"));
  ASSERT_TRUE(Read());
  EXPECT_TRUE(fake.system.posts.empty());
  EXPECT_TRUE(fake.system.processes.empty());
  EXPECT_EQ(ticket.CTOKEN, kToken);
  EXPECT_EQ(ticket.CSIGN, kSign);
  EXPECT_TRUE(fake.dialogs.boxes.empty());
}

// With the clock at 12:00, an expiry of 12:10:00.000 is renewed and one a millisecond later is
// not, so renewal happens with ten minutes or less left. The 1200 spaces keep the stored ticket
// above the minimum size checked before its digest.
TEST_F(TicketCacheTest, RenewedAtTheThresholdAndUsedJustAboveIt) {
  struct Case {
    std::string expiration;
    bool renewed;
  } cases[] = {
      {"2026-12-13T12:10:00.000-03:00", true},
      {"2026-12-13T12:10:00.001-03:00", false},
      {"2026-12-13T11:00:00.000-03:00", true},
      {"2026-12-13T13:05:00.000-03:00", false},  // digit reading: 10500000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiration);
    // The fake and the ticket keep their state across iterations, so each case clears posts,
    // queued answers and the filled ticket.
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    ticket = {};
    StoreTicket(TicketText(c.expiration, "<token>old</token>", "<sign>old</sign>") +
                std::string(1200, ' '));
    AnswerWith("2026-12-14T00:00:00.000-03:00");
    ASSERT_TRUE(Read());
    EXPECT_EQ(fake.system.posts.size(), c.renewed ? 1u : 0u);
    EXPECT_EQ(ticket.CTOKEN, c.renewed ? kToken : "old");
    EXPECT_EQ(ticket.CSIGN, c.renewed ? kSign : "old");
    EXPECT_TRUE(fake.dialogs.boxes.empty());
  }
}

// Renewal goes by the time really left, across hour and day boundaries and
// whatever zone the expiration time is written in.
TEST_F(TicketCacheTest, RenewedByTheTimeLeftNotByTheDigits) {
  // Worked examples. At 20:59:40, an expiry of 21:00:20 at -03:00 and one of 00:00:20Z are the
  // same instant, 40 seconds away, so both are renewed. From 23:58 to 00:05 of the next day is 7
  // minutes, also renewed. On a UTC machine at 23:55, 21:04:59 at -03:00 is 00:04:59 UTC, 9:59
  // away and renewed. There 09:05:01+09:00 is 00:05:01 UTC, 10:01 away and kept.
  struct Case {
    LocalTime now;
    std::string expiration;
    bool renewed;
  } cases[] = {
      {{2026, 12, 13, 20, 59, 40, 0, kArgentina}, "2026-12-13T21:00:20.000-03:00", true},
      {{2026, 12, 13, 20, 59, 40, 0, kArgentina}, "2026-12-14T00:00:20.000Z", true},
      {{2026, 12, 13, 23, 58, 0, 0, kArgentina}, "2026-12-14T00:05:00.000-03:00", true},
      {{2026, 12, 13, 12, 58, 0, 0, kArgentina}, "2026-12-13T13:05:00.000-03:00", true},
      {{2026, 12, 13, 12, 58, 0, 0, kArgentina}, "2026-12-13T13:08:00.001-03:00", false},
      {{2026, 12, 13, 20, 59, 40, 0, kArgentina}, "2026-12-13T21:10:40.000-03:00", false},
      {{2026, 12, 13, 23, 55, 0, 0, 0}, "2026-12-13T21:04:59.000-03:00", true},
      {{2026, 12, 13, 23, 55, 0, 0, 0}, "2026-12-14T09:05:01.000+09:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiration);
    fake.system.now = c.now;
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    ticket = {};
    StoreTicket(TicketText(c.expiration, "<token>old</token>", "<sign>old</sign>") +
                std::string(1200, ' '));
    // The renewed ticket expires far past the threshold, so each renewed case needs only one post.
    AnswerWith("2026-12-14T12:00:00.000-03:00");
    ASSERT_TRUE(Read());
    EXPECT_EQ(fake.system.posts.size(), c.renewed ? 1u : 0u);
    EXPECT_EQ(ticket.CTOKEN, c.renewed ? kToken : "old");
  }
}

// All three clocks name the same instant, noon at -03:00, so the answer's expiry is twelve hours
// away in each case. The first Read requests and the next two reuse the file. The request's
// generationTime is written one hour before now, in the machine's own offset.
TEST_F(TicketCacheTest, MachinesInOtherZonesNeitherRefuseNorRenewEndlessly) {
  struct Case {
    LocalTime now;
    std::string generation_time;
  } cases[] = {
      {{2026, 12, 13, 15, 0, 0, 0, 0}, "2026-12-13T14:00:00+00:00"},
      {{2026, 12, 14, 0, 0, 0, 0, 9 * 3600}, "2026-12-13T23:00:00+09:00"},
      {{2026, 12, 13, 12, 0, 0, 0, kArgentina}, "2026-12-13T11:00:00-03:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generation_time);
    // Each case starts without a file, so its first Read must request.
    fake.files.files.erase(kPath);
    fake.system.posts.clear();
    request_documents.clear();
    fake.system.now = c.now;
    // WSAA writes its times in its own zone, 12 hours ahead.
    AnswerWith("2026-12-14T00:00:00.000-03:00");
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    EXPECT_EQ(fake.system.posts.size(), 1u);
    ASSERT_EQ(request_documents.size(), 1u);
    EXPECT_NE(request_documents[0].find("<generationTime>" + c.generation_time +
                                        "</generationTime>"),
              std::string::npos);
    EXPECT_TRUE(fake.dialogs.boxes.empty());
  }
}

// Both answers expire five minutes after now, yet only one post is made. A ticket requested in
// this same call that still needs renewal ends with a plain box and a cleared token and sign, not
// a second request.
TEST_F(TicketCacheTest, FreshTicketJudgedNearExpiryIsNotRequestedAgain) {
  AnswerWith("2026-12-13T12:05:00.000-03:00");
  AnswerWith("2026-12-13T12:05:00.000-03:00");
  EXPECT_FALSE(Read());
  EXPECT_EQ(fake.system.posts.size(), 1u);
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kPlain);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(fake.dialogs.boxes[0].text, "PROBLEMAS AL OBTENER TICKET DE ACCESO...");
  EXPECT_EQ(ticket.CTOKEN, "");
  EXPECT_EQ(ticket.CSIGN, "");
}

// The cached ticket is one minute from expiry and its renewal two minutes. The renewal is
// requested once, then the call fails with the plain box.
TEST_F(TicketCacheTest, RenewalThatStaysNearExpiryIsAskedOnlyOnce) {
  StoreTicket(TicketText("2026-12-13T12:01:00.000-03:00"));
  AnswerWith("2026-12-13T12:02:00.000-03:00");
  AnswerWith("2026-12-13T12:02:00.000-03:00");
  EXPECT_FALSE(Read());
  EXPECT_EQ(fake.system.posts.size(), 1u);
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].text, "PROBLEMAS AL OBTENER TICKET DE ACCESO...");
}

// A failing signing process ends the call before any post, with the request's own box. A renewal
// requests without removing the file, so the old ticket stays byte for byte.
TEST_F(TicketCacheTest, FailedRenewalEndsWithoutRepeating) {
  StoreTicket(TicketText("2026-12-13T12:01:00.000-03:00"));
  smime_result = {-1, ""};
  EXPECT_FALSE(Read());
  EXPECT_EQ(fake.system.processes.size(), 1u);
  EXPECT_TRUE(fake.system.posts.empty());
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO \r\n   -1 ERROR INDETERMINADO\r\n");
  // The renewal does not delete the old ticket first.
  EXPECT_EQ(fake.files.Content(kPath), TicketText("2026-12-13T12:01:00.000-03:00") + "\x1A");
}

// The ticket file only ever receives whole tickets: a cached file that is
// empty, cut, no ticket at all, or whose token or sign is empty is moved
// aside to ".rejected" without a question, and a new ticket is asked for
// at once and used.
TEST_F(TicketCacheTest, ACachedFileThatIsNoWholeTicketIsMovedAsideAndReplaced) {
  // Cuts the expirationTime element up to its line end, leaving a ticket that names no expiry.
  std::string no_expiration = TicketText("x");
  const std::size_t at = no_expiration.find("<expirationTime>");
  no_expiration.erase(at, no_expiration.find("\n", at) - at);
  const std::string whole = TicketText("2026-12-14T00:00:00.000-03:00");
  // Two cases have no end byte: cut short and the stored refusal. They show that the .rejected
  // copy keeps the content exactly as stored. The whitespace-only token case shows that a blank
  // token counts as empty.
  struct Case {
    std::string name;
    std::string content;  // as stored, the final 0x1A included
  } cases[] = {
      {"empty", ""},
      {"only the end byte", "\x1A"},
      {"short", "<token>SECRET-TOKEN</token><sign>SECRET-SIGN</sign>\x1A"},
      {"1200 bytes of no ticket", std::string(1200, 'x') + "\x1A"},
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"without a sign", TicketText("2026-12-14T00:00:00.000-03:00", "<token>t</token>", "") +
                             std::string(1200, ' ') + "\x1A"},
      {"with an empty token", TicketText("2026-12-14T00:00:00.000-03:00", "<token> </token>") +
                                  std::string(1200, ' ') + "\x1A"},
      {"with an empty sign", TicketText("2026-12-14T00:00:00.000-03:00",
                                        "<token>t</token>", "<sign></sign>") +
                                 std::string(1200, ' ') + "\x1A"},
      {"without its expiration time", no_expiration + std::string(1200, ' ') + "\x1A"},
      {"a stored refusal", WsaaFault("El CEE ya posee un TA valido") + std::string(1200, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the file, any earlier copy, boxes, posts, answers and the ticket, since the
    // fake carries them over.
    fake.files.files[kPath] = c.content;
    fake.files.files.erase(kPath + ".rejected");
    fake.dialogs.boxes.clear();
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    ticket = {};
    AnswerWith("2026-12-14T00:00:00.000-03:00");
    ASSERT_TRUE(Read());
    EXPECT_TRUE(fake.dialogs.boxes.empty());
    EXPECT_EQ(fake.system.posts.size(), 1u);
    EXPECT_EQ(fake.files.Content(kPath + ".rejected"), c.content);
    EXPECT_NE(fake.files.Content(kPath).find(kToken), std::string::npos);
    EXPECT_EQ(ticket.CTOKEN, kToken);
    EXPECT_EQ(ticket.CSIGN, kSign);
  }
}

// At 1000 bytes the answer is below the minimum size, so the question shows it masked, with its
// tags split onto lines. With no Yes queued, the call fails and nothing is written to the file.
TEST_F(TicketCacheTest, ShortAnswerAsksWithItsTextMasked) {
  std::string text = "<token>SECRET-TOKEN</token><sign>SECRET-SIGN</sign>";
  text += std::string(1000 - text.size(), 'x');
  fake.system.http_responses = {HttpResponse{200, text}};
  EXPECT_FALSE(Read());
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kQuestion);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            "TICKET DE ACCESO INCORRECTO\r\n" +
                MaskTicketText(SplitTags(text)) + kRetry);
  EXPECT_EQ(fake.dialogs.boxes[0].text.find("SECRET"), std::string::npos);
  EXPECT_EQ(fake.system.posts.size(), 1u);
  EXPECT_FALSE(fake.files.Exists(kPath));
}

TEST_F(TicketCacheTest, AFaultTextRunningOverTheCredentialsShowsThemMasked) {
  // An unclosed processing instruction named faultstring reads to the end of
  // the answer, credentials and all.
  std::string text = "<?faultstring refused <token>SECRET-TOKEN</token><sign>SECRET-SIGN</sign>";
  // Padded to 1300 bytes to pass the size bound. The digest then finds the processing instruction
  // as a faultstring whose value runs over both credentials.
  text += std::string(1300 - text.size(), 'x');
  fake.system.http_responses = {HttpResponse{200, text}};
  // Answering No ends the call at the fault's question, the only box shown.
  fake.dialogs.question_answers = {false};
  std::string cause;
  EXPECT_FALSE(LEERULTIMOTKT(run, kPath, kCuit, ticket, &cause));
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  const std::string& box = fake.dialogs.boxes[0].text;
  EXPECT_NE(box.find("<token>********</token>"), std::string::npos) << box;
  EXPECT_NE(box.find("<sign>********</sign>"), std::string::npos) << box;
  // Neither the box nor the cause may show the credentials, since the cause falls back on the
  // masked fault text.
  for (const std::string& shown : {box, cause}) {
    EXPECT_EQ(shown.find("SECRET"), std::string::npos) << shown;
  }
}

// 1200 bytes pass the size bound, so the answer is digested. It has neither token nor sign, and
// the sign message is chosen because it is checked first.
TEST_F(TicketCacheTest, AnswerOf1200BytesIsDigested) {
  fake.system.http_responses = {HttpResponse{200, std::string(1200, 'x')}};
  EXPECT_FALSE(Read());
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kQuestion);
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            std::string("PROBLEMAS AL OBTENER TICKET DE ACCESO\r\nNO HAY SIGN...") + kRetry);
}

// When both are missing the box still names the sign. Any token or sign that is present is copied
// into the ticket before the question.
TEST_F(TicketCacheTest, MissingTokenOrSignAsks) {
  struct Case {
    std::string token;
    std::string sign;
    std::string box;
  } cases[] = {
      {"<token>t</token>", "", "PROBLEMAS AL OBTENER TICKET DE ACCESO\r\nNO HAY SIGN..."},
      {"", "<sign>s</sign>", "PROBLEMAS AL OBTENER TICKET DE ACCESO\r\nNO HAY TOKEN..."},
      {"", "", "PROBLEMAS AL OBTENER TICKET DE ACCESO\r\nNO HAY SIGN..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    fake.dialogs.boxes.clear();
    fake.system.http_responses = {HttpResponse{
        200, TicketText("2026-12-14T00:00:00.000-03:00", c.token, c.sign) + std::string(1200, ' ')}};
    EXPECT_FALSE(Read());
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kQuestion);
    EXPECT_EQ(fake.dialogs.boxes[0].text, c.box + kRetry);
    EXPECT_FALSE(fake.files.Exists(kPath));
  }
}

// A ticket without an expiration time ends with a plain box and no question, so no retry is
// offered.
TEST_F(TicketCacheTest, MissingExpirationTimeEndsWithAPlainBox) {
  std::string text = TicketText("x");
  const std::size_t at = text.find("<expirationTime>");
  text.erase(at, text.find("\n", at) - at);
  fake.system.http_responses = {HttpResponse{200, text + std::string(1200, ' ')}};
  EXPECT_FALSE(Read());
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kPlain);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(fake.dialogs.boxes[0].text, "PROBLEMAS AL OBTENER TICKET DE ACCESO...");
}

// A file past the bound of a ticket (a valid ticket padded to it, as a
// hostile answer stored by an older run could be) is never used: it is taken
// for a broken one, asked about with nothing of it shown, and on Yes
// replaced by a requested ticket. At the bound it is still read and used.
TEST_F(TicketCacheTest, AFilePastTheTicketBoundIsNeverUsed) {
  // The stored size is exactly kTicketFileLimit, end byte included, and the file is still read
  // whole and used without a request.
  const std::string valid = TicketText("2026-12-14T00:00:00.000-03:00");
  StoreTicket(valid + std::string(kTicketFileLimit - valid.size() - 1, ' '));
  ASSERT_EQ(fake.files.Content(kPath).size(), kTicketFileLimit);
  ASSERT_TRUE(Read());
  EXPECT_TRUE(fake.system.posts.empty());

  // One byte more and the read yields no text, so the file is neither used nor moved aside. The
  // size question shows an empty text, and answered No, it leads to no request.
  StoreTicket(valid + std::string(kTicketFileLimit - valid.size(), ' '));
  EXPECT_FALSE(Read());
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].text, std::string("TICKET DE ACCESO INCORRECTO\r\n") + kRetry);
  EXPECT_TRUE(fake.system.posts.empty());

  fake.dialogs.boxes.clear();
  // Yes removes the oversized file before requesting, and the new ticket file is of ordinary size.
  fake.dialogs.question_answers = {true};
  AnswerWith("2026-12-15T00:00:00.000-03:00");
  ASSERT_TRUE(Read());
  EXPECT_EQ(fake.system.posts.size(), 1u);
  EXPECT_LT(fake.files.Content(kPath).size(), 10000u);
  EXPECT_EQ(ticket.CTOKEN, kToken);
}

// The cached ticket has expired, so its renewal is requested. The refusal is padded past the size
// bound so its fault text is shown, and the expired cached ticket can't stand in.
TEST_F(TicketCacheTest, FaultAnsweredNoEndsAndYesDeletesAndRequestsAgain) {
  // A ticket that has expired, whose renewal WSAA refuses.
  const std::string expired = TicketText("2026-12-13T11:00:00.000-03:00");
  const std::string fault =
      WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado") +
      std::string(1200, ' ');
  StoreTicket(expired);
  fake.system.http_responses = {HttpResponse{500, fault}};
  EXPECT_FALSE(Read());
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kQuestion);
  EXPECT_EQ(fake.dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(fake.dialogs.boxes[0].text,
            std::string("PROBLEMAS AL OBTENER TICKET DE ACCESO\r\n"
                        "El CEE ya posee un TA valido para el acceso al WSN solicitado") +
                kRetry);
  EXPECT_EQ(fake.system.posts.size(), 1u);
  // Answering No leaves the expired ticket file untouched.
  EXPECT_EQ(fake.files.Content(kPath), expired + "\x1A");

  fake.dialogs.boxes.clear();
  fake.system.posts.clear();
  fake.dialogs.question_answers = {true};
  bool ticket_absent_at_request = false;
  // Records whether the file is already gone when the signing process runs, which shows that a
  // retry removes the ticket before requesting again.
  fake.system.process_handler = [&](const platform::RecordedProcess& p) {
    ticket_absent_at_request = !fake.files.Exists(kPath);
    return Openssl(p);
  };
  // The first post meets the refusal again and the second gets a ticket: two posts and one
  // question.
  fake.system.http_responses = {HttpResponse{500, fault}};
  AnswerWith("2026-12-14T00:00:00.000-03:00");
  ASSERT_TRUE(Read());
  EXPECT_TRUE(ticket_absent_at_request);
  EXPECT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.system.posts.size(), 2u);
  EXPECT_EQ(ticket.CTOKEN, kToken);
}

TEST_F(TicketCacheTest, RetryWhoseRequestFailsEndsTheLoop) {
  // The short answer raises a question and Yes retries. The second signing fails, so its warning
  // box ends the loop even though a second Yes is queued.
  fake.system.http_responses = {HttpResponse{200, "short"}};
  fake.dialogs.question_answers = {true, true};
  int signatures = 0;
  fake.system.process_handler = [&](const platform::RecordedProcess& p) {
    if (++signatures == 2) smime_result = {1, "bad\n"};
    return Openssl(p);
  };
  EXPECT_FALSE(Read());
  EXPECT_EQ(fake.system.processes.size(), 2u);
  ASSERT_EQ(fake.dialogs.boxes.size(), 2u);
  EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kQuestion);
  EXPECT_EQ(fake.dialogs.boxes[1].kind, BoxKind::kWarning);
  // The retry removed the file, and no ticket replaced it.
  EXPECT_FALSE(fake.files.Exists(kPath));
}

// The debug boxes come in this order: the time difference for the cached ticket, the renewal
// notice, the end-of-request notice, and the difference for the new ticket. No box shows the token
// or the sign.
TEST_F(TicketCacheTest, DebugModeShowsTheDifferenceAndTheRenewal) {
  settings.LDEBUG = true;
  StoreTicket(TicketText("2026-12-13T12:05:00.000-03:00"));
  fake.system.http_responses.push_back(
      HttpResponse{200, WsaaAnswer("2026-12-14T00:00:00.000-03:00")});
  ASSERT_TRUE(Read());
  std::vector<std::string> texts;
  for (const auto& box : fake.dialogs.boxes) {
    if (box.kind == BoxKind::kPlain && box.title.empty()) texts.push_back(box.text);
  }
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "    500000");
  EXPECT_EQ(texts[1], "TICKET DE ACCESO VENCIDO...\r\nSE PIDE UN NUEVO TICKET");
  EXPECT_EQ(texts[2].substr(0, 39), "FINALIZO EL PEDIDO DEL TICKET DE ACCESO");
  EXPECT_EQ(texts[3], " 880000000");
  for (const auto& box : fake.dialogs.boxes) {
    EXPECT_EQ(box.text.find(kToken), std::string::npos);
    EXPECT_EQ(box.text.find(kSign), std::string::npos);
  }
}

// Unpadded, the refusal stays under the minimum size. Its question is the short-answer one with
// split tags, and the cause joins the fault code and text. The cached ticket has expired, so it is
// never used.
TEST_F(TicketCacheTest, ARefusalIsAskedAboutAndNeverStored) {
  const std::string refusal = WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado");
  // A missing file, and a cached ticket that has expired.
  const std::string cached = TicketText("2026-12-13T11:55:00.000-03:00");
  for (const bool with_cached : {false, true}) {
    SCOPED_TRACE(with_cached ? "renewal" : "first request");
    fake.files.files.erase(kPath);
    if (with_cached) StoreTicket(cached);
    fake.dialogs.boxes.clear();
    fake.system.posts.clear();
    fake.system.http_responses = {HttpResponse{500, refusal}};
    std::string cause;
    EXPECT_FALSE(LEERULTIMOTKT(run, kPath, kCuit, ticket, &cause));
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kQuestion);
    EXPECT_EQ(fake.dialogs.boxes[0].text,
              "TICKET DE ACCESO INCORRECTO\r\n" + SplitTags(refusal) + kRetry);
    EXPECT_EQ(cause,
              "ns1:coe.alreadyAuthenticated - El CEE ya posee un TA valido para el acceso al WSN "
              "solicitado");
    // A refusal never reaches the file: an absent file stays absent and a cached one stays
    // unchanged.
    EXPECT_EQ(fake.files.Content(kPath), with_cached ? cached + "\x1A" : "<absent>");
  }

  // The next call asks WSAA again and uses what it gets.
  fake.dialogs.boxes.clear();
  // The expired ticket left by the last case is renewed on this call, with one post and no box.
  fake.system.posts.clear();
  AnswerWith("2026-12-14T00:00:00.000-03:00");
  ASSERT_TRUE(Read());
  EXPECT_EQ(fake.system.posts.size(), 1u);
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_EQ(ticket.CTOKEN, kToken);
}

// The long text passes the size bound, so the box shows the fault text itself rather than the
// short-answer text.
TEST_F(TicketCacheTest, ALongRefusalAsksWithItsFaultText) {
  const std::string text = "El CEE ya posee un TA valido" + std::string(1200, '.');
  fake.system.http_responses = {HttpResponse{500, WsaaFault(text)}};
  std::string cause;
  EXPECT_FALSE(LEERULTIMOTKT(run, kPath, kCuit, ticket, &cause));
  ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake.dialogs.boxes[0].text, "PROBLEMAS AL OBTENER TICKET DE ACCESO\r\n" + text + kRetry);
  EXPECT_EQ(cause, "ns1:coe.alreadyAuthenticated - " + text);
  EXPECT_EQ(fake.files.Content(kPath), "<absent>");
}

TEST_F(TicketCacheTest, ARefusalThatNamesLittleOrNothingStillLeavesACause) {
  // WsaaFault's code is ns1:coe.alreadyAuthenticated, which with a cached
  // ticket would mean "use it": here no ticket is cached.
  const std::string padding(1200, ' ');
  // Deletes the 28-character fault code, so any cause can come only from the fault text.
  auto without_code_of = [](std::string answer) {
    answer.replace(answer.find("ns1:coe.alreadyAuthenticated"), 28, "");
    return answer;
  };
  const std::string without_code = without_code_of(WsaaFault(""));
  // Short answers take the size branch and long ones the faultstring branch. A code without text
  // gives the code alone as cause, and with neither code nor text the general cause is used.
  struct Case {
    std::string name;
    std::string answer;
    std::string box_first_line;
    std::string cause;
  } cases[] = {
      {"short, code only", WsaaFault(""), "TICKET DE ACCESO INCORRECTO", "ns1:coe.alreadyAuthenticated"},
      {"short, blank text", WsaaFault(" \r\n "), "TICKET DE ACCESO INCORRECTO",
       "ns1:coe.alreadyAuthenticated"},
      {"short, nothing", without_code, "TICKET DE ACCESO INCORRECTO", "TICKET DE ACCESO INCORRECTO"},
      {"long, code only", WsaaFault(padding), "PROBLEMAS AL OBTENER TICKET DE ACCESO",
       "ns1:coe.alreadyAuthenticated"},
      {"long, nothing", without_code + padding, "PROBLEMAS AL OBTENER TICKET DE ACCESO",
       "TICKET DE ACCESO INCORRECTO"},
      // A text of control characters alone is blank once on one line.
      {"long, a control character only", without_code_of(WsaaFault("\x0E")) + padding,
       "PROBLEMAS AL OBTENER TICKET DE ACCESO", "TICKET DE ACCESO INCORRECTO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.erase(kPath);
    fake.dialogs.boxes.clear();
    fake.system.http_responses = {HttpResponse{500, c.answer}};
    std::string cause;
    EXPECT_FALSE(LEERULTIMOTKT(run, kPath, kCuit, ticket, &cause));
    ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.dialogs.boxes[0].text.substr(0, c.box_first_line.size() + 2),
              c.box_first_line + "\r\n");
    EXPECT_EQ(cause, c.cause);
    EXPECT_EQ(fake.files.Content(kPath), "<absent>");
  }
}

// Yes after a refusal requests again, and the second answer is used and stored, so the file begins
// like a ticket.
TEST_F(TicketCacheTest, ARefusalAnsweredYesRequestsAgain) {
  fake.dialogs.question_answers = {true};
  fake.system.http_responses = {HttpResponse{500, WsaaFault("ocupado")}};
  AnswerWith("2026-12-14T00:00:00.000-03:00");
  ASSERT_TRUE(Read());
  EXPECT_EQ(fake.system.posts.size(), 2u);
  EXPECT_EQ(fake.dialogs.boxes.size(), 1u);
  EXPECT_EQ(ticket.CTOKEN, kToken);
  EXPECT_EQ(fake.files.Content(kPath).substr(0, 20), TicketText("").substr(0, 20));
}

// Each cached ticket here needs renewal and meets an alreadyAuthenticated refusal. It is used only
// while its expiry is strictly after now, in any zone: 15:05Z is 12:05 at -03:00, five minutes
// left.
TEST_F(TicketCacheTest, StillAuthenticatedUsesTheCachedTicketUntilItExpires) {
  const std::string refusal = WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado");
  struct Case {
    std::string name;
    std::string expiration;  // of the cached ticket; the machine reads 12:00 at -03:00
    LocalTime now;
    bool used;
  } cases[] = {
      {"five minutes left", "2026-12-13T12:05:00.000-03:00", {2026, 12, 13, 12, 0, 0, 0, kArgentina}, true},
      {"one millisecond left", "2026-12-13T12:00:00.001-03:00", {2026, 12, 13, 12, 0, 0, 0, kArgentina}, true},
      {"expired just now", "2026-12-13T12:00:00.000-03:00", {2026, 12, 13, 12, 0, 0, 0, kArgentina}, false},
      {"expired an hour ago", "2026-12-13T11:00:00.000-03:00", {2026, 12, 13, 12, 0, 0, 0, kArgentina}, false},
      // The same instants on machines in other zones.
      {"five minutes left, machine in UTC", "2026-12-13T12:05:00.000-03:00", {2026, 12, 13, 15, 0, 0, 0, 0}, true},
      {"expired, machine in UTC+9", "2026-12-13T12:00:00.000-03:00", {2026, 12, 14, 0, 0, 0, 0, 9 * 3600}, false},
      {"written in UTC", "2026-12-13T15:05:00Z", {2026, 12, 13, 12, 0, 0, 0, kArgentina}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.dialogs.boxes.clear();
    fake.system.posts.clear();
    fake.system.now = c.now;
    ticket = {};
    const std::string cached = TicketText(c.expiration);
    StoreTicket(cached);
    fake.system.http_responses = {HttpResponse{500, refusal}};
    std::string cause;
    // Used or not, exactly one post was made and the cached file is unchanged.
    EXPECT_EQ(LEERULTIMOTKT(run, kPath, kCuit, ticket, &cause), c.used);
    EXPECT_EQ(fake.system.posts.size(), 1u);
    EXPECT_EQ(fake.files.Content(kPath), cached + "\x1A");
    if (c.used) {
      EXPECT_TRUE(fake.dialogs.boxes.empty());
      EXPECT_EQ(ticket.CTOKEN, kToken);
      EXPECT_EQ(ticket.CSIGN, kSign);
      // The cause keeps its prior empty value when the cached ticket is used.
      EXPECT_EQ(cause, "");
    } else {
      ASSERT_EQ(fake.dialogs.boxes.size(), 1u);
      EXPECT_EQ(fake.dialogs.boxes[0].kind, BoxKind::kQuestion);
      EXPECT_EQ(ticket.CTOKEN, "");
      // 31 characters: the 28-character code plus " - ".
      EXPECT_EQ(cause.substr(0, 31), "ns1:coe.alreadyAuthenticated - ");
    }
  }
}

// Only the alreadyAuthenticated code lets a cached ticket stand in. With another code the call
// fails even though the cached ticket has five minutes left. The cause carries the fault's
// character reference as one byte.
TEST_F(TicketCacheTest, OtherRefusalsDuringRenewalDoNotUseTheCachedTicket) {
  StoreTicket(TicketText("2026-12-13T12:05:00.000-03:00"));
  std::string fault = WsaaFault("generationTime posee formato o dato inv&#xE1;lido");
  // 24 is the length of coe.alreadyAuthenticated, so only the part after ns1: is replaced.
  fault.replace(fault.find("coe.alreadyAuthenticated"), 24, "xml.generationTime.invalid");
  fake.system.http_responses = {HttpResponse{500, fault}};
  std::string cause;
  EXPECT_FALSE(LEERULTIMOTKT(run, kPath, kCuit, ticket, &cause));
  EXPECT_EQ(cause, "ns1:xml.generationTime.invalid - generationTime posee formato o dato inv\xE1lido");
  EXPECT_EQ(fake.dialogs.boxes.size(), 1u);
}

// A file too short to be a ticket is moved aside before the request. When the refusal comes, there
// is no file to fall back on, so the refusal is asked about.
TEST_F(TicketCacheTest, StillAuthenticatedWithoutACachedTicketIsARefusal) {
  const std::string refusal = WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado");
  // No file; and a file that is no ticket, moved aside before the request
  // that finds the refusal: neither is a ticket to fall back on.
  for (const bool with_file : {false, true}) {
    SCOPED_TRACE(with_file ? "unusable file" : "no file");
    fake.dialogs.boxes.clear();
    fake.files.files.erase(kPath);
    fake.files.files.erase(kPath + ".rejected");
    if (with_file) StoreTicket("short");
    fake.dialogs.question_answers = {false};
    fake.system.http_responses = {HttpResponse{500, refusal}};
    EXPECT_FALSE(Read());
    EXPECT_EQ(fake.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake.files.Content(kPath), "<absent>");
    // The .rejected copy keeps the end byte that StoreTicket added.
    EXPECT_EQ(fake.files.Content(kPath + ".rejected"), with_file ? "short\x1A" : "<absent>");
  }
}

}  // namespace
}  // namespace vezorad::testing
