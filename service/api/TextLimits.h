#pragma once

// The longest text the service stores in each field, in bytes of UTF-8 (a Chinese character
// takes three). Generous for what members type; small enough that neither the database, the
// hall answer nor the hall cache can be blown up by one member. Longer values are refused with
// 400. The --help text lists them.

#include <cstddef>

namespace korvana::service {

struct TextLimits {
  static constexpr std::size_t kAccount = 11;  // a mobile-phone number
  static constexpr std::size_t kQq = 20;
  static constexpr std::size_t kShopUrl = 1024;
  static constexpr std::size_t kPrice = 256;
  static constexpr std::size_t kNote = 16000;
  static constexpr std::size_t kChatMessage = 12000;
  static constexpr std::size_t kPassword = 1024;  // hashed, never stored, but hashed in full
  // The shortest password of a new account, in characters.
  static constexpr std::size_t kShortestPassword = 6;
};

}  // namespace korvana::service
