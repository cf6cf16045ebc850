#include "platform/ui/DesktopNotifier.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <utility>

#include "platform/ui/qt/NotificationBus.h"
#include "platform/ui/qt/Text.h"

namespace ui {

using detail::ToQString;
using detail::ToU16;

DesktopNotifier::DesktopNotifier(std::string busAddress, Log log)
    : bus_(std::make_shared<detail::NotificationBus>(std::move(busAddress), std::move(log))) {
  detail::NotificationBus::Connect(bus_);
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::Notify(Notification notification) { bus_->Notify(std::move(notification)); }

void DesktopNotifier::Withdraw(std::u16string_view tag) { bus_->Withdraw(std::u16string(tag)); }

std::u16string DesktopNotifier::BodyText(std::u16string_view message) {
  QString line;
  for (const QString& part : ToQString(message).split(QChar('\n'))) {
    QString text = part;
    if (text.endsWith(QChar('\r'))) text.chop(1);
    if (!text.isEmpty()) {
      line = text;
      break;
    }
  }
  // Counted in whole characters, so that a cut never splits a letter from its accent or a
  // character outside the basic plane in two.
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
  int count = 0;
  for (qsizetype end = characters.toNextBoundary(); end != -1; end = characters.toNextBoundary()) {
    if (++count == kBodyCharacters) {
      line.truncate(end);
      break;
    }
  }
  return ToU16(line.toHtmlEscaped());
}

}  // namespace ui
