// SPDX-License-Identifier: Apache-2.0
#include "auth/ticket_cause.h"

#include "auth/auth_test_support.h"

namespace vezorad::testing {
namespace {

// An empty cause gives the bare first words, with no " - " after them.
TEST(TicketCauseTest, TheLineKeepsItsFirstWords) {
  EXPECT_EQ(TicketProblemLine(""), "PROBLEMAS CON EL TICKET DE ACCESO");
  EXPECT_EQ(TicketProblemLine("NO HAY SIGN"), "PROBLEMAS CON EL TICKET DE ACCESO - NO HAY SIGN");
}

// Whatever a cause holds, the line stays one line: a control character that
// reached it (a NUL or an escape in a fault text) is a space.
TEST(TicketCauseTest, TheLineHoldsNoControlCharacter) {
  // The length 19 is passed so the string keeps its embedded NUL; the expected text shows each
  // control character as its own space, CR and LF giving two, with no collapsing of runs.
  EXPECT_EQ(TicketProblemLine(std::string("ns1:x - a\0b\x1B[2Jc\r\nd", 19)),
            "PROBLEMAS CON EL TICKET DE ACCESO - ns1:x - a b [2Jc  d");
}

// The cases cover a trailing newline, mixed CR, LF and tab, a run of spaces, a text of control
// characters only and the empty text.
TEST(TicketCauseTest, OneLine) {
  struct Case {
    std::string text;
    std::string line;
  } cases[] = {
      {"Mac verify error: invalid password?\n", "Mac verify error: invalid password?"},
      {"  a\r\n\r\nb\tc  \n", "a b c"},
      {"one  two", "one two"},
      {"\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failure with the input that caused it.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OneLine(c.text), c.line);
  }
}

// Literals such as "antig\xFC" "edad" are split because e, d and a are hex digits and would
// otherwise extend the \xFC escape. "&#0;" and "&#x110000;" are consumed and give "?", while the
// other near misses stay as written.
TEST(TicketCauseTest, CharacterReferencesBecomeCodePageCharacters) {
  struct Case {
    std::string text;
    std::string resolved;
  } cases[] = {
      {"inv&#xE1;lido", "inv\xE1lido"},
      {"antig&#xFC;edad", "antig\xFC" "edad"},
      {"m&#225;s", "m\xE1s"},
      {"&#X20AC; &#8364;", "\x80 \x80"},  // the euro sign has a 1252 byte
      {"&#x4E2D;", "?"},                  // a character 1252 lacks
      {"&#x1F600;", "?"},
      {"a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", "a & b <c> \"d\" 'e'"},
      // Near misses stay as written.
      {"&#0;", "?"},
      {"&#x110000;", "?"},
      {"&#xZZ;", "&#xZZ;"},
      {"&#;", "&#;"},
      {"&nbsp;", "&nbsp;"},
      {"& alone", "& alone"},
      {"&#xE1 no end", "&#xE1 no end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResolveCharacterReferences(c.text), c.resolved);
  }
}

// The cases show CR LF around a fault code trimmed, references resolved to 1252 bytes, an empty or
// blank part dropped with its separator, and no cause when there is no faultstring element at all.
TEST(TicketCauseTest, WsaaFaultGivesItsCodeAndText) {
  struct Case {
    std::string answer;
    std::optional<std::string> cause;
  } cases[] = {
      {WsaaFault("El CEE ya posee un TA valido para el acceso al WSN solicitado"),
       "ns1:coe.alreadyAuthenticated - El CEE ya posee un TA valido para el acceso al WSN "
       "solicitado"},
      {"<faultcode>\r\nns1:xml.generationTime.invalid\r\n</faultcode>\r\n<faultstring>"
       "generationTime posee formato o dato inv&#xE1;lido (ej: en el futuro o m&#xE1;s de 24 "
       "horas de antig&#xFC;edad)</faultstring>",
       "ns1:xml.generationTime.invalid - generationTime posee formato o dato inv\xE1lido (ej: en "
       "el futuro o m\xE1s de 24 horas de antig\xFC" "edad)"},
      {"<faultstring>two\r\nlines</faultstring>", "two lines"},
      // An empty part is left out with its separator; a fault naming nothing
      // gives no cause.
      {"<faultcode>ns1:cms.bad</faultcode><faultstring></faultstring>", "ns1:cms.bad"},
      {"<faultcode>ns1:cms.bad</faultcode><faultstring> \r\n\t</faultstring>", "ns1:cms.bad"},
      {"<faultcode> </faultcode><faultstring>sin c&#xF3;digo</faultstring>", "sin c\xF3" "digo"},
      {"<faultcode></faultcode><faultstring></faultstring>", std::nullopt},
      {"<faultcode>ns1:cms.bad</faultcode>", std::nullopt},
      {TicketText("2026-12-14T00:00:00.000-03:00"), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(WsaaFaultCause(c.answer), c.cause);
  }
}

// Each result is built from an exit status, its standard error and, where given, the time-out
// flag; a time-out hides status 137, and -1 names the program instead of giving a code.
TEST(TicketCauseTest, ToolFailureNamesTheMissingToolOrGivesItsMessage) {
  struct Case {
    platform::ProcessResult result;
    std::string cause;
  } cases[] = {
      {{-1, ""}, "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO SE ENCUENTRA EL PROGRAMA openssl"},
      {{1, "Mac verify error: invalid password?\n"},
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO (CODIGO 1): Mac verify error: invalid password?"},
      {{1, "Could not read signing key from k.key\n40F7:error:1C800064:bad decrypt\n"},
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO (CODIGO 1): Could not read signing key from "
       "k.key 40F7:error:1C800064:bad decrypt"},
      {{137, ""}, "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO (CODIGO 137)"},
      {{137, "", true},
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO TERMINO DENTRO DEL TIMEOUT DE 45 SEGUNDOS"},
      {{137, "Enter pass phrase:\n", true},
       "ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO: NO TERMINO DENTRO DEL TIMEOUT DE 45 SEGUNDOS: "
       "Enter pass phrase:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    // Every call passes 45 seconds, which the time-out cases expect in their text.
    EXPECT_EQ(ToolFailureCause("ERROR OPENSSL.EXE AL PEDIR TICKET DE ACCESO", c.result, "openssl", 45),
              c.cause);
  }
}

// The action's trailing blank is kept, the standard error follows unchanged with its newline, and
// status 1 is padded to five characters before its error text.
TEST(TicketCauseTest, ToolFailureBoxGivesTheStatusOrTheTimeOut) {
  struct Case {
    platform::ProcessResult result;
    std::string text;
  } cases[] = {
      {{1, "bad\n"}, "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n    1 INVALID FUNCTION NUMBER\r\nbad\n"},
      {{137, "", true},
       "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\nNO TERMINO DENTRO DEL TIMEOUT DE 300 SEGUNDOS\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The 300 seconds appear in the time-out text; with no standard error that text ends in CR LF.
    EXPECT_EQ(ToolFailureBoxText("ERROR OPENSSL.EXE AL CREAR CRT Y KEY ", c.result, 300), c.text);
  }
}

}  // namespace
}  // namespace vezorad::testing
