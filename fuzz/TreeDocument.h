#pragma once

// An answer parsed into a libxml2 tree, owned for the length of one read: the reference the
// client's streaming readers are checked against. It parses as they do: recovery on, no network,
// no external entities, no DTD loading, the parser's size and entity limits on, nothing written
// to stderr.
//
// Two kinds of answer have no root element however well formed they are, because the service
// never sends them and reading them costs without bound: one that declares an entity (its
// references could expand a few bytes into gigabytes), and one whose root has more than
// kMaxAnswerRecords child nodes. The parse stops where either shows itself.

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace korvana::fuzz {

class TreeDocument {
 public:
  explicit TreeDocument(std::string_view bytes);

  // Null when the bytes held no root element (empty, or nothing could be recovered), or were
  // refused as above.
  xmlNode* Root() const;

  // All text inside the element, as UTF-8 bytes and as UTF-16 text.
  static std::string TextOf(const xmlNode* element);
  static std::u16string WideTextOf(const xmlNode* element);

 private:
  struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
  };
  std::unique_ptr<xmlDoc, DocDeleter> doc_;
};

}  // namespace korvana::fuzz
