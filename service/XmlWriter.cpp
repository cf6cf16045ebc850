#include "service/XmlWriter.h"

#include <array>
#include <cstdint>

namespace korvana::service {
namespace {

constexpr std::size_t kInitialCapacity = 16u << 10;
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Length of the UTF-8 sequence that starts at text[at] and its code point; 0 when invalid.
std::size_t DecodeOne(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return 0;
  return length;
}

// One look-up per byte: every byte of every text of an answer passes through here.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  table['&'] = table['<'] = table['>'] = table['\r'] = true;
  return table;
}();

bool NeedsEscape(char c) { return kNeedsEscape[static_cast<unsigned char>(c)]; }

bool IsXmlChar(std::uint32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

// The hall's list of a hundred tasks is some 40 KiB; growing to that in small steps costs more
// than the allocation itself.
XmlWriter::XmlWriter(std::string_view root) : XmlWriter(root, kInitialCapacity) {}

XmlWriter::XmlWriter(std::string_view root, std::size_t capacity) : root_(root) {
  document_.reserve(capacity);
  document_.append(kDeclaration).append("<").append(root_).append(">");
}

void XmlWriter::BeginRecord(std::string_view name) {
  openRecord_ = name;
  document_.append("<").append(name).append(">");
}

void XmlWriter::EndRecord() { document_.append("</").append(openRecord_).append(">"); }

void XmlWriter::Field(std::string_view name, std::string_view text) {
  document_.append("<").append(name).append(">");
  AppendEscaped(text);
  document_.append("</").append(name).append(">");
}

std::string XmlWriter::Finish() {
  document_.append("</").append(root_).append(">");
  return std::move(document_);
}

std::string XmlWriter::RootText(std::string_view root, std::string_view text) {
  XmlWriter writer(root);
  writer.AppendEscaped(text);
  return writer.Finish();
}

bool XmlWriter::CanHold(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t codePoint = 0;
    const std::size_t length = DecodeOne(text, at, codePoint);
    if (length == 0 || !IsXmlChar(codePoint)) return false;
    at += length;
  }
  return true;
}

void XmlWriter::AppendEscaped(std::string_view text) {
  // Most texts have nothing to escape: copy the runs between special characters whole.
  while (!text.empty()) {
    std::size_t special = 0;
    while (special < text.size() && !NeedsEscape(text[special])) ++special;
    document_.append(text.substr(0, special));
    if (special == text.size()) return;
    switch (text[special]) {
      case '&':
        document_.append("&amp;");
        break;
      case '<':
        document_.append("&lt;");
        break;
      case '>':
        document_.append("&gt;");
        break;
      // A parser turns a bare carriage return into a line feed; the reference keeps it.
      default:
        document_.append("&#13;");
        break;
    }
    text.remove_prefix(special + 1);
  }
}

}  // namespace korvana::service
