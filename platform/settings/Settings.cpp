/*
 * Reads and writes single settings through Qt's INI support. Each call opens its own QSettings on
 * the stored path, so a Settings object holds nothing but that path and keeps no values between
 * calls. Reads turn the stored value into one text first and interpret that as a string, number or
 * switch.
 */
#include "platform/settings/Settings.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/sys/DataFolder.h"

namespace sys {
namespace {

// The size is passed along because a string_view need not end in a zero.
QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// INI reads an unquoted value with commas as a list; a setting is always one text.
QString TextOf(const QVariant& value) {
  // An unquoted a,b arrives as a list of two and is joined back to "a,b".
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QChar(','));
  return value.toString();
}

}  // namespace

Settings::Settings() : filePath_(DefaultFilePath()) {}

Settings::Settings(std::string filePath) : filePath_(std::move(filePath)) {}

std::string Settings::DefaultFilePath() { return (ConfigFolder() / "korvana.conf").string(); }

std::u16string Settings::String(std::string_view key, std::u16string_view defaultValue) const {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  QVariant value = file.value(ToQString(key));
  return value.isValid() ? TextOf(value).toStdU16String() : std::u16string(defaultValue);
}

int Settings::Int(std::string_view key, int defaultValue) const {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  bool whole = false;
  // A missing key gives an empty text, which fails to convert just as "4x" does, so both end in
  // the default; " 42 " gives 42.
  int value = TextOf(file.value(ToQString(key))).trimmed().toInt(&whole, 10);
  return whole ? value : defaultValue;
}

bool Settings::Bool(std::string_view key, bool defaultValue) const {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  QVariant value = file.value(ToQString(key));
  // Must come before the text test, where a missing key would look like an empty value and read as
  // false.
  if (!value.isValid()) return defaultValue;
  const QString text = TextOf(value).trimmed().toLower();
  return !(text.isEmpty() || text == u"false" || text == u"0" || text == u"off" || text == u"no");
}

bool Settings::Contains(std::string_view key) const {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  return file.contains(ToQString(key));
}

void Settings::SetString(std::string_view key, std::u16string_view value) {
  QSettings file(ToQString(filePath_), QSettings::IniFormat);
  file.setValue(ToQString(key), ToQString(value));
  // Writes the change to the file before returning.
  file.sync();
}

}  // namespace sys
