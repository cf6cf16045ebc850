#pragma once

// Signed files, as the release tool korvana-sign writes them and the Updater checks them.
//
// A signed file is the payload with a trailer appended:
//
//   payload                      any number of bytes (the main program as built)
//   signature                    64 bytes: Ed25519 detached signature of the payload alone
//   magic                        8 bytes: the ASCII text "KVSIGN01"
//
// The trailer is read from the end, so the payload needs no change and no length field. The
// payload is what gets installed: the checker reports its length so that the trailer can be cut
// off. The public key that the check trusts is 32 raw bytes, written in settings as 64 hex digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

using SignPublicKey = std::array<std::uint8_t, 32>;
using SignSecretKey = std::array<std::uint8_t, 64>;

inline constexpr std::string_view kSignatureMagic = "KVSIGN01";
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kSignatureTrailerBytes = kSignatureBytes + kSignatureMagic.size();

// A public key given as 64 hex digits (either case) or as its 32 raw bytes; nullopt otherwise.
std::optional<SignPublicKey> ParseSignPublicKey(std::string_view text);

// The length of the payload when the bytes end in a trailer whose signature the key verifies;
// nullopt for a missing trailer, a wrong magic, a changed payload or signature, or another key.
std::optional<std::size_t> VerifySigned(std::string_view signedBytes, const SignPublicKey& key);

// The same for a whole file; nullopt also when the file cannot be read.
std::optional<std::size_t> VerifySignedFile(const std::filesystem::path& path,
                                            const SignPublicKey& key);

// The trailer to append to a payload: its signature with the secret key, then the magic.
std::string MakeSignatureTrailer(std::string_view payload, const SignSecretKey& secretKey);

// For the release tool: a fresh key pair from the system's random source, the public half of a
// secret key, a secret key given as 128 hex digits (nullopt otherwise), and keys as lower-case hex.
struct SignKeyPair {
  SignPublicKey publicKey;
  SignSecretKey secretKey;
};
std::optional<SignKeyPair> MakeSignKeyPair();
SignPublicKey PublicKeyOf(const SignSecretKey& secretKey);
std::optional<SignSecretKey> ParseSignSecretKey(std::string_view hex);
std::string SignKeyHex(const SignPublicKey& key);
std::string SignKeyHex(const SignSecretKey& key);

}  // namespace sys
