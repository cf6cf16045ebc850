#pragma once

#include <QString>
#include <string>
#include <string_view>

// Conversions between the layer's UTF-16 strings and the toolkit's.

namespace ui::detail {

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::u16string ToU16(const QString& text) { return text.toStdU16String(); }

}  // namespace ui::detail
