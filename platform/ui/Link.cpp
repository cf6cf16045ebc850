#include "platform/ui/Link.h"

#include <QDesktopServices>
#include <QUrl>
#include <mutex>

#include "platform/ui/qt/Text.h"

namespace ui {

namespace {

std::mutex openerLock;
LinkOpener opener;

LinkOpener CurrentOpener() {
  std::lock_guard lock(openerLock);
  return opener;
}

}  // namespace

bool IsWebAddress(std::u16string_view url) {
  QUrl parsed(detail::ToQString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty()) return false;
  QString scheme = parsed.scheme();  // lower case after parsing
  return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

bool OpenLink(std::u16string_view url) {
  if (!IsWebAddress(url)) return false;
  if (LinkOpener open = CurrentOpener()) {
    open(std::u16string(url));
    return true;
  }
  return QDesktopServices::openUrl(QUrl(detail::ToQString(url), QUrl::StrictMode));
}

void SetLinkOpener(LinkOpener newOpener) {
  std::lock_guard lock(openerLock);
  opener = std::move(newOpener);
}

}  // namespace ui
