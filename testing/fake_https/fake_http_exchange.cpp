/*
 * Reads headers and form fields out of a received request and wraps a JSON body as a response.
 * Header lookup lowers the wanted name alone, so it relies on the stored names being in lower case
 * already.
 */
#include "fake_http_exchange.h"

namespace kelvo::testing {

QByteArray FakeHttpRequest::header(const QByteArray& name) const {
  const QByteArray wanted = name.toLower();
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return {};
}

QList<QPair<QString, QString>> FakeHttpRequest::form() const {
  QList<QPair<QString, QString>> fields;
  // "a=1%2B2&&b+c&d=x=y" gives a = "1+2", "b c" with an empty value, and d = "x=y", since the
  // first "=" alone splits a pair.
  for (const QByteArray& pair : body.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype equals = pair.indexOf('=');
    QByteArray key = equals < 0 ? pair : pair.left(equals);
    QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
    // In a form body "+" stands for a blank; a literal plus arrives as %2B.
    key.replace('+', ' ');
    value.replace('+', ' ');
    fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
  }
  return fields;
}

FakeHttpResponse FakeHttpResponse::json(const QByteArray& body, int status) {
  return {status, {{"Content-Type", "application/json"}}, body};
}

}  // namespace kelvo::testing
