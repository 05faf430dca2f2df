// SPDX-License-Identifier: Apache-2.0
#include "soap/exchange.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "util/call_chain.h"

namespace vezorad {
namespace {

using platform::BoxKind;
using platform::HttpHeader;
using platform::HttpResponse;

// Only compared with what the fake system records for each post; the fake sends nothing.
constexpr char kWsaaUrl[] = "https://wsaahomo.afip.gov.ar/ws/services/LoginCms";
constexpr char kNegUrl[] = "https://fwshomo.afip.gov.ar/wsfecred/FECredService";
// The box an empty answer gives, as Describe renders it: the kind, an empty title, then the text.
constexpr char kEmptyBox[] = "plain||Error;cRespuesta esta VACIO";

// Renders a box as "kind|title|text" so a whole list compares in one EXPECT_EQ. Any kind other
// than plain, warning or question prints as "stop".
std::string Describe(const platform::RecordedBox& box) {
  const char* kind = box.kind == BoxKind::kPlain     ? "plain"
                     : box.kind == BoxKind::kWarning ? "warning"
                     : box.kind == BoxKind::kQuestion ? "question"
                                                      : "stop";
  return std::string(kind) + "|" + box.title + "|" + box.text;
}

// The WSAA header name keeps its trailing colon, so it renders as "SOAPAction:=None".
std::vector<std::string> Headers(const std::vector<HttpHeader>& headers) {
  std::vector<std::string> out;
  for (const HttpHeader& h : headers) out.push_back(h.name + "=" + h.value);
  return out;
}

// Members are built in declaration order, so run_ is built after settings_ and fake_. Tests change
// settings_ after construction (LDEBUG, LSILENCIOSO, MAX_ANSWER_MB) and expect the exchanges to
// act on the new values.
class ExchangeTest : public ::testing::Test {
 protected:
  ExchangeTest() {
    settings_.CWSAAURL = kWsaaUrl;
    settings_.CWSNEGURL = kNegUrl;
  }
  // Queues one answer. The DebugRun test shows queued answers are handed out in order, one per
  // post.
  void Answer(std::string body, long status = 200) {
    fake_.system.http_responses.push_back(HttpResponse{status, std::move(body)});
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& box : fake_.dialogs.boxes) out.push_back(Describe(box));
    return out;
  }

  RunSettings settings_;
  platform::FakePlatform fake_;
  RunContext run_{settings_, fake_.services};
};

// ------------------------------------------------------------ text helpers

struct TextCase {
  const char* in;
  const char* out;
};

// Because "&amp;" is replaced last, "&amp;lt;" gives "&lt;" and not "<". In "&&lt;;", only the
// "&lt;" is an entity, giving "&<;".
TEST(WsaaEntities, RemovesExactlyOneLevelOfEscaping) {
  const std::vector<TextCase> cases = {
      {"&lt;token&gt;abc&lt;/token&gt;", "<token>abc</token>"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"&amp;quot;&amp;apos;", "&quot;&apos;"},
      {"a=&quot;1&quot; b=&apos;2&apos;", "a=\"1\" b='2'"},
      {"R&amp;D", "R&D"},
      {"&lt;&lt;&gt;&gt;", "<<>>"},
      {"&&lt;;", "&<;"},
      {"", ""},
      {"no entities here", "no entities here"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ReplaceWsaaEntities(c.in), c.out);
  }
}

// Only the five lower-case named entities with their semicolons are replaced. Numeric references,
// other cases, a missing semicolon or a space all stay as they are.
TEST(WsaaEntities, LeavesNearMissesAlone) {
  const std::vector<const char*> near_misses = {
      "&lt", "&LT;", "&Amp;", "&#60;", "&#x3C;", "& lt;", "&nbsp;", "&apos", "lt;gt;",
  };
  for (const char* text : near_misses) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ReplaceWsaaEntities(text), text);
  }
}

// ------------------------------------------------------------ WSAA

