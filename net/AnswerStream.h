#pragma once

// Reads an answer with libxml2's SAX2 interface, building no tree: the events that make records
// go to a reader as they come. The stream follows the rules the answer readers promise (see
// AnswerReaders.h): the parse is the same as a tree's, with recovery, no network, no DTD loading,
// and errors kept off stderr; an answer that declares an entity, or whose root has more than
// kMaxAnswerRecords child nodes, is refused where that shows itself.
//
// Levels count the elements around a node: the root is at level 0, its children at level 1,
// theirs at level 2.

#include <string_view>

namespace korvana {

// Where the whole text of an element goes once the element has ended: store(target, bytes),
// with the UTF-8 bytes of every text and CDATA inside it, in document order.
struct TextTarget {
  void* target = nullptr;
  void (*store)(void* target, std::string_view bytes) = nullptr;

  explicit operator bool() const { return store != nullptr; }
};

class AnswerListener {
 public:
  // A child node of the root began: an element, or any other node (text, CDATA, a comment, a
  // processing instruction). Text that follows text joins it, as CDATA joins CDATA: no new child.
  virtual void OnRootChild(bool element) = 0;
  // An element began at the level, with the name a tree would give it. Its text is collected for
  // the target returned, if any; elements inside it are not announced.
  virtual TextTarget OnElement(int level, std::string_view name) = 0;

 protected:
  ~AnswerListener() = default;
};

// False when the bytes held no root element, or the answer was refused.
bool StreamAnswer(std::string_view bytes, AnswerListener& listener);

}  // namespace korvana
