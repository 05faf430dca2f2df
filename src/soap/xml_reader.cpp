// SPDX-License-Identifier: Apache-2.0
#include "soap/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/codepage.h"

namespace vezorad {

namespace {

// Node flags.
enum : unsigned char {
  kHasName = 1,
  kHasData = 2,
  kHasAttributes = 4,
  kOneTextChild = 8,     // at least one text child so far
  kManyTextChildren = 16,  // two or more text children so far
  kEnded = 32,           // an element ended by its end tag or by "/>"
};

// Character classes. The text read is followed by a NUL byte that belongs to
// no "go on" class, so every inner loop stops at the end without a bounds
// check; a NUL met before the end is told apart by its position.
enum : unsigned char {
  kBlank = 1,       // space, tab, CR, LF
  kLetter = 2,      // A-Z, a-z
  kNameChar = 4,    // letters, digits, '-', '_', ':'
  kNameEnd = 8,     // blank, '/', '>'
  kTextStop = 16,   // '<', '&', NUL
  kEntityStop = 32, // ';', '&', '<', NUL
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    unsigned char k = 0;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) k |= kBlank | kNameEnd;
    if (letter) k |= kLetter | kNameChar;
    if (digit || c == '-' || c == '_' || c == ':') k |= kNameChar;
    if (c == '/' || c == '>') k |= kNameEnd;
    if (c == '<' || c == '&' || c == 0) k |= kTextStop;
    if (c == ';' || c == '&' || c == '<' || c == 0) k |= kEntityStop;
    t[static_cast<std::size_t>(c)] = k;
  }
  return t;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

inline bool Is(char c, unsigned char cls) {
  return (kClasses[static_cast<unsigned char>(c)] & cls) != 0;
}

// Nodes come from pages, never one allocation each: the first page is small
// (most answers are), each next one twice the size up to a few thousand
// nodes. The text node that folding removes is handed out again by the next
// request.
class NodeArena {
 public:
  TXmlNode* New() {
    if (spare_ != nullptr) {
      TXmlNode* node = spare_;
      spare_ = nullptr;
      *node = TXmlNode();
      return node;
    }
    if (used_ == page_size_) {
      page_size_ = pages_.empty() ? kFirstPage : std::min(page_size_ * 2, kLargestPage);
      pages_.push_back(std::make_unique<TXmlNode[]>(page_size_));
      used_ = 0;
    }
    return &pages_.back()[used_++];
  }
  void Recycle(TXmlNode* node) { spare_ = node; }

 private:
  static constexpr std::size_t kFirstPage = 64;
  static constexpr std::size_t kLargestPage = 8192;
  std::vector<std::unique_ptr<TXmlNode[]>> pages_;
  std::size_t page_size_ = 0;
  std::size_t used_ = 0;
  TXmlNode* spare_ = nullptr;
};

using AttributeList = std::vector<std::pair<std::string, std::string>>;

// The character of a numeric reference, given what stands between "&#" and
// ";" ("209", "xD1", "XD1"), in 1252: '?' for a character 1252 lacks. 0 when
// the reference names no character (no digits, a byte that is not a digit of
// its base, 0, a surrogate or beyond U+10FFFF); the reference then stays in
// the text as written, as an unknown named one does. A resolved reference
// is never 0: NUL cannot be written as one.
char NumericReference(std::string_view digits) {
  unsigned base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  char32_t code_point = 0;
  for (const char c : digits) {
    unsigned digit = 16;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    if (digit >= base) return 0;
    code_point = code_point * base + digit;
    if (code_point > 0x10FFFF) return 0;  // also stops any overflow
  }
  if (code_point == 0 || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return CodePointToCp1252(code_point);
}

// The character a reference stands for, given its name (what stands between
// '&' and ';'): the five predefined entities and numeric references; 0 for
// any other name, which then stays as written.
char ResolveReference(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (!name.empty() && name[0] == '#') return NumericReference(name.substr(1));
  return 0;
}

// Decodes the references of an attribute value as a text's are decoded; a
// malformed one stays as written.
std::string DecodeAttribute(const char* p, const char* end) {
  std::string out;
  out.reserve(static_cast<std::size_t>(end - p));
  while (p < end) {
    if (*p == '&') {
      // A reference this reader resolves is short; looking no further keeps
      // a value full of '&' linear.
      constexpr std::size_t kLongestReference = 32;
      const std::size_t room = std::min(static_cast<std::size_t>(end - p - 1), kLongestReference);
      const char* close = static_cast<const char*>(std::memchr(p + 1, ';', room));
      if (close != nullptr) {
        const char resolved =
            ResolveReference(std::string_view(p + 1, static_cast<std::size_t>(close - p - 1)));
        if (resolved != 0) {
          out.push_back(resolved);
          p = close + 1;
          continue;
        }
      }
    }
    out.push_back(*p++);
  }
  return out;
}

}  // namespace

// Attribute lists live beside the tree, keyed by their element; the document
// node keeps a pointer to this store so that any node can reach it.
struct XmlAttributeStore {
  std::unordered_map<const TXmlNode*, AttributeList> lists;
};

struct TXmlDocument::Impl {
  TXmlNode root;
  NodeArena arena;
  std::vector<std::unique_ptr<char[]>> buffers;      // copies of texts read
  std::vector<std::unique_ptr<std::string>> texts;   // texts taken over
  // One reading pass over [begin, end), with a NUL byte at `end`.
  int ReadBuffer(char* begin, char* end);
  XmlAttributeStore attributes;
  // The scan of the last FindFirst.
  bool scan_started = false;
  bool scan_named = false;
  bool scan_done = false;
  std::string scan_name;
  const TXmlNode* scan_last = nullptr;

