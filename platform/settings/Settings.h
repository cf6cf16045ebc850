#pragma once

// The program's settings file: INI text at $XDG_CONFIG_HOME/korvana/korvana.conf (~/.config when
// XDG_CONFIG_HOME is unset). Read with Qt's INI settings, as it always has been, so every existing
// file reads the same; a library of its own, so that what reads settings needs no window layer.

#include <string>
#include <string_view>

namespace sys {

// Keys may name a section as "Section/key". Reads see the file as it is at the call; any thread.
class Settings {
 public:
  Settings();
  explicit Settings(std::string filePath);

  std::u16string String(std::string_view key, std::u16string_view defaultValue) const;
  // defaultValue also when the stored text is not a whole decimal number.
  int Int(std::string_view key, int defaultValue) const;
  // Off for "false", "0", "off", "no" and an empty value (any letter case, blanks around it); on
  // for any other text. defaultValue when the key is not in the file.
  bool Bool(std::string_view key, bool defaultValue) const;
  bool Contains(std::string_view key) const;
  void SetString(std::string_view key, std::u16string_view value);

  const std::string& FilePath() const { return filePath_; }
  static std::string DefaultFilePath();

 private:
  std::string filePath_;
};

}  // namespace sys
