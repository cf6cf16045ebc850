#include "platform/ui/Link.h"

#include <QDesktopServices>
#include <QRegularExpression>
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

// Addresses are stored as the member typed them; a blank inside one is sent as the browser
// would send it.
QString EncodeBlanks(const QString& address) {
  QString encoded;
  encoded.reserve(address.size());
  for (QChar c : address) {
    if (c.isSpace()) {
      encoded += QString::fromLatin1(QUrl::toPercentEncoding(QString(c)));
    } else {
      encoded += c;
    }
  }
  return encoded;
}

}  // namespace

bool IsWebAddress(std::u16string_view url) {
  QUrl parsed(detail::ToQString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty()) return false;
  QString scheme = parsed.scheme();  // lower case after parsing
  return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

std::u16string WebAddressFor(std::u16string_view written) {
  // A scheme is letters, digits, "+", "-" and "." from a letter on, then ":" and no port number;
  // "www.example.com:8080" has none.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])"));
  QString address = EncodeBlanks(detail::ToQString(written).trimmed());
  if (address.isEmpty() || scheme.match(address).hasMatch()) return detail::ToU16(address);
  return u"http://" + detail::ToU16(address);
}

bool OpenLink(std::u16string_view url) {
  std::u16string address = WebAddressFor(url);
  if (!IsWebAddress(address)) return false;
  if (LinkOpener open = CurrentOpener()) {
    open(address);
    return true;
  }
  return QDesktopServices::openUrl(QUrl(detail::ToQString(address), QUrl::StrictMode));
}

void SetLinkOpener(LinkOpener newOpener) {
  std::lock_guard lock(openerLock);
  opener = std::move(newOpener);
}

}  // namespace ui
