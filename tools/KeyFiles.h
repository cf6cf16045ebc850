#pragma once

// The release key pair on disk: the secret key as 128 hex digits in a file that only its owner
// may read (mode 0600), the public key as 64 hex digits in the same name with ".pub" added. Hex
// text, so that the public key can be pasted into korvana.conf as it is.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/sys/SignatureCheck.h"

namespace korvana::tools {

std::filesystem::path PublicKeyPathOf(const std::filesystem::path& secretKeyPath);

// Writes a fresh pair. An existing secret key is never replaced unless `overwrite`: a lost
// release key cannot be had back, and every installed Updater trusts it. Returns the public key,
// or nullopt with `problem` saying why.
std::optional<sys::SignPublicKey> WriteNewKeyPair(const std::filesystem::path& secretKeyPath,
                                                  bool overwrite, std::string& problem);

std::optional<sys::SignSecretKey> ReadSecretKey(const std::filesystem::path& path,
                                                std::string& problem);

// A public key file, or the key itself given as 64 hex digits.
std::optional<sys::SignPublicKey> ReadPublicKey(const std::string& fileOrHex, std::string& problem);

}  // namespace korvana::tools
