/*
 * Signs and checks data that ends in a 72-byte trailer, using libsodium's Ed25519 functions. A
 * check goes from the whole file in memory through the trailer's size and magic to the signature,
 * and yields the payload's length; signing builds the same layout. Functions that call into
 * libsodium's signing or hex decoding run sodium_init first, so callers need no setup call.
 */
#include "platform/sys/SignatureCheck.h"

#include <sodium.h>

#include <fstream>
#include <iterator>

namespace sys {
namespace {

static_assert(kSignatureBytes == crypto_sign_BYTES);
static_assert(std::tuple_size_v<SignPublicKey> == crypto_sign_PUBLICKEYBYTES);
static_assert(std::tuple_size_v<SignSecretKey> == crypto_sign_SECRETKEYBYTES);

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  return content;
}

template <std::size_t N>
bool DecodeHex(std::string_view text, std::array<std::uint8_t, N>& bytes) {
  // Two digits per byte: 64 for a public key, 128 for a secret one. sodium_init returns 1 when it
  // has already run, so only a negative result is a failure.
  if (text.size() != N * 2 || sodium_init() < 0) return false;
  std::size_t decoded = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium_hex2bin stops at the first non-hex character and still returns 0.
  // A bad character at index 10 leaves decoded at 5, which the count and end comparisons refuse.
  return sodium_hex2bin(bytes.data(), N, text.data(), text.size(), nullptr, &decoded, &end) == 0 &&
         decoded == N && end == text.data() + text.size();
}

template <std::size_t N>
std::string EncodeHex(const std::array<std::uint8_t, N>& bytes) {
  // sodium_bin2hex also writes a terminating NUL, hence the extra byte, dropped again below.
  std::string hex(N * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), N);
  hex.pop_back();
  return hex;
}

}  // namespace

std::optional<SignPublicKey> ParseSignPublicKey(std::string_view text) {
  SignPublicKey key;
  // The length alone decides: 32 characters are taken as raw bytes, even if all are hex digits.
  if (text.size() == key.size()) {
    std::copy(text.begin(), text.end(), key.begin());
    return key;
  }
  if (!DecodeHex(text, key)) return std::nullopt;
  return key;
}

std::optional<std::size_t> VerifySigned(std::string_view signedBytes, const SignPublicKey& key) {
  // Keeps the subtraction below from wrapping round; exactly 72 bytes means an empty payload.
  if (signedBytes.size() < kSignatureTrailerBytes || sodium_init() < 0) return std::nullopt;
  if (!signedBytes.ends_with(kSignatureMagic)) return std::nullopt;
  std::size_t payloadSize = signedBytes.size() - kSignatureTrailerBytes;
  std::string_view payload = signedBytes.substr(0, payloadSize);
  const unsigned char* signature = Bytes(signedBytes) + payloadSize;
  if (crypto_sign_verify_detached(signature, Bytes(payload), payload.size(), key.data()) != 0) {
    return std::nullopt;
  }
  return payloadSize;
}

std::optional<std::size_t> VerifySignedFile(const std::filesystem::path& path,
                                            const SignPublicKey& key) {
  std::optional<std::string> content = ReadWholeFile(path);
  if (!content) return std::nullopt;
  return VerifySigned(*content, key);
}

std::string MakeSignatureTrailer(std::string_view payload, const SignSecretKey& secretKey) {
  std::string trailer(kSignatureTrailerBytes, '\0');
  if (sodium_init() < 0) return {};
  crypto_sign_detached(reinterpret_cast<unsigned char*>(trailer.data()), nullptr, Bytes(payload),
                       payload.size(), secretKey.data());
  // Overwrites bytes 64 to 71, after the signature, so the size stays 72.
  trailer.replace(kSignatureBytes, kSignatureMagic.size(), kSignatureMagic);
  return trailer;
}

std::optional<SignKeyPair> MakeSignKeyPair() {
  if (sodium_init() < 0) return std::nullopt;
  SignKeyPair pair;
  if (crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data()) != 0) return std::nullopt;
  return pair;
}

SignPublicKey PublicKeyOf(const SignSecretKey& secretKey) {
  SignPublicKey key{};
  // libsodium's secret key is the 32-byte seed followed by the public key, so this only copies the
  // second half.
  if (sodium_init() >= 0) crypto_sign_ed25519_sk_to_pk(key.data(), secretKey.data());
  return key;
}

std::optional<SignSecretKey> ParseSignSecretKey(std::string_view hex) {
  SignSecretKey key;
  if (!DecodeHex(hex, key)) return std::nullopt;
  return key;
}

std::string SignKeyHex(const SignPublicKey& key) { return EncodeHex(key); }

std::string SignKeyHex(const SignSecretKey& key) { return EncodeHex(key); }

}  // namespace sys
