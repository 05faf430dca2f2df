// SPDX-License-Identifier: Apache-2.0
#include "auth/rejected_ticket.h"

#include "auth/auth_test_support.h"

namespace vezorad::testing {
namespace {

// A WSFECRED fault as the exchange leaves it ("><" split by CR LF).
std::string FecredFault(const std::string& text) {
  // Builds a SOAP fault envelope with `text` inserted verbatim as its faultstring, so each test
  // sets the exact fault text that is judged. Every tag starts a new CR LF line, and the faultcode
  // never changes.
  return "<?xml version='1.0' encoding='UTF-8'?>\r\n<S:Envelope "
         "xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n<S:Header>\r\n<info>\r\n"
         "<ambiente>Testing - FI1</ambiente>\r\n</info>\r\n</S:Header>\r\n<S:Body>\r\n"
         "<ns2:Fault xmlns:ns2=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
         "<faultcode>ns3: Receiver</faultcode>\r\n<faultstring>" + text +
         "</faultstring>\r\n</ns2:Fault>\r\n</S:Body>\r\n</S:Envelope>";
}

// The accepted cases show what counts as a rejection: a bracketed wscommon code of digits at the
// start of the text, with leading spaces and upper case allowed. Code 005 counts only when its
// words speak of the token. Each near miss fails on one point: a missing bracket, an empty or
// non-digit code, another service's prefix, an unlisted code, or no code at all.
TEST(RejectedTicketTest, TokenAndSignFaultsAreKnown) {
  struct Case {
    std::string text;
    bool rejected;
  } cases[] = {
      {"[wscommon_001] El token o la firma no fueron informados.", true},
      {"[wscommon_002] Token vencido Fecha y Hora de Vencimiento del Token Enviado: 20-05-2024 "
       "21:14:03 - Fecha y Hora Actual del Servidor: 21-05-2024 08:02:11", true},
      {"[wscommon_003] El token enviado no es v\xE1lido.", true},
      {"[wscommon_004] El token no corresponde al servicio wsfecred.", true},
      {"[wscommon_007] La firma no corresponde al token enviado.", true},
      {"  [WSCOMMON_007] x", true},
      {"[wscommon_005] El Token ya no es valido", true},  // by its words
      {"[wscommon_010] La FIRMA enviada no es valida", true},
      {"[wscommon_011] Sign invalido", true},
      // Near misses: other services' faults, other codes, no code at all.
      {"[wscommon_999] Error interno del servicio. Reintente m\xE1s tarde.", false},
      {"[wscommon_005] La CUIT representada no es valida", false},
      {"[wscommon_] token", false},
      {"[wscommon_0x7] token", false},
      {"[wscommon_007 La firma no corresponde", false},
      {"wscommon_007 La firma no corresponde al token enviado.", false},
      {"[wsfecred_002] Token vencido", false},
      {"El token o la firma no fueron informados.", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsRejectedTicketFault(c.text), c.rejected);
  }
}

// Each test starts with settings.CTICKETFILE naming kPath and the fake file holding kTicket.
// Default member initializers run before the constructor body, so the body may use kPath and
// kTicket.
class DropRejectedTicketTest : public AuthTest {
 protected:
  DropRejectedTicketTest() {
    settings.CTICKETFILE = kPath;
    fake.files.files[kPath] = kTicket;
  }
  const std::string kPath = "out/tamugfc_20111111112_test.tkt";
  // Stored with the trailing 0x1A end byte, so the tests can check that the moved copy keeps the
  // file byte for byte.
  const std::string kTicket = TicketText("2026-12-14T00:00:00.000-03:00") + "\x1A";
};

// An existing .rejected copy is overwritten and the new copy is marked owner-only. Neither a box
// nor the error file out/tamuerro.txt comes of the move.
TEST_F(DropRejectedTicketTest, ATicketFaultMovesTheTicketAside) {
  fake.files.files[kPath + ".rejected"] = "an earlier one";
  EXPECT_TRUE(DropRejectedTicket(run, FecredFault("[wscommon_007] La firma no corresponde al token "
                                                  "enviado.")));
  EXPECT_EQ(fake.files.Content(kPath), "<absent>");
  EXPECT_EQ(fake.files.Content(kPath + ".rejected"), kTicket);
  EXPECT_TRUE(fake.files.owner_only[kPath + ".rejected"]);
  EXPECT_TRUE(fake.dialogs.boxes.empty());
  EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), "<absent>");
}

TEST_F(DropRejectedTicketTest, OtherAnswersLeaveTheTicket) {
  const std::string answers[] = {
      FecredFault("[wscommon_999] Error interno del servicio. Reintente m\xE1s tarde."),
      "<r>\r\n<token>x</token>\r\n<faultcode>S:Client</faultcode>\r\n</r>",
      "<r>\r\n<arrayErrores>\r\n<codigo>1001</codigo>\r\n</arrayErrores>\r\n</r>",
      "BL1234567890123 2026-10-02 15:08:21 500",
      "",
      // A fault past the first 64 KiB of an answer is no fault of the answer.
      "<r>" + std::string(64 * 1024, ' ') + FecredFault("[wscommon_007] x"),
  };
  for (const std::string& answer : answers) {
    // Only the first 80 bytes label a case, since the last answer is over 64 KiB long.
    SCOPED_TRACE(answer.substr(0, 80));
    EXPECT_FALSE(DropRejectedTicket(run, answer));
    EXPECT_EQ(fake.files.Content(kPath), kTicket);
    EXPECT_EQ(fake.files.Content(kPath + ".rejected"), "<absent>");
  }
}

// Both halves return false. First the ticket file is gone. Then the settings path is empty, and
// the file at kPath stays as it is, because the path is taken from settings, not from the fixture.
TEST_F(DropRejectedTicketTest, NothingToMoveWithoutATicketFile) {
  const std::string fault = FecredFault("[wscommon_002] Token vencido");
  fake.files.files.erase(kPath);
  EXPECT_FALSE(DropRejectedTicket(run, fault));
  EXPECT_EQ(fake.files.Content(kPath + ".rejected"), "<absent>");
  settings.CTICKETFILE.clear();
  fake.files.files[kPath] = kTicket;
  EXPECT_FALSE(DropRejectedTicket(run, fault));
  EXPECT_EQ(fake.files.Content(kPath), kTicket);
}

// The ticket is removed and true returned even when its copy can't be written, so the refused
// ticket does not stay in place.
TEST_F(DropRejectedTicketTest, TheTicketGoesEvenWhenNoCopyCanBeWritten) {
  fake.files.unwritable[kPath + ".rejected"] = true;
  EXPECT_TRUE(DropRejectedTicket(run, FecredFault("[wscommon_002] Token vencido")));
  EXPECT_EQ(fake.files.Content(kPath), "<absent>");
}

}  // namespace
}  // namespace vezorad::testing
