#include "account/login/full_uri.h"

#include <QUrl>

namespace kelvo::account {

QString encodeFullUri(const QString& text) {
  // Unreserved characters stay by themselves; these are the reserved and
  // punctuation characters that a full URI keeps as well.
  static const QByteArray kept = QByteArrayLiteral(";,/?:@&=+$!*'()#");
  return QString::fromLatin1(QUrl::toPercentEncoding(text, kept));
}

QString decodeFullUri(const QString& text) {
  return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

}  // namespace kelvo::account
