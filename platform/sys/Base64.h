#pragma once

// Base64 in the standard alphabet with padding, as the remembered profile stores its protected
// password.

#include <optional>
#include <string>
#include <string_view>

namespace sys {

std::string EncodeBase64(std::string_view bytes);

// nullopt for anything that is not exactly one padded standard-alphabet Base64 text (other
// characters, missing padding, white space, trailing bytes).
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace sys
