// SPDX-License-Identifier: Apache-2.0
// The XML reader on any bytes: both read modes must give the same result and
// the same tree, and every walk over that tree (the document order of
// NextInTree, the scans of FindFirst/FindNext with and without a name, the
// subtree walk of TXmlIterator with and without SkipChildren, the links
// between neighbours and the depth) must agree with the others. None of the
// walks here recurses either, so that a deep input tests the reader alone.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "soap/xml_reader.h"

namespace vezorad::fuzz {
namespace {

// Every node of the tree in document order, from the document node's first
// child on.
std::vector<const TXmlNode*> DocumentOrder(const TXmlDocument& document) {
  std::vector<const TXmlNode*> nodes;
  for (const TXmlNode* node = document.oRoot()->NextInTree(); node != nullptr;
       node = node->NextInTree()) {
    nodes.push_back(node);
  }
  return nodes;
}

// Two trees are the same: node by node in document order, the same kind,
// the same first-child and next-sibling links (which in document order fix
// the shape), name, data, end mark and attributes.
bool SameTree(const std::vector<const TXmlNode*>& a, const std::vector<const TXmlNode*>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TXmlNode* x = a[i];
    const TXmlNode* y = b[i];
    if (x->nType() != y->nType() || (x->oChild() == nullptr) != (y->oChild() == nullptr) ||
        (x->oNext() == nullptr) != (y->oNext() == nullptr) || x->Ended() != y->Ended() ||
        x->HasName() != y->HasName() || x->HasData() != y->HasData() ||
        x->cName() != y->cName() || x->cData() != y->cData() ||
        x->aAttributes() != y->aAttributes()) {
      return false;
    }
  }
  return true;
}

// The links of every node agree with one another and with the walk. Depth()
// and oPrev() walk (up to the top, along the siblings), so they are checked
// on a bounded number of nodes: the reader's result, not the check, decides
// the speed of a run.
void CheckLinks(const TXmlDocument& document, const std::vector<const TXmlNode*>& nodes) {
  const TXmlNode* root = document.oRoot();
  FUZZ_CHECK(root->nType() == kXmlDocument);
  FUZZ_CHECK(root->oParent() == nullptr && root->Depth() == 0);
  const std::size_t stride = nodes.size() / 64 + 1;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const TXmlNode* node = nodes[i];
    const TXmlNode* parent = node->oParent();
    FUZZ_CHECK(parent != nullptr);
    FUZZ_CHECK(node->nType() >= kXmlElement && node->nType() <= kXmlCData);
    FUZZ_CHECK(node->HasName() || node->cName().empty());
    FUZZ_CHECK(node->HasData() || node->cData().empty());
    if (node->nType() == kXmlElement) FUZZ_CHECK(node->HasName() && !node->cName().empty());
    if (node->nType() != kXmlElement) FUZZ_CHECK(!node->Ended() && node->aAttributes().empty());
    // Only elements hold children, and a child's parent is its holder.
    if (const TXmlNode* child = node->oChild()) {
      FUZZ_CHECK(node->nType() == kXmlElement && child->oParent() == node);
      FUZZ_CHECK(child->oPrev() == nullptr);
    }
    if (const TXmlNode* next = node->oNext()) FUZZ_CHECK(next->oParent() == parent);
    if (i % stride == 0 || i + 1 == nodes.size()) {
      FUZZ_CHECK(node->Depth() == parent->Depth() + 1);
      if (const TXmlNode* next = node->oNext()) FUZZ_CHECK(next->oPrev() == node);
      if (const TXmlNode* prev = node->oPrev()) {
        FUZZ_CHECK(prev->oNext() == node);
      } else {
        FUZZ_CHECK(parent->oChild() == node);
      }
    }
  }
}

