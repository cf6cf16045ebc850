/*
 * Converts between bytes and Base64 text through libsodium, sizing each buffer first and cutting
 * it to the real length afterwards.
 */
#include "platform/sys/Base64.h"

#include <sodium.h>

namespace sys {

std::string EncodeBase64(std::string_view bytes) {
  const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string text(size, '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(size - 1);  // the terminator
  return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  // Rounded up to be large enough: 8 characters give 9 bytes of room, though they decode to at
  // most 6.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // With `end` passed, decoding may stop early and still succeed, so `end` must also have reached
  // the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace sys
