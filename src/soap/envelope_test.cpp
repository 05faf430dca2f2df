// SPDX-License-Identifier: Apache-2.0
#include "soap/envelope.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "soap/exchange.h"
#include "soap/xml_reader.h"

namespace vezorad {
namespace {

// Reads the sample whole and in binary, so CR LF line breaks stay as stored. A missing file
// records a test failure but still returns, so the caller then checks an empty text.
std::string Sample(const std::string& name) {
  std::ifstream in(std::string(VEZORAD_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << "missing sample " << name;
  return text.str();
}

// Each call reads into a fresh document, so no case sees state left by the one before.
bool Closes(const std::string& text) {
  TXmlDocument document;
  document.Read(text);
  return ClosesEnvelope(document);
}

TEST(ClosesEnvelopeTest, WholeAnswers) {
  const char* const samples[] = {
      "consultarComprobantes.ok.xml", "consultarCtaCte.ok.xml", "consultarCtasCtes.ok.xml",
      "fault.xml", "informarFacturaAgtDptoCltv.errores.xml", "v2/consultarComprobantes.ok.xml",
  };
  for (const char* name : samples) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Closes(Sample(name)));
    EXPECT_TRUE(Closes(SplitTags(Sample(name))));  // as the exchange hands it on
  }
  // Whatever follows the end tag (blanks, a comment) must not undo a closed Envelope. A
  // declaration before the Envelope must not hide it either.
  const struct {
    const char* label;
    const char* text;
  } cases[] = {
      {"no prefix", "<Envelope><Body/></Envelope>"},
      {"self-closing", "<soap:Envelope/>"},
      {"declaration, then blanks after the end", "<?xml version='1.0'?>\r\n<S:Envelope>x</S:Envelope>\r\n \t"},
      {"a comment after the end", "<S:Envelope></S:Envelope><!-- proxy -->"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(Closes(c.text));
  }
}

// Each case fails for one reason: there is no envelope, it is not top-level, the name is wrong,
// the text is cut short, or the reader stopped at the bare '&' before reaching the end tag.
TEST(ClosesEnvelopeTest, AnswersThatAreNotWhole) {
  const struct {
    const char* label;
    const char* text;
  } cases[] = {
      {"empty", ""},
      {"blanks only", " \r\n"},
      {"plain text of a gateway", "BL1234567890123 2026-10-02 15:08:21 500"},
      {"an HTML page", "<html><body>503</body></html>"},
      {"XML without an envelope", "<r><obligado>S</obligado></r>"},
      {"envelope not at the top", "<a><S:Envelope></S:Envelope></a>"},
      {"a longer name", "<S:EnvelopeX></S:EnvelopeX>"},
      {"a name ending in Envelope", "<SEnvelope></SEnvelope>"},
      {"cut inside a text", "<S:Envelope><S:Body><a>12"},
      {"cut between elements", "<S:Envelope><S:Body><a>1</a>"},
      {"body closed, envelope not", "<S:Envelope><S:Body></S:Body>"},
      {"cut inside the end tag", "<S:Envelope><S:Body></S:Body></S:Envel"},
      {"cut before the last '>'", "<S:Envelope><S:Body></S:Body></S:Envelope"},
      {"cut inside a start tag", "<S:Envelope><S:Body><a x='1"},
      {"reading stopped at an error", "<S:Envelope><S:Body>AT&T</S:Body></S:Envelope>"},
      {"end tag of another element", "<S:Envelope><S:Body></S:Envelope>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(Closes(c.text));
  }
}

// However a download is cut short, what arrived is not a whole answer.
TEST(ClosesEnvelopeTest, EveryShorterPartOfAnAnswerIsIncomplete) {
  // Both samples are split as the exchange hands them on, so the cuts fall where a streamed, split
  // answer could end.
  for (const char* name : {"consultarCtaCte.ok.xml", "consultarTiposRetenciones.ok.xml"}) {
    const std::string whole = SplitTags(Sample(name));
    // `end` is the count of bytes up to and including the last "</S:Envelope>". Anything after it,
    // such as a final line break, is not needed for a close.
    const std::size_t end = whole.rfind("</S:Envelope>") + std::string("</S:Envelope>").size();
    // Every prefix from 0 bytes up to one byte short of `end` must fail, including the one that
    // stops just before the final '>'.
    for (std::size_t size = 0; size < end; ++size) {
      // ASSERT stops at the first cut that passes, instead of reporting every following size as
      // well.
      ASSERT_FALSE(Closes(whole.substr(0, size))) << name << " cut to " << size << " bytes";
    }
    EXPECT_TRUE(Closes(whole.substr(0, end))) << name;
  }
}

}  // namespace
}  // namespace vezorad
