#pragma once

// Protection of small secrets (the remembered password) for the current user.
//
// Bytes are sealed with libsodium's secretbox (XSalsa20-Poly1305) under a random key kept in
// ConfigFolder()/"protect.key", mode 0600, created on first use. The key file is outside the data
// folder, so copying the data folder elsewhere does not carry the key with it.
// Protected form: 24-byte nonce || secretbox output (16-byte tag || ciphertext).

#include <optional>
#include <string>
#include <string_view>

namespace sys {

// Seals the bytes; nullopt when the key cannot be read or created.
std::optional<std::string> ProtectData(std::string_view plain);

// Opens bytes sealed by ProtectData under this user's key; nullopt for bytes that were not (too
// short, tampered, sealed under another key) and when no key can be had.
std::optional<std::string> UnprotectData(std::string_view protectedBytes);

}  // namespace sys
