// SPDX-License-Identifier: Apache-2.0
#include "driver/failure_report.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

// Each case pairs text with its HTML. An existing reference is escaped again, so "&amp;" gives
// "&amp;amp;". CR LF and a lone LF each give one <br>, and a byte above 127 is left as it is.
TEST(HtmlEscape, EscapesMarkupAndBreaksLines) {
  struct Case {
    std::string text;
    std::string html;
  } cases[] = {
      {"plain", "plain"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a & b \"c\"", "a &amp; b &quot;c&quot;"},
      {"&amp;", "&amp;amp;"},
      {"one\r\ntwo\nthree", "one<br>\r\ntwo<br>\r\nthree"},
      {"a\xF1o", "a\xF1o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlEscape(c.text), c.html);
  }
}

// The host follows " - " only when it is not empty, and markup is not escaped on this line. In the
// fifth case each CR and each LF turns into its own blank, hence "first  second" and "third  - h".
TEST(UnexpectedFailureLine, NamesTheFailureAndTheHostOnOneLine) {
  struct Case {
    std::string description;
    std::string host;
    std::string line;
  } cases[] = {
      {"Couldn't connect to server (7): Failed to connect to 127.0.0.1 port 1", "127.0.0.1:1",
       "ERROR INESPERADO - Couldn't connect to server (7): Failed to connect to 127.0.0.1 port 1"
       " - 127.0.0.1:1"},
      {"Timeout was reached (28)", "fwshomo.afip.gov.ar",
       "ERROR INESPERADO - Timeout was reached (28) - fwshomo.afip.gov.ar"},
      {"disk <full>", "", "ERROR INESPERADO - disk <full>"},
      {"", "", "ERROR INESPERADO - "},
      {"first\r\nsecond\nthird\r", "h", "ERROR INESPERADO - first  second third  - h"},
      {"a\xF1o;x", "", "ERROR INESPERADO - a\xF1o;x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(UnexpectedFailureLine(c.description, c.host), c.line);
  }
}

TEST(UrlHost, TakesHostAndPort) {
  struct Case {
    std::string url;
    std::string host;
  } cases[] = {
      {"https://fwshomo.afip.gov.ar/wsfecred/FECredService", "fwshomo.afip.gov.ar"},
      {"https://127.0.0.1:8443/ws/services/LoginCms", "127.0.0.1:8443"},
      {"https://wsaa.afip.gov.ar/ws/services/LoginCms?WSDL", "wsaa.afip.gov.ar"},
      {"https://h:1?x", "h:1"},
      {"https://h#f", "h"},
      {"https://h", "h"},
      {"h:1/path", "h:1"},
      {"", ""},
      {"https://", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlHost(c.url), c.host);
  }
}

TEST(UnexpectedFailureText, NamesSubsystemCodeDescriptionAndOperation) {
  EXPECT_EQ(UnexpectedFailureText("HTTP client", 7, "Couldn't connect to server", "LLAMARALWSNEG"),
            "Subsystem: HTTP client\r\nCode: 7\r\nDescription: Couldn't connect to server\r\n"
            "Operation: LLAMARALWSNEG");
}

TEST(ReportUnexpectedFailure, AppendsAnEscapedEntryAndShowsTheStopBox) {
  platform::FakePlatform os;
  // The expected "04/03/2026" and "05:06:07" show the first six fields are year, month, day, hour,
  // minute and second; the last two fields do not appear in the entry.
  os.system.now = {2026, 3, 4, 5, 6, 7, 890, -3 * 3600};
  // Angle brackets in the program path show that the Program line is escaped too.
  os.system.program_path = "/opt/<v>/vezorad";
  const std::string text = "Subsystem: HTTP client\r\nCode: 6\r\nDescription: host <x> & y\r\nOperation: LLAMARALWSAA";
  ReportUnexpectedFailure(os.services, text, {"MAIN", "CONSULTARMONTO", "LLAMARALWSAA"});
  // The second report finds the log already there, so no page head precedes its entry. With an
  // empty chain, its call chain heading has nothing under it.
  ReportUnexpectedFailure(os.services, "second", {});

  const std::string entry_head =
      "<hr>\r\n<p>\r\n"
      "<b>Program:</b> /opt/&lt;v&gt;/vezorad<br>\r\n"
      "<b>Date:</b> 04/03/2026<br>\r\n"
      "<b>Time:</b> 05:06:07<br>\r\n"
      "<b>Computer:</b> testhost<br>\r\n"
      "<b>User:</b> tester<br>\r\n";
  // The chain, given outermost first, appears innermost first, and the CR LFs of the failure text
  // have become <br> breaks.
  EXPECT_EQ(os.files.Content("ErrorLog.htm"),
            "<html><head><meta charset=\"windows-1252\"><title>vezorad ErrorLog</title></head><body>\r\n" +
                entry_head +
                "<b>Failure:</b><br>\r\n"
                "Subsystem: HTTP client<br>\r\nCode: 6<br>\r\nDescription: host &lt;x&gt; &amp; y<br>\r\n"
                "Operation: LLAMARALWSAA<br>\r\n"
                "<b>Call chain:</b><br>\r\n"
                "LLAMARALWSAA<br>\r\nCONSULTARMONTO<br>\r\nMAIN<br>\r\n"
                "</p>\r\n" +
                entry_head +
                "<b>Failure:</b><br>\r\nsecond<br>\r\n<b>Call chain:</b><br>\r\n</p>\r\n");
  ASSERT_EQ(os.dialogs.boxes.size(), 2u);
  EXPECT_EQ(os.dialogs.boxes[0].kind, platform::BoxKind::kStop);
  EXPECT_EQ(os.dialogs.boxes[0].title, "Program Error");
  EXPECT_EQ(os.dialogs.boxes[0].text, text);
}

// A log that refuses the entry (a link at its name, a full disk) still shows
// the stop box, and says why on standard error; one that takes it says nothing.
TEST(ReportUnexpectedFailure, ALogThatCannotBeWrittenIsSaidOnStandardError) {
  platform::FakePlatform os;
  // The fake refuses this name and gives the reason below as the last failure.
  os.files.unwritable["ErrorLog.htm"] = true;
  os.files.failure_reason = "Too many levels of symbolic links";
  ReportUnexpectedFailure(os.services, "failure", {});
  EXPECT_EQ(os.files.Content("ErrorLog.htm"), "<absent>");
  // kUnwritable's text, the log's name, " - " and the reason, ending in LF.
  EXPECT_EQ(os.system.standard_error,
            "NO SE PUDO GRABAR ErrorLog.htm - Too many levels of symbolic links\n");
  // The stop box is still shown although the entry was not written.
  ASSERT_EQ(os.dialogs.boxes.size(), 1u);
  EXPECT_EQ(os.dialogs.boxes[0].title, "Program Error");

  // A platform whose log can be written leaves standard error empty.
  platform::FakePlatform fine;
  ReportUnexpectedFailure(fine.services, "failure", {});
  EXPECT_EQ(fine.system.standard_error, "");
}

}  // namespace
}  // namespace vezorad
