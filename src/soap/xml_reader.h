// SPDX-License-Identifier: Apache-2.0
// A small, lenient XML reader for the services' answers: one pass over one
// buffer, nodes in an arena, no recursion per nesting level, never reading
// past the end of its input. Names and texts are the 1252 bytes as written,
// a text's references resolved (the five predefined entities, and numeric
// references as the 1252 byte of their character, '?' when 1252 lacks it);
// prefixes are not resolved and encodings are not interpreted.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vezorad {

enum XmlNodeType : int {
  kXmlElement = 0,
  kXmlComment = 1,
  kXmlProcessingInstruction = 2,
  kXmlDirective = 3,
  kXmlText = 4,
  kXmlCData = 5,
  kXmlDocument = 6,
};

class TXmlNode {
 public:
  int nType() const;
  bool HasName() const;
  std::string_view cName() const;   // empty when the node has no name
  bool HasData() const;
  std::string_view cData() const;   // empty when the node has no data
  // True for an element whose end tag was read (or that closed itself with
  // "/>"); false for an element still open when the input ended, and for
  // every node that is not an element.
  bool Ended() const;
  const std::vector<std::pair<std::string, std::string>>& aAttributes() const;
  const TXmlNode* oNext() const;
  const TXmlNode* oPrev() const;
  const TXmlNode* oParent() const;
  const TXmlNode* oChild() const;
  // First child, else next sibling, else the next sibling of the nearest
  // ancestor that has one, else nullptr.
  const TXmlNode* NextInTree() const;
  // Number of ancestors: 0 for the document node (counted on each call).
  int Depth() const;

 private:
  // Nodes live in their document's arena; names and texts are views into the
  // document's own text. A node is kept to 48 bytes, since a long answer has
  // about one node per 40 bytes of text: one pointer to the node's text (its
  // name when it has one, else its data) with the data at an offset from it
  // (data always follows the name, and a text read is below 4 GiB), and no
  // back or depth links (oPrev() and Depth() walk instead; the reader keeps
  // the last child of each open element while it reads). Filled only by the
  // reader (xml_reader.cpp).
  friend class TXmlDocument;
  friend struct XmlReadPass;
  const char* text_ = nullptr;     // the document node keeps its owner here
  TXmlNode* parent_ = nullptr;
  TXmlNode* child_ = nullptr;
  TXmlNode* next_ = nullptr;
  unsigned name_len_ = 0;
  unsigned data_offset_ = 0;       // the data starts at text_ + data_offset_
  unsigned data_len_ = 0;
  unsigned char type_ = kXmlDocument;
  unsigned char flags_ = 0;
};

class TXmlDocument {
 public:
  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // Reads `text` once. Returns 1 when the whole text was read, 5 when reading
  // stopped at an error (what was completed before the error stays). The
  // text is copied: the tree does not depend on it afterwards. A text of
  // 4 GiB or more is refused as an error with nothing read.
  int Read(std::string_view text);
  // The same reading, the same tree and the same result, without the copy:
  // the document takes the text over and reads it in place (a long answer is
  // then held once). A refused text is left to the caller untouched.
  int ReadInPlace(std::string&& text);
  const TXmlNode* oRoot() const;
  // Starts a new document-order scan; with a name, a node matches when its
  // name equals the name requested or is a leading part of it.
  const TXmlNode* FindFirst();
  const TXmlNode* FindFirst(std::string_view name);
  const TXmlNode* FindNext();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A walk over the descendants of one node, in document order.
class TXmlIterator {
 public:
  explicit TXmlIterator(const TXmlNode* top);
  // The next descendant of any kind; nullptr once the subtree is left, and on
  // every later call.
  const TXmlNode* Next();
  // The next call of Next passes over the descendants of the node last
  // returned (at first: of the node the walk was created on, which then
  // yields nothing) and goes on with what follows that node.
  void SkipChildren() { skip_children_ = true; }

 private:
  const TXmlNode* top_;
  const TXmlNode* node_;
  bool done_ = false;
  bool skip_children_ = false;
};

}  // namespace vezorad