  // Replaces any earlier scan; the first candidate is the document node's
  // first child, then the walk goes on as FindNext does.
  const TXmlNode* StartScan(bool named, std::string_view name);
  // From the node last returned, the next matching node in document order.
  const TXmlNode* Walk();

  bool Matches(const TXmlNode* node) const {
    if (!scan_named) return true;
    if (!node->HasName()) return false;
    const std::string_view name = node->cName();
    // The first byte decides most nodes before any memcmp call.
    return name.size() <= scan_name.size() &&
           (name.empty() || name[0] == scan_name[0]) &&
           std::memcmp(name.data(), scan_name.data(), name.size()) == 0;
  }
};

// One pass of Read over one buffer. Open elements are linked to their parent
// as soon as their start tag is complete (nothing else can be appended to
// that parent while they are open); on an error the one open top-level
// element, which is then the document node's last child, is cut off with all
// it holds. Nodes are only ever appended to the element open last (or the
// document node), so the last child of each open element is kept on a stack
// here rather than in every node.
struct XmlReadPass {
  TXmlNode* root;
  NodeArena& arena;
  XmlAttributeStore& attributes;
  char* const begin;
  char* const end;
  // lasts[0]: the document node's last child; then one entry per open
  // element, innermost last.
  std::vector<TXmlNode*> lasts;

  XmlReadPass(TXmlNode* root_node, NodeArena& node_arena, XmlAttributeStore& store,
              char* text_begin, char* text_end)
      : root(root_node), arena(node_arena), attributes(store), begin(text_begin), end(text_end) {
    TXmlNode* last = root->child_;
    while (last != nullptr && last->next_ != nullptr) last = last->next_;
    lasts.reserve(64);
    lasts.push_back(last);
  }

  // Appends to the element open last (or the document node).
  void Append(TXmlNode* parent, TXmlNode* node) {
    node->parent_ = parent;
    TXmlNode*& last = lasts.back();
    if (last != nullptr) {
      last->next_ = node;
    } else {
      parent->child_ = node;
    }
    last = node;
  }

  // Removes `node` from its parent's children; `before` is its previous
  // sibling, nullptr for a first child.
  static void Unlink(TXmlNode* parent, TXmlNode* before, TXmlNode* node) {
    if (before == nullptr) {
      parent->child_ = node->next_;
    } else {
      before->next_ = node->next_;
    }
    node->parent_ = nullptr;
    node->next_ = nullptr;
  }

  // Text folding: a single text child becomes the element's data. Runs as
  // the element closes, so its entry on the stack needs no update.
  void Fold(TXmlNode* element) {
    if ((element->flags_ & (kOneTextChild | kManyTextChildren)) != kOneTextChild) return;
    TXmlNode* before = nullptr;
    TXmlNode* text = element->child_;
    while (text->type_ != kXmlText) {
      before = text;
      text = text->next_;
    }
    element->data_offset_ = static_cast<unsigned>(text->text_ - element->text_);
    element->data_len_ = text->data_len_;
    element->flags_ |= kHasData;
    Unlink(element, before, text);
    arena.Recycle(text);
  }

