/*
 * Splits a price text at ASCII and full-width commas into its trimmed, non-empty entries.
 */
#include "service/store/Store.h"

#include <algorithm>

namespace korvana::service {
namespace {

constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C";  // U+FF0C, typed by Chinese IMEs

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> TaskStore::SplitPrices(std::string_view price) {
  std::vector<std::string> prices;
  while (true) {
    const std::size_t ascii = price.find(',');
    const std::size_t wide = price.find(kFullWidthComma);
    // npos is the largest size_t, so the minimum is the nearer comma, and npos only when neither
    // is left.
    const std::size_t end = std::min(ascii, wide);
    const std::string_view one = TrimSpaces(price.substr(0, end));
    if (!one.empty()) prices.emplace_back(one);
    if (end == std::string_view::npos) break;
    // Skips three bytes for the wide comma, one for the ASCII one: "5, ,8" gives "5" and "8".
    price.remove_prefix(end + (end == wide ? kFullWidthComma.size() : 1));
  }
  return prices;
}

}  // namespace korvana::service
