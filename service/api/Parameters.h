#pragma once

// Name=value pairs of a query string or a form body. The client sends form values with only
// five characters escaped and everything else (spaces, "+", line breaks) as it is, so the only
// decoding is of %XX sequences; a "+" stays a plus sign.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvana::service {

class Parameters {
 public:
  // Splits at "&" and at the first "=" of each pair and decodes %XX in names and values.
  // Nothing when a % is not followed by two hex digits, or a name or value is not text that
  // an XML answer can carry (valid UTF-8 without control characters other than tab and line
  // breaks). That is the one rule for text on every store engine: PostgreSQL refuses a zero byte
  // and bytes that are not UTF-8, which SQLite would keep; refused here, they never reach either.
  static std::optional<Parameters> Parse(std::string_view encoded);

  // The value of the last pair with this name; nullptr when there is none.
  const std::string* Find(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace korvana::service