  TXmlNode* NewNode(int type, const char* name, const char* name_end) {
    TXmlNode* node = arena.New();
    node->type_ = static_cast<unsigned char>(type);
    if (name != nullptr) {
      node->text_ = name;
      node->name_len_ = static_cast<unsigned>(name_end - name);
      node->flags_ |= kHasName;
    }
    return node;
  }

  // The data of a named node always lies after its name.
  static void SetData(TXmlNode* node, const char* data, const char* data_end) {
    if ((node->flags_ & kHasName) != 0) {
      node->data_offset_ = static_cast<unsigned>(data - node->text_);
    } else {
      node->text_ = data;
    }
    node->data_len_ = static_cast<unsigned>(data_end - data);
    node->flags_ |= kHasData;
  }

  int Fail(TXmlNode* parent) {
    if (parent != root) {
      TXmlNode* open = lasts.front();
      TXmlNode* before = nullptr;
      for (TXmlNode* node = root->child_; node != open; node = node->next_) before = node;
      Unlink(root, before, open);
    }
    return 5;
  }

  // Position of the first `marker` at or after p, or `end`.
  char* Find(char* p, std::string_view marker) const {
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    const std::size_t at = rest.find(marker);
    return at == std::string_view::npos ? end : p + at;
  }

  // Reads a text node starting at p (a non-blank that is not '<'), resolving
  // the five predefined and the numeric references in place (each is longer
  // than the byte it stands for). Returns the end of the text or nullptr on
  // an error.
  char* ReadText(char* p, TXmlNode* parent) {
    char* const start = p;
    char* write = p;    // end of the decoded part
    char* pending = p;  // start of the part not yet moved down
    for (;;) {
      while (!Is(*p, kTextStop)) ++p;
      if (p == end || *p == '<') break;
      if (*p == '\0') {  // a NUL inside the text
        ++p;
        continue;
      }
      // An entity reference: it must close with ';' before '&', '<' or the end.
      char* q = p + 1;
      for (;;) {
        while (!Is(*q, kEntityStop)) ++q;
        if (*q == '\0' && q != end) {
          ++q;
          continue;
        }
        break;
      }
      if (q == end || *q != ';' || q == p + 1) return nullptr;
      // The five entities are tried here, as before numeric references were
      // read, so that the common reference costs what it did.
      const std::string_view name(p + 1, static_cast<std::size_t>(q - p - 1));
      char resolved = 0;
      if (name == "amp") resolved = '&';
      else if (name == "lt") resolved = '<';
      else if (name == "gt") resolved = '>';
      else if (name == "quot") resolved = '"';
      else if (name == "apos") resolved = '\'';
      else if (name[0] == '#') resolved = NumericReference(name.substr(1));
      if (resolved != 0) {
        if (write != pending) std::memmove(write, pending, static_cast<std::size_t>(p - pending));
        write += p - pending;
        *write++ = resolved;
        pending = q + 1;
      }
      p = q + 1;
    }
    if (write != pending) std::memmove(write, pending, static_cast<std::size_t>(p - pending));
    write += p - pending;
    while (write > start && Is(write[-1], kBlank)) --write;
    // References that stand for blanks only ("&#32;", "&#13;&#10;") leave
    // nothing, like blanks written as they are: no text node.
    if (write == start) return p;
    TXmlNode* text = NewNode(kXmlText, nullptr, nullptr);
    SetData(text, start, write);
    Append(parent, text);
    parent->flags_ |= (parent->flags_ & kOneTextChild) ? kManyTextChildren : kOneTextChild;
    return p;
  }

