#include "net/AnswerStream.h"

#include <libxml/parser.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>

#include "net/AnswerReaders.h"

namespace korvana {
namespace {

// Recovery keeps what can be read from a damaged answer. Deliberately absent: entity
// substitution, DTD loading and the "huge" option, which would lift the parser's limits.
constexpr int kParseOptions = XML_PARSE_RECOVER | XML_PARSE_NONET;

// libxml2 wants its global set-up done once before threads parse concurrently.
void InitParserOnce() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

struct ContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// The kinds of child node a tree would make of the events: text joins the text before it, and
// CDATA the CDATA before it.
enum class Node { None, Element, Text, CData, Other };

class Stream {
 public:
  explicit Stream(AnswerListener& listener) : listener_(listener) {}

  bool Read(std::string_view bytes);

 private:
  static Stream& Of(void* context) {
    return *static_cast<Stream*>(static_cast<xmlParserCtxt*>(context)->_private);
  }
  static const xmlSAXHandler& Handler();

  static void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                           const xmlChar* uri, int, const xmlChar**, int, int, const xmlChar**) {
    Of(context).OnStartElement(localName, prefix, uri);
  }
  static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Stream& stream = Of(context);
    stream.CloseCaptureFrom(stream.Level() - 1);
  }
  static void Characters(void* context, const xmlChar* text, int length) {
    Of(context).OnText(Node::Text, text, length);
  }
  static void CData(void* context, const xmlChar* text, int length) {
    Of(context).OnText(Node::CData, text, length);
  }
  static void Comment(void* context, const xmlChar*) { Of(context).OnOtherNode(); }
  static void Instruction(void* context, const xmlChar*, const xmlChar*) {
    Of(context).OnOtherNode();
  }
  static void Reference(void* context, const xmlChar*) { Of(context).OnOtherNode(); }
  static void EntityDeclared(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                             xmlChar*) {
    Of(context).Refuse();
  }
  static void UnparsedEntityDeclared(void* context, const xmlChar*, const xmlChar*, const xmlChar*,
                                     const xmlChar*) {
    Of(context).Refuse();
  }
  static void IgnoreError(void*, xmlError*) {}

  // The number of elements open around the event.
  int Level() const { return parser_->nameNr; }

  void OnStartElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri);
  void OnText(Node kind, const xmlChar* text, int length);
  void OnOtherNode();
  bool AddRootChild(Node kind);
  void CloseCaptureFrom(int level);
  void Refuse();

  AnswerListener& listener_;
  xmlParserCtxt* parser_ = nullptr;
  bool hasRoot_ = false;
  bool refused_ = false;
  std::size_t rootChildren_ = 0;
  Node lastRootChild_ = Node::None;
  // The element whose text is being collected, and its level (-1: none).
  TextTarget capture_;
  int captureLevel_ = -1;
  std::string text_;
  std::string qualifiedName_;
};

const xmlSAXHandler& Stream::Handler() {
  static const xmlSAXHandler handler = [] {
    xmlSAXHandler h{};
    h.initialized = XML_SAX2_MAGIC;
    h.startElementNs = &StartElement;
    h.endElementNs = &EndElement;
    // One function for both, as a tree builder has: the parser then never asks a DTD whether
    // blank text could be dropped.
    h.characters = &Characters;
    h.ignorableWhitespace = &Characters;
    h.cdataBlock = &CData;
    h.comment = &Comment;
    h.processingInstruction = &Instruction;
    h.reference = &Reference;
    h.entityDecl = &EntityDeclared;
    h.unparsedEntityDecl = &UnparsedEntityDeclared;
    // Errors go to this handler rather than the process-wide one, which would print.
    h.serror = &IgnoreError;
    return h;
  }();
  return handler;
}

bool Stream::Read(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  InitParserOnce();
  std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
  if (!context || context->sax == nullptr) return false;
  *context->sax = Handler();
  context->_private = this;
  parser_ = context.get();
  // No callback builds a tree, but the parser makes a document of its own to keep a declared
  // entity in, before the declaration stops it.
  xmlFreeDoc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                               "utf-8", kParseOptions));
  if (refused_) return false;
  // A damaged answer may end inside elements: what they hold so far counts.
  CloseCaptureFrom(0);
  return hasRoot_;
}

void Stream::OnStartElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
  const int level = Level();
  CloseCaptureFrom(level);
  if (level == 0) {
    if (hasRoot_) return;
    hasRoot_ = true;
  } else if (level == 1 && !AddRootChild(Node::Element)) {
    return;
  }
  if (capture_) return;  // inside an element being read: only its text counts
  std::string_view name(reinterpret_cast<const char*>(localName));
  // A tree names an element whose prefix is bound to no namespace by its qualified name.
  if (prefix != nullptr && uri == nullptr) {
    qualifiedName_.assign(reinterpret_cast<const char*>(prefix)).append(":").append(name);
    name = qualifiedName_;
  }
  if (const TextTarget target = listener_.OnElement(level, name)) {
    capture_ = target;
    captureLevel_ = level;
    text_.clear();
  }
}

void Stream::OnText(Node kind, const xmlChar* text, int length) {
  const int level = Level();
  CloseCaptureFrom(level);
  if (level == 1 && lastRootChild_ != kind && !AddRootChild(kind)) return;
  if (capture_) text_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

void Stream::OnOtherNode() {
  const int level = Level();
  CloseCaptureFrom(level);
  if (level == 1) AddRootChild(Node::Other);
}

// False when the child is one too many: the answer is refused and the parse stops.
bool Stream::AddRootChild(Node kind) {
  lastRootChild_ = kind;
  if (++rootChildren_ > kMaxAnswerRecords) {
    Refuse();
    return false;
  }
  listener_.OnRootChild(kind == Node::Element);
  return true;
}

// Ends the collection of an element at the level or deeper: it has ended, with an end tag or
// without one (a start tag the parser gave up on ends at once, silently).
void Stream::CloseCaptureFrom(int level) {
  if (!capture_ || captureLevel_ < level) return;
  capture_.store(capture_.target, text_);
  capture_ = {};
  captureLevel_ = -1;
}

void Stream::Refuse() {
  refused_ = true;
  xmlStopParser(parser_);
}

}  // namespace

bool StreamAnswer(std::string_view bytes, AnswerListener& listener) {
  return Stream(listener).Read(bytes);
}

}  // namespace korvana
