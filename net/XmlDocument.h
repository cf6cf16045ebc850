#pragma once

// A parsed answer, owned for the length of one read. Parsing is safe for untrusted bytes: no
// network, no external entities, no DTD loading, the parser's size and entity limits on, and
// nothing written to stderr. Each parse has its own parser context, so any number of threads may
// parse at once.

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace korvana {

class XmlDocument {
 public:
  explicit XmlDocument(std::string_view bytes);

  // Null when the bytes held no root element (empty, or nothing could be recovered).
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

}  // namespace korvana
