#include "fuzz/TreeDocument.h"

#include <libxml/parser.h>

#include <climits>
#include <mutex>
#include <string>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"

namespace korvana::fuzz {
namespace {

// Recovery keeps what can be read from a damaged answer; compact text nodes spare an allocation
// for every short field. Deliberately absent: entity substitution, DTD loading and the "huge"
// option, which would lift the parser's limits.
constexpr int kParseOptions = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_COMPACT;

void IgnoreError(void* /*userData*/, xmlError* /*error*/) {}

// libxml2 wants its global set-up done once before threads parse concurrently.
void InitParserOnce() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

struct ContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// What the parse has seen so far that makes the answer one to refuse. The tree builder's own
// callbacks do the work; the guard only watches the declarations and the root's children.
struct Guard {
  xmlSAXHandler builder;  // the tree builder's callbacks, called from the watching ones
  std::size_t rootChildren = 0;
  bool refused = false;
};

Guard& GuardOf(void* context) {
  return *static_cast<Guard*>(static_cast<xmlParserCtxt*>(context)->_private);
}

void Refuse(void* context) {
  GuardOf(context).refused = true;
  xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

void RefuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  Refuse(context);
}

void RefuseUnparsedEntity(void* context, const xmlChar*, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
  Refuse(context);
}

// Calls the builder's callback and counts the child it added to the root, if it added one (text
// joined to the text before it adds none). Past the bound the parse stops before the tree grows
// further.
template <auto Callback>
struct CountRootChildren;

template <class... Args, void (*xmlSAXHandler::*Callback)(void*, Args...)>
struct CountRootChildren<Callback> {
  static void Call(void* context, Args... args) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    Guard& guard = GuardOf(context);
    xmlNode* root = parser->nodeNr == 1 ? parser->node : nullptr;
    xmlNode* lastBefore = root != nullptr ? root->last : nullptr;
    (guard.builder.*Callback)(context, args...);
    if (root != nullptr && root->last != lastBefore && ++guard.rootChildren > kMaxAnswerRecords) {
      Refuse(context);
    }
  }
};

void Watch(xmlSAXHandler& sax, Guard& guard) {
  guard.builder = sax;
  sax.entityDecl = &RefuseEntity;
  sax.unparsedEntityDecl = &RefuseUnparsedEntity;
  sax.startElementNs = &CountRootChildren<&xmlSAXHandler::startElementNs>::Call;
  sax.characters = &CountRootChildren<&xmlSAXHandler::characters>::Call;
  sax.ignorableWhitespace = &CountRootChildren<&xmlSAXHandler::ignorableWhitespace>::Call;
  sax.cdataBlock = &CountRootChildren<&xmlSAXHandler::cdataBlock>::Call;
  sax.comment = &CountRootChildren<&xmlSAXHandler::comment>::Call;
  sax.processingInstruction = &CountRootChildren<&xmlSAXHandler::processingInstruction>::Call;
  sax.reference = &CountRootChildren<&xmlSAXHandler::reference>::Call;
}

xmlDoc* Parse(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  InitParserOnce();
  std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
  if (!context || context->sax == nullptr) return nullptr;
  // Errors go to this context's own handler rather than the process-wide one, which would print.
  context->sax->serror = &IgnoreError;
  Guard guard;
  Watch(*context->sax, guard);
  context->_private = &guard;
  xmlDoc* doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                  nullptr, "utf-8", kParseOptions);
  if (guard.refused) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  return doc;
}

bool IsTextLike(const xmlNode* node) {
  return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

std::string_view View(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Hands the element's whole text to convert. Nearly every field is one plain text node, which
// is read in place instead of being collected into a copy first.
template <class Convert>
auto WithText(const xmlNode* element, Convert convert) {
  const xmlNode* first = element->children;
  if (first == nullptr) return convert(std::string_view());
  if (first->next == nullptr && IsTextLike(first)) return convert(View(first->content));
  xmlChar* content = xmlNodeGetContent(element);
  auto result = convert(View(content));
  xmlFree(content);
  return result;
}

}  // namespace

TreeDocument::TreeDocument(std::string_view bytes) : doc_(Parse(bytes)) {}

xmlNode* TreeDocument::Root() const { return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr; }

std::string TreeDocument::TextOf(const xmlNode* element) {
  return WithText(element, [](std::string_view text) { return std::string(text); });
}

std::u16string TreeDocument::WideTextOf(const xmlNode* element) {
  return WithText(element, [](std::string_view text) { return Utf8ToWide(text); });
}

}  // namespace korvana::fuzz