TEST_F(ExchangeTest, LoginCmsPostsTheEnvelopeWithItsHeaders) {
  Answer("<ok/>");
  // The base64 text, with its '+', '/' and '=', must reach <in0> unchanged.
  std::optional<std::string> answer = LLAMARALWSAA(run_, "MIIBsQYJKoZIhvcN+/AQcCoIIBojCC==");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "<ok/>");

  ASSERT_EQ(fake_.system.posts.size(), 1u);
  const platform::RecordedPost& post = fake_.system.posts[0];
  EXPECT_EQ(post.url, kWsaaUrl);
  EXPECT_EQ(Headers(post.headers),
            (std::vector<std::string>{"SOAPAction:=None", "Content-Type=text/xml;charset=UTF-8"}));
  EXPECT_EQ(post.body,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
            "<soap:Body>\r\n"
            "    <loginCms xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\">\r\n"
            "    <in0>MIIBsQYJKoZIhvcN+/AQcCoIIBojCC==</in0>\r\n"
            "    </loginCms>\r\n"
            "</soap:Body>\r\n"
            "</soap:Envelope>\r\n");
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

// One unescape turns "&amp;lt;" into "&lt;", not "<". The split then puts CR LF only where "><"
// meet: between <r> and <token>, </token> and <sign>, and </sign> and </r>. Where text lies
// between tags there is no split.
TEST_F(ExchangeTest, LoginCmsAnswerIsUnescapedOnceThenSplit) {
  Answer("<r>&lt;token&gt;abc&lt;/token&gt;&lt;sign&gt;x&amp;lt;y&lt;/sign&gt;</r>", 200);
  std::optional<std::string> answer = LLAMARALWSAA(run_, "QUJD");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "<r>\r\n<token>abc</token>\r\n<sign>x&lt;y</sign>\r\n</r>");
}

// The ticket arrives escaped inside loginCmsReturn. After the unescape it becomes markup. Its own
// LF line breaks stay, and CR LF appears only where the split met "><".
TEST_F(ExchangeTest, LoginCmsSampleTicketBecomesMarkup) {
  std::ifstream in(std::string(VEZORAD_SAMPLES_DIR) + "/loginCms.ok.xml", std::ios::binary);
  ASSERT_TRUE(in) << "sample answer missing";
  std::stringstream raw;
  raw << in.rdbuf();
  Answer(raw.str());
  std::optional<std::string> answer = LLAMARALWSAA(run_, "QUJD");
  ASSERT_TRUE(answer.has_value());
  const std::string& text = *answer;
  // No escaped markup may remain anywhere in the processed answer.
  EXPECT_EQ(text.find("&lt;"), std::string::npos);
  EXPECT_EQ(text.find("&gt;"), std::string::npos);
  EXPECT_EQ(text.find("&quot;"), std::string::npos);
  EXPECT_NE(text.find("<loginCmsReturn>\r\n<?xml version=\"1.0\" encoding=\"UTF-8\" "
                      "standalone=\"yes\"?>\n<loginTicketResponse version=\"1.0\">\n"),
            std::string::npos);
  EXPECT_NE(text.find("<uniqueId>3129846721</uniqueId>\n"), std::string::npos);
  EXPECT_NE(text.find("\n        <sign>jYoWAzni"), std::string::npos);
  // The tail mixes both kinds of line break: LF from the ticket and the sample file, CR LF from
  // the split.
  const std::string tail =
      "</loginTicketResponse>\n</loginCmsReturn>\r\n</loginCmsResponse>\r\n</soapenv:Body>\r\n"
      "</soapenv:Envelope>\n";  // the sample file ends with a line feed
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// ------------------------------------------------------------ WSFECRED

struct ActionCase {
  const char* given;
  const char* sent;
};

TEST_F(ExchangeTest, NegPostsTheEnvelopeUnchangedWithItsHeaders) {
  // An empty action is sent as "NONE"; an explicit "NONE" is sent as given.
  const std::vector<ActionCase> cases = {
      {"consultarCtasCtes", "consultarCtasCtes"},
      {"", "NONE"},
      {"NONE", "NONE"},
  };
  // 1252 bytes and an entity: the envelope goes to the client as given.
  const std::string envelope = "<soapenv:Envelope>\r\n<razon>Pe\xF1" "a &amp; Cia</razon>\r\n</soapenv:Envelope>\r\n";
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.given);
    // Clearing the posts lets index 0 always be this case's post.
    fake_.system.posts.clear();
    Answer("<ok/>");
    std::optional<std::string> answer = LLAMARALWSNEG(run_, envelope, c.given);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "<ok/>");
    ASSERT_EQ(fake_.system.posts.size(), 1u);
    const platform::RecordedPost& post = fake_.system.posts[0];
    EXPECT_EQ(post.url, kNegUrl);
    EXPECT_EQ(Headers(post.headers),
              (std::vector<std::string>{std::string("SOAPAction=") + c.sent,
                                        "Content-Type=text/xml;charset=UTF-8",
                                        "Connection=Keep-Alive"}));
    EXPECT_EQ(post.body, envelope);
  }
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