  int Run() {
    TXmlNode* parent = root;
    char* p = begin;
    for (;;) {
      while (Is(*p, kBlank)) ++p;
      if (p == end) return 1;
      if (*p != '<') {
        p = ReadText(p, parent);
        if (p == nullptr) return Fail(parent);
        continue;
      }
      ++p;
      const char c = *p;
      if (Is(c, kLetter)) {
        // Start tag.
        char* name = p++;
        while (Is(*p, kNameChar)) ++p;
        if (p == end || !Is(*p, kNameEnd)) return Fail(parent);
        TXmlNode* element = NewNode(kXmlElement, name, p);
        AttributeList* list = nullptr;
        bool open = false;
        for (;;) {
          while (Is(*p, kBlank)) ++p;
          if (p == end) return Fail(parent);
          if (*p == '>') {
            ++p;
            open = true;
            break;
          }
          if (*p == '/') {
            ++p;
            if (p == end || *p != '>') return Fail(parent);
            ++p;
            element->flags_ |= kEnded;
            break;
          }
          if (!Is(*p, kLetter)) return Fail(parent);
          char* attribute = p++;
          while (Is(*p, kNameChar)) ++p;
          char* attribute_end = p;
          while (Is(*p, kBlank)) ++p;
          if (*p != '=') return Fail(parent);
          ++p;
          while (Is(*p, kBlank)) ++p;
          const char quote = *p;
          if (p == end || (quote != '"' && quote != '\'')) return Fail(parent);
          char* value = ++p;
          char* close = static_cast<char*>(std::memchr(p, quote, static_cast<std::size_t>(end - p)));
          if (close == nullptr) return Fail(parent);
          p = close + 1;
          if (list == nullptr) {
            list = &attributes.lists[element];
            list->clear();
            element->flags_ |= kHasAttributes;
          }
          list->emplace_back(std::string(attribute, attribute_end), DecodeAttribute(value, close));
        }
        Append(parent, element);
        if (open) {
          parent = element;
          lasts.push_back(nullptr);
        }
      } else if (c == '/') {
        // End tag: exactly the current parent's name, then '>'.
        ++p;
        if (parent == root) return Fail(parent);
        const std::size_t n = parent->name_len_;
        if (static_cast<std::size_t>(end - p) <= n || std::memcmp(p, parent->text_, n) != 0 ||
            p[n] != '>') {
          return Fail(parent);
        }
        p += n + 1;
        parent->flags_ |= kEnded;
        Fold(parent);
        parent = parent->parent_;
        lasts.pop_back();
      } else if (c == '?') {
        // Processing instruction; the end of input completes it.
        ++p;
        if (!Is(*p, kLetter)) return Fail(parent);
        char* name = p++;
        while (Is(*p, kNameChar)) ++p;
        TXmlNode* pi = NewNode(kXmlProcessingInstruction, name, p);
        if (p != end && !Is(*p, kNameEnd)) return Fail(parent);
        while (*p == ' ') ++p;
        char* content = p;
        char* close = Find(p, "?>");
        SetData(pi, content, close);
        p = close == end ? end : close + 2;
        Append(parent, pi);
      } else if (c == '!') {
        ++p;
        if (*p == '-') {
          if (end - p < 2 || p[1] != '-') return Fail(parent);
          p += 2;
          char* close = Find(p, "-->");
          TXmlNode* comment = NewNode(kXmlComment, nullptr, nullptr);
          SetData(comment, p, close);
          p = close == end ? end : close + 3;
          Append(parent, comment);
        } else if (*p == '[') {
          if (end - p < 7 || std::memcmp(p, "[CDATA[", 7) != 0) return Fail(parent);
          p += 7;
          char* close = Find(p, "]]>");
          TXmlNode* cdata = NewNode(kXmlCData, nullptr, nullptr);
          SetData(cdata, p, close);
          p = close == end ? end : close + 3;
          Append(parent, cdata);
        } else if (Is(*p, kLetter)) {
          char* name = p++;
          while (Is(*p, kNameChar)) ++p;
          TXmlNode* directive = NewNode(kXmlDirective, name, p);
          if (p != end && !Is(*p, kNameEnd)) return Fail(parent);
          while (Is(*p, kBlank)) ++p;
          char* content = p;
          char* close = static_cast<char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
          if (close == nullptr) close = end;
          SetData(directive, content, close);
          p = close == end ? end : close + 1;
          Append(parent, directive);
        } else {
          return Fail(parent);
        }
      } else {
        return Fail(parent);
      }
    }
  }
};

// ---------------------------------------------------------------- TXmlNode

// A long answer holds about one node per 40 bytes of text.
static_assert(sizeof(TXmlNode) <= 48);

int TXmlNode::nType() const { return type_; }
bool TXmlNode::HasName() const { return (flags_ & kHasName) != 0; }
std::string_view TXmlNode::cName() const {
  return HasName() ? std::string_view(text_, name_len_) : std::string_view();
}
bool TXmlNode::HasData() const { return (flags_ & kHasData) != 0; }
bool TXmlNode::Ended() const { return (flags_ & kEnded) != 0; }
std::string_view TXmlNode::cData() const {
  return HasData() ? std::string_view(text_ + data_offset_, data_len_) : std::string_view();
}

const std::vector<std::pair<std::string, std::string>>& TXmlNode::aAttributes() const {
  static const AttributeList kNone;
  if ((flags_ & kHasAttributes) == 0) return kNone;
  const TXmlNode* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  const auto* store = reinterpret_cast<const XmlAttributeStore*>(top->text_);
  if (store == nullptr) return kNone;
  const auto found = store->lists.find(this);
  return found == store->lists.end() ? kNone : found->second;
}

const TXmlNode* TXmlNode::oNext() const { return next_; }
const TXmlNode* TXmlNode::oPrev() const {
  if (parent_ == nullptr || parent_->child_ == this) return nullptr;
  const TXmlNode* before = parent_->child_;
  while (before->next_ != this) before = before->next_;
  return before;
}
const TXmlNode* TXmlNode::oParent() const { return parent_; }
const TXmlNode* TXmlNode::oChild() const { return child_; }

const TXmlNode* TXmlNode::NextInTree() const {
  if (child_ != nullptr) return child_;
  for (const TXmlNode* node = this; node != nullptr; node = node->parent_) {
    if (node->next_ != nullptr) return node->next_;
  }
  return nullptr;
}

int TXmlNode::Depth() const {
  int depth = 0;
  for (const TXmlNode* up = parent_; up != nullptr; up = up->parent_) ++depth;
  return depth;
}

// ---------------------------------------------------------------- TXmlDocument

TXmlDocument::TXmlDocument() : impl_(std::make_unique<Impl>()) {
  impl_->root.type_ = kXmlDocument;
  impl_->root.text_ = reinterpret_cast<const char*>(&impl_->attributes);
}

TXmlDocument::~TXmlDocument() = default;

int TXmlDocument::Impl::ReadBuffer(char* begin, char* end) {
  XmlReadPass pass(&root, arena, attributes, begin, end);
  return pass.Run();
}

int TXmlDocument::Read(std::string_view text) {
  if (text.size() >= std::numeric_limits<unsigned>::max()) return 5;
  auto buffer = std::make_unique_for_overwrite<char[]>(text.size() + 1);
  if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
  buffer[text.size()] = '\0';
  char* begin = buffer.get();
  impl_->buffers.push_back(std::move(buffer));
  return impl_->ReadBuffer(begin, begin + text.size());
}

int TXmlDocument::ReadInPlace(std::string&& text) {
  if (text.size() >= std::numeric_limits<unsigned>::max()) return 5;
  // A string always holds a NUL byte after its last character, which is the
  // end mark the pass needs; the pass writes only before it.
  auto owned = std::make_unique<std::string>(std::move(text));
  char* begin = owned->data();
  char* end = begin + owned->size();
  impl_->texts.push_back(std::move(owned));
  return impl_->ReadBuffer(begin, end);
}

const TXmlNode* TXmlDocument::oRoot() const { return &impl_->root; }

const TXmlNode* TXmlDocument::FindFirst() { return impl_->StartScan(false, {}); }

const TXmlNode* TXmlDocument::FindFirst(std::string_view name) {
  return impl_->StartScan(true, name);
}

const TXmlNode* TXmlDocument::Impl::StartScan(bool named, std::string_view name) {
  scan_started = true;
  scan_named = named;
  scan_name.assign(name);
  scan_done = false;
  scan_last = root.child_;
  if (scan_last == nullptr) {
    scan_done = true;
    return nullptr;
  }
  if (Matches(scan_last)) return scan_last;
  return Walk();
}

const TXmlNode* TXmlDocument::Impl::Walk() {
  if (!scan_started || scan_done || scan_last == nullptr) return nullptr;
  for (const TXmlNode* node = scan_last->NextInTree(); node != nullptr;
       node = node->NextInTree()) {
    if (Matches(node)) {
      scan_last = node;
      return node;
    }
  }
  scan_done = true;
  return nullptr;
}

const TXmlNode* TXmlDocument::FindNext() { return impl_->Walk(); }

// ---------------------------------------------------------------- TXmlIterator

TXmlIterator::TXmlIterator(const TXmlNode* top) : top_(top), node_(top), done_(top == nullptr) {}

// The next node in document order, as long as it lies below `top_`: a child,
// else the next sibling of the node or of the nearest ancestor below `top_`.
const TXmlNode* TXmlIterator::Next() {
  if (done_) return nullptr;
  const TXmlNode* next = skip_children_ ? nullptr : node_->oChild();
  skip_children_ = false;
  for (const TXmlNode* node = node_; next == nullptr && node != top_; node = node->oParent()) {
    next = node->oNext();
  }
  if (next == nullptr) {
    done_ = true;
    return nullptr;
  }
  node_ = next;
  return next;
}

}  // namespace vezorad
