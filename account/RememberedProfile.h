#pragma once

// The remembered login: the file "Profile" in the data folder, in UTF-16LE without byte-order
// mark: the account, "\r\n", then the password protected for this user and written as Base64.
// Nothing follows the password. A second line that is not Base64, or that does not unprotect,
// is a password in plain text (older profiles); a password is never written that way.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvana {

struct RememberedLogin {
  std::u16string account;
  std::u16string password;
};

class RememberedProfile {
 public:
  explicit RememberedProfile(std::filesystem::path path) : path_(std::move(path)) {}

  // "Profile" in the given data folder.
  static RememberedProfile InDataFolder(const std::u16string& dataFolder);

  const std::filesystem::path& Path() const { return path_; }

  // Whether the file is there at all (a profile that exists but cannot be read still counts).
  bool Exists() const;
  // nullopt when the file cannot be opened or read; a missing line gives an empty field.
  std::optional<RememberedLogin> Read() const;
  // What Read() makes of the file's bytes, and the bytes Write() puts into the file (nullopt
  // when the password cannot be protected).
  static RememberedLogin FromFileBytes(std::string_view bytes);
  static std::optional<std::string> ToFileBytes(const RememberedLogin& login);
  // Replaces the file as a whole, mode 0600. False when it could not be written or the password
  // could not be protected; then no password is left in the file.
  bool Write(const RememberedLogin& login) const;
  // A missing file is no failure.
  bool Forget() const;

 private:
  std::filesystem::path path_;
};

}  // namespace korvana