// Unlike WSAA, the WSFECRED answer keeps its entities; it is only split between tags.
TEST_F(ExchangeTest, NegAnswerKeepsEntitiesAndIsSplit) {
  Answer("<S:Envelope><S:Body><d>&lt;x&gt; &amp; &quot;</d></S:Body></S:Envelope>");
  std::optional<std::string> answer = LLAMARALWSNEG(run_, "<e/>", "op");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer,
            "<S:Envelope>\r\n<S:Body>\r\n<d>&lt;x&gt; &amp; &quot;</d>\r\n</S:Body>\r\n"
            "</S:Envelope>");
}

// The status code is not looked at: a 500 fault body comes back as answer text, with no box.
TEST_F(ExchangeTest, FaultWithErrorStatusIsReturnedLikeAnyAnswer) {
  Answer("<S:Fault><faultcode>ns3: Receiver</faultcode></S:Fault>", 500);
  std::optional<std::string> answer = LLAMARALWSNEG(run_, "<e/>", "op");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "<S:Fault>\r\n<faultcode>ns3: Receiver</faultcode>\r\n</S:Fault>");
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

// ------------------------------------------------------------ both

enum class Which { kWsaa, kNeg };

std::optional<std::string> Call(Which which, RunContext& run) {
  return which == Which::kWsaa ? LLAMARALWSAA(run, "QUJD") : LLAMARALWSNEG(run, "<e/>", "op");
}

struct EmptyCase {
  const char* name;
  Which which;
  bool silent;
  long status;
};

// An empty answer still returns a value (an empty string) and shows the box even in a silent run.
// Status 500 does not change that.
TEST_F(ExchangeTest, EmptyAnswerShowsOneBoxEvenWhenSilent) {
  const std::vector<EmptyCase> cases = {
      {"WSAA, silent", Which::kWsaa, true, 200},
      {"WSAA, not silent", Which::kWsaa, false, 200},
      {"WSFECRED, silent", Which::kNeg, true, 200},
      {"WSFECRED, not silent, error status", Which::kNeg, false, 500},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.dialogs.boxes.clear();
    settings_.LSILENCIOSO = c.silent;
    Answer("", c.status);
    std::optional<std::string> answer = Call(c.which, run_);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "");
    EXPECT_EQ(Boxes(), std::vector<std::string>{kEmptyBox});
  }
}

struct NoClientCase {
  const char* name;
  Which which;
  const char* box;
  const char* error_file;  // WSAA's cause reaches the error file with the ticket's line
};

// Debug and silent are both set to show that neither changes the no-client path. There is no raw
// copy, since that return comes before it, and the box shows despite silence.
TEST_F(ExchangeTest, NoClientShowsItsBoxAndSendsNothing) {
  const std::vector<NoClientCase> cases = {
      {"WSAA", Which::kWsaa, "plain||NO se Pudo Crear el Objeto oWSAA;se Cancela el Programa",
       "<absent>"},
      {"WSFECRED", Which::kNeg, "plain||NO se Pudo Crear el Objeto oWSFE;se Cancela el Programa",
       "NO se Pudo Crear el Objeto oWSFE;se Cancela el Programa\r\n"},
  };
  fake_.system.http_available = false;
  settings_.LDEBUG = true;
  settings_.LSILENCIOSO = true;
  for (const NoClientCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.dialogs.boxes.clear();
    std::optional<std::string> answer = Call(c.which, run_);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    // WSFECRED writes its cause, followed by CR LF, to CFILEERROR; WSAA leaves the file absent.
    EXPECT_EQ(fake_.files.Content(settings_.CFILEERROR), c.error_file);
    // Removing the file lets the next case start with no error file.
    fake_.files.files.erase(settings_.CFILEERROR);
  }
  EXPECT_TRUE(fake_.system.posts.empty());
  EXPECT_EQ(fake_.files.Content("rawresponse.txt"), "<absent>");
}

