// SPDX-License-Identifier: Apache-2.0
#include "soap/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vezorad {
namespace {

// One line per tree: E:name(data){children} for elements, T(..) text,
// C(..) comment, P:name(..) processing instruction, D:name(..) directive,
// X(..) CDATA; siblings separated by one space. Built without recursion.
std::string Describe(const TXmlNode* node) {
  // Each kind gets its own prefix, then the name, then the data in parentheses. HasData, not an
  // empty cData, decides the parentheses, so an empty comment renders as "C()" while an element
  // without text renders as "E:a". Example: element b holding text x gives "E:" + "b" + "(x)" =
  // "E:b(x)". The document node, or any other type value, falls to "?".
  std::string out;
  switch (node->nType()) {
    case kXmlElement: out = "E:"; break;
    case kXmlComment: out = "C"; break;
    case kXmlProcessingInstruction: out = "P:"; break;
    case kXmlDirective: out = "D:"; break;
    case kXmlText: out = "T"; break;
    case kXmlCData: out = "X"; break;
    default: out = "?"; break;
  }
  out += node->cName();
  if (node->HasData()) {
    out += "(";
    out += node->cData();
    out += ")";
  }
  return out;
}

// Turns the tree into the one-line form by walking NextInTree and using only depth changes. For
// "<a><b>x</b><c/></a>": a at depth 1 gives "E:a"; b at depth 2 gives "{E:b(x)"; c at depth 2
// closes no levels and gives " E:c"; the end closes one level, so the result is "E:a{E:b(x) E:c}".
std::string Render(const TXmlDocument& doc) {
  std::string out;
  int previous = 0;
  for (const TXmlNode* node = doc.oRoot()->NextInTree(); node != nullptr;
       node = node->NextInTree()) {
    const int depth = node->Depth();
    // A step deeper always goes to a first child, so depth rises by one and a single "{" suffices.
    // Top-level nodes at depth 1 get none because previous starts at 0.
    if (depth > previous) {
      if (previous > 0) out += "{";
    } else {
      // When the depth stays the same or drops, one "}" closes each level left, and a space
      // separates the node from what came before. For example, going from depth 3 to depth 1 gives
      // "}} ".
      out.append(static_cast<std::size_t>(previous - depth), '}');
      out += " ";
    }
    out += Describe(node);
    previous = depth;
  }
  // Closes every level still open down to the top. An empty tree leaves previous at 0 and renders
  // "".
  if (previous > 1) out.append(static_cast<std::size_t>(previous - 1), '}');
  return out;
}

// Structural soundness of a whole tree: links agree both ways, depths follow
// the parents, and the walk visits each node once. Returns the node count.
std::size_t CheckTree(const TXmlDocument& doc) {
  // The document node must sit alone at the top, with no parent, siblings or depth.
  const TXmlNode* root = doc.oRoot();
  EXPECT_EQ(root->nType(), kXmlDocument);
  EXPECT_EQ(root->Depth(), 0);
  EXPECT_EQ(root->oParent(), nullptr);
  EXPECT_EQ(root->oNext(), nullptr);
  EXPECT_EQ(root->oPrev(), nullptr);
  std::size_t count = 0;
  for (const TXmlNode* node = root->NextInTree(); node != nullptr; node = node->NextInTree()) {
    ++count;
    const TXmlNode* parent = node->oParent();
    // Stops at once because every later check would dereference the missing parent.
    if (parent == nullptr) {
      ADD_FAILURE() << "node without parent";
      return count;
    }
    EXPECT_EQ(node->Depth(), parent->Depth() + 1);
    EXPECT_NE(node->nType(), kXmlDocument);
    // A node without a predecessor must be its parent's first child. Otherwise its predecessor's
    // next link must lead back to it, because oPrev is computed by walking rather than stored.
    if (node->oPrev() == nullptr) {
      EXPECT_EQ(parent->oChild(), node);
    } else {
      EXPECT_EQ(node->oPrev()->oNext(), node);
    }
    if (node->oNext() != nullptr) {
      EXPECT_EQ(node->oNext()->oPrev(), node);
    }
    // A node reports a name exactly when its name is not empty, so no named node carries an empty
    // name.
    EXPECT_EQ(node->HasName(), !node->cName().empty());
    // Text nodes are never empty, because blank-only text is dropped (see blank_content, where
    // "<a>   </a>" renders as "E:a").
    if (node->nType() == kXmlText) {
      EXPECT_FALSE(node->cData().empty());
    }
  }
  // The count leaves out the document node itself, so an empty tree returns 0.
  return count;
}

// label names the instance and is what PrintTo shows. status is the expected result of Read. tree
// is the expected output of Render.
struct ReadCase {
  const char* label;
  std::string input;
  int status;
  std::string tree;
};

// Found through argument-dependent lookup, so gtest prints a failing case by its label instead of
// dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ReadRules : public ::testing::TestWithParam<ReadCase> {};

// Render checks the shape, then CheckTree checks the links of the same tree.
TEST_P(ReadRules, BuildsTheTree) {
  const ReadCase& c = GetParam();
  SCOPED_TRACE(c.input);
  TXmlDocument doc;
  EXPECT_EQ(doc.Read(c.input), c.status);
  EXPECT_EQ(Render(doc), c.tree);
  CheckTree(doc);
}

// The expected trees show the folding rule: an element whose only text child is complete takes
// that text as its data, with the ends trimmed and inner breaks kept, even beside element, comment
// or CDATA children. Two texts stay as separate T nodes, and so does text under an element still
// open at the end of the input. The lambda names each instance by its label, which uses only
// letters and underscores as gtest needs.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReadRules,
    ::testing::Values(
        ReadCase{"declaration_and_elements",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>x</b><c/></a>", 1,
                 "P:xml(version=\"1.0\" encoding=\"UTF-8\") E:a{E:b(x) E:c}"},
        ReadCase{"declaration_inside_element", "<r><?xml version=\"1.0\"?>\r\n<t>1</t></r>", 1,
                 "E:r{P:xml(version=\"1.0\") E:t(1)}"},
        ReadCase{"blank_content", "<a>   </a>", 1, "E:a"},
        ReadCase{"empty_content", "<a></a>", 1, "E:a"},
        ReadCase{"text_trimmed", "<a> x </a>", 1, "E:a(x)"},
        ReadCase{"inner_blanks_and_breaks_kept", "<a>\r\n  x\r\n y \t\r\n</a>", 1,
                 "E:a(x\r\n y)"},
        ReadCase{"mixed_content_not_folded", "<a>x<b/>y</a>", 1, "E:a{T(x) E:b T(y)}"},
        ReadCase{"comment_does_not_count", "<a>x<!--c--></a>", 1, "E:a(x){C(c)}"},
        ReadCase{"entities", "<a>&lt;b&gt; &amp; &#233; &foo;</a>", 1,
                 "E:a(<b> & \xE9 &foo;)"},
        ReadCase{"quote_entities", "<a>&quot;&apos;</a>", 1, "E:a(\"')"},
        ReadCase{"one_level_of_entities", "<a>&amp;lt;</a>", 1, "E:a(&lt;)"},
        ReadCase{"reference_with_any_name", "<a>x & y; z</a>", 1, "E:a(x & y; z)"},
        // Numeric references resolve to the 1252 byte of their character,
        // '?' for one 1252 lacks; one that names no character stays as
        // written, as an unknown named one does.
        ReadCase{"numeric_hex", "<a>MU&#xD1;OZ &#XF1;</a>", 1, "E:a(MU\xD1OZ \xF1)"},
        ReadCase{"numeric_decimal", "<a>&#209;&#65;&#0000065;&#x0041;</a>", 1, "E:a(\xD1" "AAA)"},
        ReadCase{"numeric_line_break", "<a>A&#13;&#10;B&#9;C</a>", 1, "E:a(A\r\nB\tC)"},
        ReadCase{"numeric_trailing_break_trimmed", "<a>A&#13;&#x0A;</a>", 1, "E:a(A)"},
        ReadCase{"numeric_outside_1252", "<a>&#x4E2D;&#133;&#x1F600;&#x20AC;</a>", 1,
                 "E:a(???\x80)"},
        ReadCase{"numeric_not_a_character",
                 "<a>&#0;&#x0;&#;&#x;&#12a;&#xG1;&#-1;&#x110000;&#1114112;&#xD800;"
                 "&#99999999999999999999;&# 65;</a>",
                 1,
                 "E:a(&#0;&#x0;&#;&#x;&#12a;&#xG1;&#-1;&#x110000;&#1114112;&#xD800;"
                 "&#99999999999999999999;&# 65;)"},
        ReadCase{"numeric_blanks_only", "<a>&#32;&#13;&#x0A;</a><b>&#9;<c/> &#32;</b>", 1,
                 "E:a E:b{E:c}"},
        ReadCase{"numeric_leading_blank_kept", "<a>&#32;x</a>", 1, "E:a( x)"},
        ReadCase{"numeric_top_level_text", "x&#x41;y<a/>", 1, "T(xAy) E:a"},
        ReadCase{"numeric_one_level", "<a>&amp;#65;&#38;#65;</a>", 1, "E:a(&#65;&#65;)"},
        ReadCase{"prefixed_names", "<x:a xmlns:x=\"u\"><x:b>1</x:b></x:a>", 1,
                 "E:x:a{E:x:b(1)}"},
        ReadCase{"name_characters", "<a-b_c:d9>t</a-b_c:d9>", 1, "E:a-b_c:d9(t)"},
        ReadCase{"open_at_end", "<a><b>1", 1, "E:a{E:b{T(1)}}"},
        ReadCase{"open_at_end_after_blanks", "<a>\r\n", 1, "E:a"},
        ReadCase{"empty_text", "", 1, ""},
        ReadCase{"only_blanks", " \t\r\n", 1, ""},
        ReadCase{"text_outside_elements", "hello<a/>", 1, "T(hello) E:a"},
        ReadCase{"text_after_elements", "<a/>tail ", 1, "E:a T(tail)"},
        ReadCase{"nested_fold", "<a><b>1</b>2</a>", 1, "E:a(2){E:b(1)}"},
        ReadCase{"two_texts", "<a>x<!--c-->y</a>", 1, "E:a{T(x) C(c) T(y)}"},
        ReadCase{"cdata_kept_unchanged", "<a><![CDATA[<b> &amp; ]]></a>", 1,
                 "E:a{X(<b> &amp; )}"},
        ReadCase{"cdata_does_not_count", "<a>x<![CDATA[y]]></a>", 1, "E:a(x){X(y)}"},
        ReadCase{"comment_with_hyphens", "<!--a--b- -->", 1, "C(a--b- )"},
        ReadCase{"empty_comment", "<!---->", 1, "C()"},
        ReadCase{"directive", "<!DOCTYPE \r\n html x>", 1, "D:DOCTYPE(html x)"},
        ReadCase{"directive_stops_at_first_gt", "<!DOCTYPE a [<!ENTITY b>]>", 1,
                 "D:DOCTYPE(a [<!ENTITY b) T(]>)"},
        ReadCase{"pi_keeps_question_marks", "<?pi   a ?b? ?>", 1, "P:pi(a ?b? )"},
        ReadCase{"pi_drops_only_spaces", "<?pi \tx?>", 1, "P:pi(\tx)"},
        ReadCase{"pi_spans_lines", "<?pi a\r\nb?>", 1, "P:pi(a\r\nb)"},
        ReadCase{"pi_name_ends_at_gt", "<?pi>x?>", 1, "P:pi(>x)"},
        ReadCase{"attributes", "<a x = \"1\"\ty='2'z:w-_9=\"a\r\nb\"/>", 1, "E:a"},
        ReadCase{"self_closing_with_blank", "<a />", 1, "E:a"},
        ReadCase{"end_inside_comment", "<a><!--abc", 1, "E:a{C(abc)}"},
        ReadCase{"end_inside_pi", "<?xml version", 1, "P:xml(version)"},
        ReadCase{"end_inside_pi_name", "<?xm", 1, "P:xm()"},
        ReadCase{"end_after_pi_question_mark", "<?a x?", 1, "P:a(x?)"},
        ReadCase{"end_inside_cdata", "<![CDATA[ab", 1, "X(ab)"},
        ReadCase{"end_inside_directive", "<!DOCTYPE x", 1, "D:DOCTYPE(x)"},
        ReadCase{"nul_byte_in_text", std::string("<a>x\0y</a>", 10), 1,
                 std::string("E:a(x\0y)", 8)},
        ReadCase{"many_top_level", "<a/><b/>t<!--c--><?p q?>", 1, "E:a E:b T(t) C(c) P:p(q)"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// Errors: reading stops, Read returns 5 and only the top-level nodes
// completed before the error remain.
INSTANTIATE_TEST_SUITE_P(
    ReaderErrors, ReadRules,
    ::testing::Values(
        ReadCase{"bare_ampersand", "<a>AT&T</a>", 5, ""},
        ReadCase{"end_tag_other_name", "<a></b>", 5, ""},
        ReadCase{"blank_in_end_tag", "<a></a >", 5, ""},
        ReadCase{"end_tag_other_case", "<a>x</A>", 5, ""},
        ReadCase{"end_tag_longer", "<a></ab>", 5, ""},
        ReadCase{"end_tag_shorter", "<ab></a>", 5, ""},
        ReadCase{"end_tag_outside_elements", "<a/></a>", 5, "E:a"},
        ReadCase{"end_inside_end_tag", "<a></a", 5, ""},
        ReadCase{"end_after_end_tag_opening", "<a></", 5, ""},
        ReadCase{"declaration_survives", "<?xml version=\"1.0\"?><a>AT&T</a>", 5,
                 "P:xml(version=\"1.0\")"},
        ReadCase{"completed_siblings_survive", "<x/><y>1</y><a><b>x</b><c></a>", 5, "E:x E:y(1)"},
        ReadCase{"empty_reference", "<a/><b>&;</b>", 5, "E:a"},
        ReadCase{"reference_cut_by_lt", "<a>&amp</a>", 5, ""},
        ReadCase{"reference_cut_by_ampersand", "<a>&amp &lt;</a>", 5, ""},
        ReadCase{"reference_cut_by_end", "<a/>x &amp", 5, "E:a"},
        ReadCase{"top_level_text_error", "x&;<a/>", 5, ""},
        ReadCase{"digit_after_lt", "<1a/>", 5, ""},
        ReadCase{"blank_after_lt", "< a/>", 5, ""},
        ReadCase{"lt_at_end", "<a/><", 5, "E:a"},
        ReadCase{"bad_name_character", "<a$>", 5, ""},
        ReadCase{"dot_in_name", "<a.b/>", 5, ""},
        ReadCase{"end_inside_name", "<abc", 5, ""},
        ReadCase{"end_inside_start_tag", "<a x", 5, ""},
        ReadCase{"end_inside_value", "<a x=\"1", 5, ""},
        ReadCase{"end_after_attribute", "<a x=\"1\"", 5, ""},
        ReadCase{"unquoted_value", "<a x=1>", 5, ""},
        ReadCase{"missing_equals", "<a x\"1\">", 5, ""},
        ReadCase{"mixed_quotes", "<a x=\"1'/>", 5, ""},
        ReadCase{"attribute_name_not_letter", "<a _x=\"1\"/>", 5, ""},
        ReadCase{"slash_not_before_gt", "<a/ >", 5, ""},
        ReadCase{"end_after_slash", "<a/", 5, ""},
        ReadCase{"bang_then_digit", "<!1>", 5, ""},
        ReadCase{"bang_at_end", "<!", 5, ""},
        ReadCase{"single_hyphen", "<!-x-->", 5, ""},
        ReadCase{"single_hyphen_at_end", "<!-", 5, ""},
        ReadCase{"not_cdata", "<![CDATX[a]]>", 5, ""},
        ReadCase{"cdata_marker_cut", "<![CDA", 5, ""},
        ReadCase{"pi_without_target", "<? x?>", 5, ""},
        ReadCase{"pi_question_in_name", "<?xml?>", 5, ""},
        ReadCase{"pi_at_end", "<?", 5, ""},
        ReadCase{"directive_bad_keyword", "<!DOC$TYPE>", 5, ""},
        ReadCase{"open_elements_dropped", "<x/><a><b><c>1</c></b><d></e>", 5, "E:x"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// Attribute values resolve references as texts do, but a reference that the closing quote cuts
// ("&amp") or an empty one ("&;") is kept as written. In element text, "AT&T" before '<' and "&;"
// are errors that return 5.
TEST(Reader, AttributeValuesResolveNumericReferencesLikeTexts) {
  TXmlDocument doc;
  ASSERT_EQ(doc.Read("<a v=\"&#xD1;&#0;&#65;x&;y& z;&#x4E2D;&amp\"/>"), 1);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"v", "\xD1&#0;Ax&;y& z;?&amp"}};
  // The root's first child is element a; its attributes come back as one name/value pair each, in
  // the order written.
  EXPECT_EQ(doc.oRoot()->oChild()->aAttributes(), expected);
}

TEST(Reader, KeepsAttributesOfElementsOnly) {
  TXmlDocument doc;
  // Blanks around '=', a tab, or no blank at all between attributes ("'2'z:w") are all accepted. A
  // CR LF inside a quoted value is kept, and an unknown named reference ("&x;") stays as written.
  ASSERT_EQ(doc.Read("<a x = \"1\"\ty='2'z:w-_9=\"a\r\n&amp;&lt;&gt;&quot;&apos;&x;\"><b/>t</a>"), 1);
  const TXmlNode* a = doc.oRoot()->oChild();
  ASSERT_NE(a, nullptr);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"x", "1"}, {"y", "2"}, {"z:w-_9", "a\r\n&<>\"'&x;"}};
  EXPECT_EQ(a->aAttributes(), expected);
  // Neither an element without attributes nor the document node has any entries.
  EXPECT_TRUE(a->oChild()->aAttributes().empty());
  EXPECT_TRUE(doc.oRoot()->aAttributes().empty());
  // The text "t" becomes a's data although a also has the element child b.
  EXPECT_EQ(a->cData(), "t");
}

TEST(Reader, NodeKindsNamesAndLinks) {
  TXmlDocument doc;
  ASSERT_EQ(doc.Read("<?p q?><r><!--c--><![CDATA[d]]><!DOCTYPE e><s/>t<u/></r>"), 1);
  const TXmlNode* root = doc.oRoot();
  // The raw numbers match the enum: 6 is the document, 2 a processing instruction, 0 an element.
  EXPECT_EQ(root->nType(), 6);
  EXPECT_FALSE(root->HasName());
  EXPECT_FALSE(root->HasData());
  const TXmlNode* pi = root->oChild();
  const TXmlNode* r = pi->oNext();
  EXPECT_EQ(pi->nType(), 2);
  EXPECT_EQ(r->nType(), 0);
  // r is the last top-level node, and pi has no predecessor because it is the root's first child.
  EXPECT_EQ(r->oNext(), nullptr);
  EXPECT_EQ(r->oPrev(), pi);
  EXPECT_EQ(pi->oPrev(), nullptr);
  std::vector<int> kinds;
  std::vector<int> depths;
  for (const TXmlNode* n = r->oChild(); n != nullptr; n = n->oNext()) {
    kinds.push_back(n->nType());
    depths.push_back(n->Depth());
    EXPECT_EQ(n->oParent(), r);
  }
  // The one text child was folded; the other kinds stay where they are.
  EXPECT_EQ(kinds, (std::vector<int>{1, 5, 3, 0, 0}));
  // Every child of the top-level element r has depth 2, since the document node is depth 0.
  EXPECT_EQ(depths, (std::vector<int>{2, 2, 2, 2, 2}));
  EXPECT_EQ(r->cData(), "t");
}

// Which elements were ended by their end tag or by "/>", and which were
// still open when the input ended; no other kind of node counts as ended.
TEST(Reader, TellsEndedElementsFromOpenOnes) {
  // In ended, "#" stands for a node without a name, so text, comment and CDATA nodes show as
  // "#:0".
  const struct {
    const char* label;
    const char* text;
    const char* ended;  // "name:0|1" for every node in document order
  } cases[] = {
      {"all ended", "<a><b/><c>1</c></a>", "a:1 b:1 c:1"},
      {"input ends inside text (an open element is not folded)", "<a><b>1</b><c>2",
       "a:0 b:1 c:0 #:0"},
      {"input ends between elements", "<a><b/>", "a:0 b:1"},
      {"other kinds", "<?x y?><a><!--c--><![CDATA[d]]>t<b/>u</a>", "x:0 a:1 #:0 #:0 #:0 b:1 #:0"},
      {"a processing instruction the input cuts", "<a/><?x y", "a:1 x:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TXmlDocument doc;
    // The result of Read is ignored on purpose: whether a node is ended is checked even when the
    // input stops early.
    doc.Read(c.text);
    std::string seen;
    for (const TXmlNode* n = doc.oRoot()->NextInTree(); n != nullptr; n = n->NextInTree()) {
      if (!seen.empty()) seen += ' ';
      seen += n->HasName() ? std::string(n->cName()) : std::string("#");
      seen += n->Ended() ? ":1" : ":0";
    }
    EXPECT_EQ(seen, c.ended);
  }
  // A document that has never read anything has a root that is not an element, so it never counts
  // as ended.
  EXPECT_FALSE(TXmlDocument().oRoot()->Ended());
}

TEST(Reader, SecondReadAppendsTopLevelNodes) {
  TXmlDocument doc;
  std::string first = "<a>1</a>";
  ASSERT_EQ(doc.Read(first), 1);
  // Overwriting the caller's string after Read must leave the first tree unchanged, because Read
  // kept its own copy.
  first.assign("XXXXXXXX");  // the tree must not depend on the caller's text
  // A second Read adds its nodes as further top-level siblings instead of replacing the first
  // tree.
  ASSERT_EQ(doc.Read("<b>2</b>"), 1);
  EXPECT_EQ(Render(doc), "E:a(1) E:b(2)");
}

// ---------------------------------------------------------------- scans

std::vector<std::string> ScanAll(TXmlDocument& doc, const std::string* name) {
  // A null name selects the unnamed scan. An empty name is a real request and, in the scan cases
  // below, matches nothing, because no named node has an empty name that could be a leading part
  // of "".
  std::vector<std::string> seen;
  for (const TXmlNode* n = name ? doc.FindFirst(*name) : doc.FindFirst(); n != nullptr;
       n = doc.FindNext()) {
    seen.push_back(Describe(n));
  }
  return seen;
}

// An unnamed scan starts at the first node after the document node, here the xml declaration.
TEST(Scan, VisitsEveryNodeInDocumentOrder) {
  TXmlDocument doc;
  doc.Read("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>x</b><c/></a>");
  const TXmlNode* n = doc.FindFirst();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->nType(), kXmlProcessingInstruction);
  EXPECT_EQ(n->cName(), "xml");
  EXPECT_EQ(n->cData(), "version=\"1.0\" encoding=\"UTF-8\"");
  n = doc.FindNext();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->cName(), "a");
  EXPECT_FALSE(n->HasData());
  n = doc.FindNext();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->cName(), "b");
  EXPECT_EQ(n->cData(), "x");
  n = doc.FindNext();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->cName(), "c");
  EXPECT_FALSE(n->HasData());
  // Past the last node, FindNext keeps returning nullptr on every further call.
  EXPECT_EQ(doc.FindNext(), nullptr);
  EXPECT_EQ(doc.FindNext(), nullptr);
}

