/*
 * Keeps settings as texts in one INI file. The object holds only the file's path: each read or
 * write opens its own QSettings on it, so no values are cached here between calls.
 */
#include "platform/ui/Settings.h"

#include <QSettings>
#include <cstdlib>

#include "platform/ui/qt/Text.h"

namespace ui {

using detail::ToQString;

Settings::Settings() : filePath_(DefaultFilePath()) {}

Settings::Settings(std::string filePath) : filePath_(std::move(filePath)) {}

std::string Settings::DefaultFilePath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // Only an absolute path counts. XDG_CONFIG_HOME=/cfg gives /cfg/korvana/korvana.conf; unset or
  // relative, with HOME=/home/u, it gives /home/u/.config/korvana/korvana.conf.
  if (configHome != nullptr && configHome[0] == '/') {
    folder = configHome;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home != nullptr ? home : "") + "/.config";
  }
  return folder + "/korvana/korvana.conf";
}

namespace {

// INI reads an unquoted value with commas as a list; a setting is always one text.
QString TextOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QChar(','));
  return value.toString();
}

}  // namespace

std::u16string Settings::String(std::string_view key, std::u16string_view defaultValue) const {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  QVariant value = file.value(ToQString(key));
  return value.isValid() ? TextOf(value).toStdU16String() : std::u16string(defaultValue);
}

int Settings::Int(std::string_view key, int defaultValue) const {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  bool whole = false;
  // A missing key gives an empty text, which fails to parse like any other non-number. So " 12 "
  // reads as 12, while "12px" and "" give the default.
  int value = TextOf(file.value(ToQString(key))).trimmed().toInt(&whole, 10);
  return whole ? value : defaultValue;
}

bool Settings::Contains(std::string_view key) const {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  return file.contains(ToQString(key));
}

void Settings::SetString(std::string_view key, std::u16string_view value) {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  file.setValue(ToQString(key), ToQString(value));
  // Writes the change out now, so that the next QSettings opened on the file finds it.
  file.sync();
}

}  // namespace ui