// The fake's SendFailure passes out unchanged, with the same code and text. Even in debug, nothing
// is shown and nothing is kept.
TEST_F(ExchangeTest, SendFailureTravelsUpUntouched) {
  for (Which which : {Which::kWsaa, Which::kNeg}) {
    SCOPED_TRACE(which == Which::kWsaa ? "WSAA" : "WSFECRED");
    settings_.LDEBUG = true;
    fake_.system.send_failure = platform::SendFailure(7, "Couldn't connect to server (7)");
    try {
      Call(which, run_);
      ADD_FAILURE() << "no failure raised";
    } catch (const platform::SendFailure& failure) {
      EXPECT_EQ(failure.code(), 7);
      EXPECT_EQ(failure.text(), "Couldn't connect to server (7)");
    }
    EXPECT_TRUE(fake_.dialogs.boxes.empty());
    EXPECT_EQ(fake_.files.Content("rawresponse.txt"), "<absent>");
  }
}

// ------------------------------------------------------------ debug copy

TEST_F(ExchangeTest, DebugRunAppendsEachRawAnswerToRawResponse) {
  settings_.LDEBUG = true;
  fake_.files.files["rawresponse.txt"] = "earlier run\r\n";
  Answer("<a><b/></a>");
  Answer("<c>&lt;</c>");
  Answer("");
  ASSERT_TRUE(LLAMARALWSNEG(run_, "<e/>", "op").has_value());
  ASSERT_TRUE(LLAMARALWSNEG(run_, "<e/>", "op").has_value());
  ASSERT_TRUE(LLAMARALWSNEG(run_, "<e/>", "op").has_value());
  EXPECT_EQ(fake_.files.Content("rawresponse.txt"),
            "earlier run\r\n<a><b/></a>\r\n<c>&lt;</c>\r\n\r\n");
  EXPECT_EQ(Boxes(), std::vector<std::string>{kEmptyBox});
}

