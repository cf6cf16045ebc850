#include "service/api/XmlWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/sys/Utf8.h"

namespace korvana::service {
namespace {

constexpr std::size_t kInitialCapacity = 1024;
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr std::size_t kGrowStep = 16u << 10;

// One look-up per byte: every byte of every text of an answer passes through here.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  table['&'] = table['<'] = table['>'] = table['\r'] = true;
  return table;
}();

bool NeedsEscape(char c) { return kNeedsEscape[static_cast<unsigned char>(c)]; }

// Sixteen bytes at a time, in the compiler's portable vectors (SSE2 on x86-64, NEON on ARM):
// most of a hall answer is Chinese text and digits with nothing to escape, and a byte-by-byte
// look-up would be the slowest step of building it.
constexpr std::size_t kChunk = 16;
using Chunk = unsigned char __attribute__((vector_size(kChunk)));

// '<' and '>' differ only in bit 1, so one comparison finds both.
bool HasSpecial(const char* in) {
  static_assert(('<' | 2) == '>');
  Chunk bytes;
  std::memcpy(&bytes, in, kChunk);
  const auto marks = (bytes == '&') | ((bytes | 2) == '>') | (bytes == '\r');
  std::uint64_t halves[2];
  static_assert(sizeof marks == sizeof halves);
  std::memcpy(halves, &marks, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Whether all sixteen bytes are printable ASCII (0x20 to 0x7F): XML characters each, needing no
// decoding. A parameter is nearly always such text throughout; a token always is.
bool IsPrintableAscii(const char* in) {
  Chunk bytes;
  std::memcpy(&bytes, in, kChunk);
  const auto outside = (bytes < 0x20) | (bytes >= 0x80);
  std::uint64_t halves[2];
  static_assert(sizeof outside == sizeof halves);
  std::memcpy(halves, &outside, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

// The escaped form of a byte for which NeedsEscape holds.
std::string_view EscapeOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    // A parser turns a bare carriage return into a line feed; the reference keeps it.
    default:
      return "&#13;";
  }
}

bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

// Most answers are a few hundred bytes; the hall's lists say how large they will be.
XmlWriter::XmlWriter(std::string_view root) : XmlWriter(root, kInitialCapacity) {}

XmlWriter::XmlWriter(std::string_view root, std::size_t capacity) : root_(root) {
  document_.reserve(capacity);
  Reserve(kDeclaration.size() + root_.size() + 2);
  Put(kDeclaration);
  PutOpening(root_);
}

std::string XmlWriter::Finish() {
  Reserve(root_.size() + 3);
  PutClosing(root_);
  document_.resize(used_);
  // Room made for escapes that never came would otherwise stay with a kept answer.
  if (document_.capacity() - used_ > used_ / 4) document_.shrink_to_fit();
  used_ = 0;
  return std::move(document_);
}

void XmlWriter::Grow(std::size_t bytes) {
  // The room is made a step at a time within the capacity asked for: making all of it at once
  // would write the whole estimate, however little of it the answer then takes. Beyond the
  // capacity the string grows geometrically.
  const std::size_t reserved = document_.capacity() - used_;
  document_.resize(used_ + std::max(bytes, std::min(kGrowStep, reserved)));
}

std::string XmlWriter::FieldText(std::string_view name, std::string_view text) {
  XmlWriter piece;
  piece.Field(name, text);
  piece.document_.resize(piece.used_);
  return std::move(piece.document_);
}

std::string XmlWriter::RootText(std::string_view root, std::string_view text) {
  XmlWriter writer(root);
  writer.Reserve(text.size() * kLongestEscape);
  writer.PutEscaped(text);
  return writer.Finish();
}

bool XmlWriter::CanHold(std::string_view text) {
  // Text that is not UTF-8 is refused whole: the service stores only what it can send back.
  for (std::size_t at = 0; at < text.size();) {
    if (text.size() - at >= kChunk && IsPrintableAscii(text.data() + at)) {
      at += kChunk;
      continue;
    }
    const char32_t codePoint = sys::DecodeUtf8(text, at);
    if (codePoint == sys::kNotUtf8 || !IsXmlChar(codePoint)) return false;
  }
  return true;
}

void XmlWriter::PutEscaped(std::string_view text) {
  char* out = document_.data() + used_;
  const char* in = text.data();
  const char* const end = in + text.size();
  while (in != end) {
    if (static_cast<std::size_t>(end - in) >= kChunk && !HasSpecial(in)) {
      std::memcpy(out, in, kChunk);
      in += kChunk;
      out += kChunk;
      continue;
    }
    // A chunk with something to escape, or the last few bytes: one at a time.
    for (const char* stop = std::min(in + kChunk, end); in != stop; ++in) {
      if (!NeedsEscape(*in)) {
        *out++ = *in;
        continue;
      }
      const std::string_view escape = EscapeOf(*in);
      std::memcpy(out, escape.data(), escape.size());
      out += escape.size();
    }
  }
  used_ = static_cast<std::size_t>(out - document_.data());
}

}  // namespace korvana::service
