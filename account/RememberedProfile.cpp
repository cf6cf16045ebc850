/*
 * Converts a remembered login to the bytes of its file and back. Write passes through ToFileBytes,
 * which protects the password, encodes it as Base64 and joins it to the account; Read hands the
 * raw bytes to FromFileBytes, which undoes those steps. The anonymous helpers do the UTF-16LE,
 * line and Base64 conversions. The object holds nothing but the path, so each call works on the
 * file as it is then.
 */
#include "account/RememberedProfile.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/sys/AtomicFile.h"
#include "platform/sys/Base64.h"
#include "platform/sys/DataProtection.h"

namespace korvana {
namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

// Low byte first whatever the machine's own byte order: U+767B becomes 7B 76.
std::string ToUtf16Le(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string FromUtf16Le(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // An odd last byte is dropped: five bytes give two units. Without the unsigned casts a byte from
  // 0x80 up could sign-extend and spoil the high half of the unit.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

// Read as text: "\n" ends a line and a "\r" right before it belongs to the line end.
std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  // "a\r\nb" gives "a" and "b". A final "\n" adds no empty line after it, and a "\r" without "\n"
  // stays in the text.
  while (!text.empty()) {
    std::size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    if (end != std::u16string_view::npos && line.ends_with(u'\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::u16string AsciiToWide(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

std::string WideToAscii(std::u16string_view text) {
  std::string ascii;
  for (char16_t unit : text) {
    // One unit outside ASCII empties the whole result, so PasswordFromLine finds nothing to decode
    // and returns the line itself.
    if (unit > 0x7F) return {};
    ascii.push_back(static_cast<char>(unit));
  }
  return ascii;
}

// The stored second line back to the password: protected and Base64, or else plain text.
std::u16string PasswordFromLine(const std::u16string& line) {
  std::optional<std::string> sealed = sys::DecodeBase64(WideToAscii(line));
  if (!sealed || sealed->empty()) return line;
  std::optional<std::string> plain = sys::UnprotectData(*sealed);
  // An odd byte count cannot be whole UTF-16 units, so it was not made by ToFileBytes.
  if (!plain || plain->size() % 2 != 0) return line;
  return FromUtf16Le(*plain);
}

}  // namespace

RememberedProfile RememberedProfile::InDataFolder(const std::u16string& dataFolder) {
  return RememberedProfile(std::filesystem::path(dataFolder) / "Profile");
}

bool RememberedProfile::Exists() const {
  // The link itself is examined, not its target, so a dangling link counts as present. An error
  // other than "not found" counts as present too.
  std::error_code error;
  return std::filesystem::symlink_status(path_, error).type() !=
         std::filesystem::file_type::not_found;
}

std::optional<RememberedLogin> RememberedProfile::Read() const {
  std::ifstream file(path_, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return FromFileBytes(bytes);
}

RememberedLogin RememberedProfile::FromFileBytes(std::string_view bytes) {
  std::u16string text = FromUtf16Le(bytes);
  // A leading mark would otherwise become the first character of the account.
  if (!text.empty() && text.front() == kByteOrderMark) text.erase(0, 1);
  std::vector<std::u16string> lines = Lines(text);
  RememberedLogin login;
  if (!lines.empty()) login.account = lines[0];
  if (lines.size() > 1) login.password = PasswordFromLine(lines[1]);
  return login;
}

std::optional<std::string> RememberedProfile::ToFileBytes(const RememberedLogin& login) {
  std::optional<std::string> sealed = sys::ProtectData(ToUtf16Le(login.password));
  if (!sealed) return std::nullopt;
  return ToUtf16Le(login.account + u"\r\n" + AsciiToWide(sys::EncodeBase64(*sealed)));
}

bool RememberedProfile::Write(const RememberedLogin& login) const {
  std::optional<std::string> bytes = ToFileBytes(login);
  if (!bytes) {
    // Never the password in plain text; nor an older password the member no longer typed.
    Forget();
    return false;
  }
  return sys::WriteFileAtomically(
      path_, *bytes, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

bool RememberedProfile::Forget() const {
  std::error_code error;
  // For a missing file remove returns false but sets no error, which makes this a success.
  std::filesystem::remove(path_, error);
  return !error;
}

}  // namespace korvana