// WSAA never writes the raw copy, even in debug; WSFECRED writes it only in debug.
TEST_F(ExchangeTest, RawResponseIsWrittenOnlyByDebugWsfecredExchanges) {
  struct Case {
    const char* name;
    Which which;
    bool debug;
  };
  const std::vector<Case> cases = {
      {"WSFECRED without debug", Which::kNeg, false},
      {"WSAA with debug", Which::kWsaa, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.LDEBUG = c.debug;
    Answer("<a></a>");
    ASSERT_TRUE(Call(c.which, run_).has_value());
    EXPECT_EQ(fake_.files.Content("rawresponse.txt"), "<absent>");
  }
}

// ------------------------------------------------------------ call chain

// A system whose client notes the routines under way while it posts.
// Each exchange bounds its answer before it posts: WSFECRED by the
// installation's MAX_ANSWER_MB, WSAA far below it. An answer past the bound
// leaves the exchange as a send failure described in the program's words,
// with the client's code; nothing is shown or kept of it.
TEST_F(ExchangeTest, AnAnswerPastItsBoundIsASendFailureNamingTheBound) {
  struct Case {
    const char* name;
    long max_answer_mb;
    bool wsaa;
    std::uint64_t bound;
    const char* description;
  } cases[] = {
      {"wsfecred 2", 2, false, 2ull << 20, "RESPUESTA MAYOR QUE MAX_ANSWER_MB (2 MB)"},
      {"wsfecred 1", 1, false, 1ull << 20, "RESPUESTA MAYOR QUE MAX_ANSWER_MB (1 MB)"},
      {"wsaa ignores the setting", 512, true, 1ull << 20, "RESPUESTA DE WSAA MAYOR QUE 1 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.system.answer_limits.clear();
    fake_.dialogs.boxes.clear();
    settings_.install.MAX_ANSWER_MB = c.max_answer_mb;
    settings_.LDEBUG = true;
    // One byte past the bound is refused; exactly the bound is taken.
    Answer(std::string(c.bound + 1, 'x'));
    try {
      if (c.wsaa) LLAMARALWSAA(run_, "QUJD");
      else LLAMARALWSNEG(run_, "<e/>", "op");
      ADD_FAILURE() << "no failure";
    } catch (const platform::AnswerTooLarge&) {
      ADD_FAILURE() << "the client's own failure leaked";
    } catch (const platform::SendFailure& failure) {
      // The client's AnswerTooLarge must not pass out; it becomes a SendFailure with the program's
      // description and the client's code.
      EXPECT_EQ(failure.text(), c.description);
      EXPECT_EQ(failure.code(), 23);
    }
    Answer(std::string(c.bound, 'x'));
    const std::optional<std::string> taken =
        c.wsaa ? LLAMARALWSAA(run_, "QUJD") : LLAMARALWSNEG(run_, "<e/>", "op");
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->size(), c.bound);
    // One limit per exchange, set before each post: one for the refused answer and one for the
    // taken one, both at the bound. WSAA keeps 1 MiB even with a setting of 512.
    EXPECT_EQ(fake_.system.answer_limits, (std::vector<std::uint64_t>{c.bound, c.bound}));
    EXPECT_TRUE(fake_.dialogs.boxes.empty());
  }
  // Only the answer that was taken reached the debug copy.
  EXPECT_EQ(fake_.files.Content("rawresponse.txt").size(), (2u << 20) + (1u << 20) + 4);
}

// A system whose client records CurrentCallChain during each Post or Get and answers "<ok/>".
class ChainRecordingSystem : public platform::FakeSystem {
 public:
  std::unique_ptr<platform::HttpClient> CreateHttpClient() override {
    return std::make_unique<Client>(*this);
  }
  std::vector<std::vector<std::string>> chains;

 private:
  class Client : public platform::HttpClient {
   public:
    explicit Client(ChainRecordingSystem& system) : system_(system) {}
    HttpResponse Post(const std::string&, const std::vector<HttpHeader>&,
                      const std::string&) override {
      system_.chains.push_back(CurrentCallChain());
      return HttpResponse{200, "<ok/>"};
    }
    HttpResponse Get(const std::string&) override {
      system_.chains.push_back(CurrentCallChain());
      return HttpResponse{200, "<ok/>"};
    }
    // The bound, the split and the hold are ignored, so the recorded chain is the only effect of a
    // post.
    void LimitAnswer(std::uint64_t) override {}
    void SplitAnswerTags(bool) override {}
    void HoldAnswer(std::uint64_t, std::function<void()>) override {}

   private:
    ChainRecordingSystem& system_;
  };
};

// Uses its own services instead of the fixture, so the recording system can stand in for the fake
// one.
TEST(ExchangeCallChain, EachExchangeNamesItselfWhileSending) {
  ChainRecordingSystem system;
  platform::FakeFileSystem files;
  platform::FakeDialogs dialogs;
  platform::Services services{system, files, dialogs};
  RunSettings settings;
  RunContext run{settings, services};
  ASSERT_TRUE(LLAMARALWSAA(run, "QUJD").has_value());
  ASSERT_TRUE(LLAMARALWSNEG(run, "<e/>", "op").has_value());
  // Each chain holds only the exchange's own name, set by its RoutineScope while the post is under
  // way.
  EXPECT_EQ(system.chains, (std::vector<std::vector<std::string>>{{"LLAMARALWSAA"},
                                                                  {"LLAMARALWSNEG"}}));
  // The scopes end when the exchanges return, leaving the chain empty.
  EXPECT_TRUE(CurrentCallChain().empty());
}

}  // namespace
}  // namespace vezorad
