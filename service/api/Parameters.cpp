/*
 * Turns encoded text into decoded pairs, all or nothing: one bad escape or character fails the
 * whole input. Pairs are split before they are decoded, so an escaped "&" (%26) or "=" (%3D) stays
 * part of its name or value.
 */
#include "service/api/Parameters.h"

#include <algorithm>

#include "service/api/XmlWriter.h"

namespace korvana::service {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> DecodePercent(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size());
  // The text between escapes goes over in one piece: a token or a note has none at all.
  for (std::size_t start = 0; start < encoded.size();) {
    const std::size_t percent = std::min(encoded.find('%', start), encoded.size());
    decoded.append(encoded.data() + start, percent - start);
    if (percent == encoded.size()) break;
    // Both digits must lie inside the text: in "a%4" percent is 1 and the size 3, so 1 + 2 >= 3
    // refuses it.
    if (percent + 2 >= encoded.size()) return std::nullopt;
    const int high = HexValue(encoded[percent + 1]);
    const int low = HexValue(encoded[percent + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded.push_back(static_cast<char>(high * 16 + low));
    start = percent + 3;
  }
  // Checked after decoding, because an escape such as %00 can bring in a character the raw text
  // did not show.
  if (!XmlWriter::CanHold(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace

std::optional<Parameters> Parameters::Parse(std::string_view encoded) {
  Parameters parameters;
  while (!encoded.empty()) {
    const std::size_t end = encoded.find('&');
    const std::string_view pair = encoded.substr(0, end);
    encoded = end == std::string_view::npos ? std::string_view() : encoded.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    auto name = DecodePercent(pair.substr(0, equals));
    // A pair without "=" is a name with an empty value.
    auto value = DecodePercent(equals == std::string_view::npos ? std::string_view()
                                                                : pair.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    parameters.pairs_.emplace_back(std::move(*name), std::move(*value));
  }
  return parameters;
}

const std::string* Parameters::Find(std::string_view name) const {
  // Searched from the back, so "a=1&a=2" gives 2.
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

}  // namespace korvana::service