// FindFirst/FindNext without a name return the document order; with a name,
// exactly the nodes whose name is the name or a leading part of it.
void CheckScans(TXmlDocument& document, const std::vector<const TXmlNode*>& nodes,
                std::string_view name) {
  std::vector<const TXmlNode*> all;
  for (const TXmlNode* node = document.FindFirst(); node != nullptr; node = document.FindNext()) {
    all.push_back(node);
  }
  FUZZ_CHECK(all == nodes);
  FUZZ_CHECK(document.FindNext() == nullptr);

  std::vector<const TXmlNode*> expected;
  for (const TXmlNode* node : nodes) {
    const std::string_view n = node->cName();
    if (node->HasName() && n.size() <= name.size() && name.substr(0, n.size()) == n) {
      expected.push_back(node);
    }
  }
  std::vector<const TXmlNode*> found;
  for (const TXmlNode* node = document.FindFirst(name); node != nullptr;
       node = document.FindNext()) {
    found.push_back(node);
  }
  FUZZ_CHECK(found == expected);
  FUZZ_CHECK(document.FindNext() == nullptr);
}

// What TXmlIterator must yield below `top`, skipping the descendants of a
// node wherever `skip` says so for that node's position in the walk.
std::vector<const TXmlNode*> ExpectedWalk(const TXmlNode* top, const std::vector<bool>& skip) {
  std::vector<const TXmlNode*> out;
  const TXmlNode* node = top;
  std::size_t step = 0;
  for (;;) {
    const bool skipping = step < skip.size() && skip[step];
    ++step;
    const TXmlNode* next = skipping ? nullptr : node->oChild();
    for (const TXmlNode* up = node; next == nullptr && up != top; up = up->oParent()) {
      next = up->oNext();
    }
    if (next == nullptr) return out;
    out.push_back(next);
    node = next;
  }
}

void CheckIterator(const TXmlNode* top, std::uint64_t seed) {
  // A skip decision for the walk's start and each node it yields.
  std::vector<bool> skip;
  std::vector<const TXmlNode*> walked;
  TXmlIterator it(top);
  std::uint64_t bits = seed;
  auto decide = [&]() {
    bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
    const bool s = (bits >> 61) == 0;  // one in eight
    skip.push_back(s);
    if (s) it.SkipChildren();
  };
  decide();
  while (const TXmlNode* node = it.Next()) {
    walked.push_back(node);
    decide();
  }
  FUZZ_CHECK(it.Next() == nullptr);
  FUZZ_CHECK(walked == ExpectedWalk(top, skip));
  if (skip.front()) FUZZ_CHECK(walked.empty());
}

std::uint64_t Hash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

}  // namespace
}  // namespace vezorad::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vezorad;
  using namespace vezorad::fuzz;
  const std::string_view text = AsText(data, size);

  TXmlDocument copied;
  const int copied_result = copied.Read(text);
  FUZZ_CHECK(copied_result == 1 || copied_result == 5);
  TXmlDocument in_place;
  const int in_place_result = in_place.ReadInPlace(std::string(text));
  FUZZ_CHECK(in_place_result == copied_result);

  const std::vector<const TXmlNode*> nodes = DocumentOrder(copied);
  FUZZ_CHECK(SameTree(nodes, DocumentOrder(in_place)));
  CheckLinks(copied, nodes);

  // Scans for the name of an element of the input (or a longer or shorter
  // name), so that named scans find something.
  const std::uint64_t seed = Hash(text);
  std::string name = "Envelope";
  std::vector<const TXmlNode*> named;
  for (const TXmlNode* node : nodes) {
    if (node->HasName()) named.push_back(node);
  }
  if (!named.empty()) {
    name = std::string(named[seed % named.size()]->cName());
    if ((seed >> 8) % 3 == 1) name += "Return";
    if ((seed >> 8) % 3 == 2 && name.size() > 1) name.pop_back();
  }
  CheckScans(copied, nodes, name);

  // The whole tree, then a few subtrees.
  CheckIterator(copied.oRoot(), seed);
  if (!nodes.empty()) {
    for (int i = 0; i < 3; ++i) {
      const std::uint64_t pick = seed >> (i * 16);
      CheckIterator(nodes[pick % nodes.size()], pick);
    }
  }
  // A walk on nothing yields nothing.
  TXmlIterator none(nullptr);
  FUZZ_CHECK(none.Next() == nullptr);
  return 0;
}