// An unnamed scan returns every kind, and the two texts under a stay separate T nodes instead of
// being folded.
TEST(Scan, UnnamedScanYieldsEveryKind) {
  TXmlDocument doc;
  doc.Read("t<!--c--><a>x<b/>y<![CDATA[z]]></a>");
  EXPECT_EQ(ScanAll(doc, nullptr),
            (std::vector<std::string>{"T(t)", "C(c)", "E:a", "T(x)", "E:b", "T(y)", "X(z)"}));
}

// found lists, in document order, the nodes rendered by Describe that the scan for name returns.
struct ScanCase {
  const char* input;
  std::string name;
  std::vector<std::string> found;
};

// The node's name must be the requested name or its leading part, not the other way round.
// "estado" (6 bytes) equals the first 6 bytes of "estadoCtaCte" and matches. "estadoCtaCteX" is
// longer and does not match, and neither does "EstadoCtaCte" (other case) or "ns:estadoCtaCte" (a
// prefix).
TEST(Scan, NameMatchesWholeOrLeadingPart) {
  const std::vector<ScanCase> cases = {
      {"<x:a xmlns:x=\"u\"><x:b>1</x:b></x:a>", "x:b", {"E:x:b(1)"}},
      {"<x:a xmlns:x=\"u\"><x:b>1</x:b></x:a>", "b", {}},
      // A leading part matches; a longer name, other case or a prefix does not.
      {"<r><estado>1</estado><estadoCtaCteX>2</estadoCtaCteX><EstadoCtaCte>3</EstadoCtaCte>"
       "<ns:estadoCtaCte>4</ns:estadoCtaCte><estadoCtaCte>5</estadoCtaCte></r>",
       "estadoCtaCte",
       {"E:estado(1)", "E:estadoCtaCte(5)"}},
      {"<r><comprobante>1</comprobante><ns2:comprobante>2</ns2:comprobante></r>",
       "comprobante",
       {"E:comprobante(1)"}},
      // Nodes without a name never match; processing instructions and
      // directives do.
      {"<?xm a?>x<!--x--><![CDATA[x]]><!xm b>", "xml", {"P:xm(a)", "D:xm(b)"}},
      // Descendants of a match are searched before its following siblings.
      {"<r><a><a>1</a></a><a>2</a></r>", "a", {"E:a", "E:a(1)", "E:a(2)"}},
      {"<r><a/></r>", "", {}},
      {"", "a", {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " / " + c.name);
    TXmlDocument doc;
    doc.Read(c.input);
    EXPECT_EQ(ScanAll(doc, &c.name), c.found);
  }
}

TEST(Scan, NewFindFirstRestartsAndIteratorsRunApart) {
  TXmlDocument doc;
  doc.Read("<r><a>1</a><b><c>2</c></b><a>3</a></r>");
  // Calling FindNext before any FindFirst returns nullptr instead of starting a scan.
  EXPECT_EQ(doc.FindNext(), nullptr);  // no scan started yet
  const TXmlNode* a = doc.FindFirst("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->cData(), "1");
  // The iterator holds its own position, so it and the document's scan advance without disturbing
  // each other.
  TXmlIterator it(doc.oRoot()->oChild());
  EXPECT_EQ(Describe(it.Next()), "E:a(1)");
  EXPECT_EQ(Describe(doc.FindNext()), "E:a(3)");
  EXPECT_EQ(Describe(it.Next()), "E:b");
  EXPECT_EQ(doc.FindNext(), nullptr);
  EXPECT_EQ(Describe(it.Next()), "E:c(2)");
  // A new FindFirst drops the scan for "a" and starts one for "c"; the iterator goes on
  // unaffected.
  EXPECT_EQ(Describe(doc.FindFirst("c")), "E:c(2)");
  EXPECT_EQ(Describe(it.Next()), "E:a(3)");
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(doc.FindNext(), nullptr);
  // An unnamed restart yields r first, the document's first node.
  EXPECT_EQ(Describe(doc.FindFirst()), "E:r");
}

TEST(Scan, EmptyDocumentYieldsNothing) {
  TXmlDocument doc;
  EXPECT_EQ(doc.Read(""), 1);
  // Reading an empty text succeeds and leaves the root without children, so every scan yields
  // nothing at once.
  EXPECT_EQ(doc.oRoot()->oChild(), nullptr);
  EXPECT_EQ(doc.FindFirst(), nullptr);
  EXPECT_EQ(doc.FindNext(), nullptr);
  EXPECT_EQ(doc.FindFirst("a"), nullptr);
}

TEST(Iterator, WalksDescendantsOnly) {
  TXmlDocument doc;
  doc.Read("<a><b><c/><d>2</d></b><e/></a>");
  const TXmlNode* b = doc.FindFirst("b");
  ASSERT_NE(b, nullptr);
  TXmlIterator it(b);
  EXPECT_EQ(Describe(it.Next()), "E:c");
  EXPECT_EQ(Describe(it.Next()), "E:d(2)");
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.Next(), nullptr);

  // The walk over the document's last node ends at once, without running off past the end.
  TXmlIterator leaf(doc.FindFirst("e"));  // the last node of the document
  EXPECT_EQ(leaf.Next(), nullptr);
  // The walk over the leaf c does not move on to its sibling d, because the walk stays inside c's
  // subtree.
  TXmlIterator c(doc.FindFirst("c"));  // a leaf with a following sibling
  EXPECT_EQ(c.Next(), nullptr);

  // A walk from the document node yields every node below it but not the root itself.
  TXmlIterator all(doc.oRoot());
  std::vector<std::string> seen;
  while (const TXmlNode* n = all.Next()) seen.push_back(Describe(n));
  EXPECT_EQ(seen, (std::vector<std::string>{"E:a", "E:b", "E:c", "E:d(2)", "E:e"}));
}

// ---------------------------------------------------------------- depth

// A walk told to skip the children of the node it returned last goes on
// with what follows that node, however deep it stood.
TEST(Iterator, SkipsTheChildrenOfTheLastNode) {
  TXmlDocument doc;
  ASSERT_EQ(doc.Read("<r><a><b><c/></b><d/></a><e><f/></e></r>"), 1);
  const TXmlNode* r = doc.oRoot()->oChild();
  // In skip, the empty name matches no element, so the "no skip" case never calls SkipChildren.
  const struct {
    const char* label;
    const char* skip;  // the name after which SkipChildren is called
    const char* seen;
  } cases[] = {
      {"no skip", "", "a b c d e f"},
      {"an element with a following sibling", "b", "a b d e f"},
      {"the last element of its parent", "e", "a b c d e"},
      {"an element without children", "c", "a b c d e f"},
      {"an element whose parent has no other child", "a", "a e f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TXmlIterator it(r);
    std::string seen;
    for (const TXmlNode* n = it.Next(); n != nullptr; n = it.Next()) {
      if (!seen.empty()) seen += ' ';
      seen += std::string(n->cName());
      // The call comes right after Next returned n, so it drops n's descendants. For skip "a", b,
      // c and d are passed over and the walk goes on with e and f. For skip "e", f is dropped and
      // nothing in r follows.
      if (n->cName() == c.skip) it.SkipChildren();
    }
    EXPECT_EQ(seen, c.seen);
  }
  // SkipChildren before the first Next applies to r itself, so the walk yields nothing, now and on
  // later calls.
  TXmlIterator at_start(r);
  at_start.SkipChildren();
  EXPECT_EQ(at_start.Next(), nullptr);
  EXPECT_EQ(at_start.Next(), nullptr);
}

TEST(Reader, HandlesVeryDeepNestingWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string text;
  // Builds 100000 nested start tags around the text "x", then the same number of end tags.
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  text += "x";
  for (int i = 0; i < kDepth; ++i) text += "</a>";

  TXmlDocument doc;
  ASSERT_EQ(doc.Read(text), 1);
  int count = 0;
  const TXmlNode* last = nullptr;
  // The named scan counts every a element. The last one it returns is the innermost, at depth
  // kDepth because the document node is depth 0.
  for (const TXmlNode* n = doc.FindFirst("a"); n != nullptr; n = doc.FindNext()) {
    ++count;
    last = n;
  }
  EXPECT_EQ(count, kDepth);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Depth(), kDepth);
  // The innermost element took "x" as its data, so it has no text child.
  EXPECT_EQ(last->cData(), "x");
  EXPECT_EQ(last->oChild(), nullptr);
  // The walk below the outermost a counts the kDepth - 1 inner elements and no text node.
  TXmlIterator it(doc.oRoot()->oChild());
  int below = 0;
  while (it.Next() != nullptr) ++below;
  EXPECT_EQ(below, kDepth - 1);

  // Still open at the end, and failing at the bottom.
  TXmlDocument open;
  // The length 3 * kDepth + 1 covers every "<a>" (3 bytes each) plus "x" and no end tag. The tree
  // then holds kDepth open elements plus an unfolded text node, which gives kDepth + 1 nodes.
  EXPECT_EQ(open.Read(text.substr(0, 3 * kDepth + 1)), 1);
  EXPECT_EQ(CheckTree(open), static_cast<std::size_t>(kDepth) + 1);
  TXmlDocument broken;
  // "</b>" does not match the innermost a, so reading fails, and since no top-level element was
  // completed, the root keeps no child.
  EXPECT_EQ(broken.Read(text.substr(0, 3 * kDepth + 1) + "</b>"), 5);
  EXPECT_EQ(broken.oRoot()->oChild(), nullptr);
}

// ---------------------------------------------------------------- samples

std::vector<std::filesystem::path> SampleFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(VEZORAD_SAMPLES_DIR)) {
    // The path comes from VEZORAD_SAMPLES_DIR. The list is sorted because
    // recursive_directory_iterator gives no fixed order.
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Slurp(const std::filesystem::path& path) {
  // Binary mode keeps CR bytes as they are on every platform.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(Samples, EveryAnswerReadsWhole) {
  const auto files = SampleFiles();
  // Requiring at least 20 files keeps an empty or misplaced sample directory from passing with no
  // checks.
  ASSERT_GE(files.size(), 20u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    TXmlDocument doc;
    EXPECT_EQ(doc.Read(Slurp(path)), 1);
    EXPECT_GE(CheckTree(doc), 5u);
    // The first top-level node is the xml declaration and the second is the envelope. Prefixes are
    // not resolved, so the prefix is part of the compared name.
    EXPECT_EQ(doc.oRoot()->oChild()->cName(), "xml");
    const std::string_view envelope = doc.oRoot()->oChild()->oNext()->cName();
    EXPECT_TRUE(envelope == "S:Envelope" || envelope == "soapenv:Envelope") << envelope;
  }
}

// Every prefix of every sample is read without a fault: a clean status, a
// sound tree and no byte read beyond the prefix (the copy handed over has
// exactly the prefix's length, so a sanitizer build catches any overrun).
TEST(Samples, EveryTruncationIsSafe) {
  for (const auto& path : SampleFiles()) {
    const std::string text = Slurp(path);
    // The cuts run from 0 to the full size inclusive, so both the empty text and the whole sample
    // are read.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      // A zero cut still gets a one-byte block, while the view handed to Read stays empty.
      auto exact = std::make_unique<char[]>(cut == 0 ? 1 : cut);
      std::memcpy(exact.get(), text.data(), cut);
      TXmlDocument doc;
      const int status = doc.Read(std::string_view(exact.get(), cut));
      if (status != 1 && status != 5) {
        ADD_FAILURE() << path << " cut at " << cut << " status " << status;
        return;
      }
      const std::size_t nodes = CheckTree(doc);
      // HasFailure covers the whole test so far, so the loop stops at the first failing cut
      // instead of repeating the failure for later cuts.
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << path << " cut at " << cut;
        return;
      }
      // After an error, at most one node may remain. That leaves room for the xml declaration,
      // which comes before the envelope in every sample.
      if (status == 5 && nodes > 1) {
        ADD_FAILURE() << path << " cut at " << cut << ": an error left " << nodes << " nodes";
        return;
      }
    }
  }
}

// Random markup-heavy inputs: whatever they hold, the reader ends with a
// status of 1 or 5 and a sound tree.
TEST(Samples, RandomMarkupIsSafe) {
  // The alphabet holds markup bytes plus the letters of CDATA, amp and lt, so fragments such as
  // "<![CDATA[" and "&amp;" can appear by chance.
  const std::string alphabet = "<>/?!-[]CDAT&;amplt=\"' \r\nxab:";
  // A fixed seed makes every run read the same 20000 inputs, so a failure can be reproduced.
  std::mt19937 random(20240521);
  for (int round = 0; round < 20000; ++round) {
    // Inputs are 0 to 39 bytes long, which includes the empty text.
    const std::size_t size = random() % 40;
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    TXmlDocument doc;
    const int status = doc.Read(text);
    ASSERT_TRUE(status == 1 || status == 5) << text;
    CheckTree(doc);
    // ASSERT stops at the first failing input and prints it, instead of letting the failure repeat
    // through the remaining rounds.
    ASSERT_FALSE(::testing::Test::HasFailure()) << text;
  }
}

}  // namespace
}  // namespace vezorad
