/*
 * Keeps the fields as a list of pairs, so order is kept and a key may occur more than once. add
 * appends without looking for the key, while set and value stop at the first match. encode and
 * decode turn the list into a body and back.
 */
#include "core/net/form_data.h"

#include <QUrl>

namespace kelvo {

FormData& FormData::add(const QString& key, const QString& value) {
  _fields.append({key, value});
  return *this;
}

FormData& FormData::add(const QString& key, qint64 value) { return add(key, QString::number(value)); }

void FormData::set(const QString& key, const QString& value) {
  for (auto& field : _fields) {
    if (field.first == key) {
      field.second = value;
      return;
    }
  }
  add(key, value);
}

std::optional<QString> FormData::value(const QString& key) const {
  for (const auto& field : _fields) {
    if (field.first == key) return field.second;
  }
  return std::nullopt;
}

QByteArray FormData::encode() const {
  QByteArray body;
  for (const auto& [key, value] : _fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  return body;
}

FormData FormData::decode(const QByteArray& body) {
  FormData form;
  for (const QByteArray& pair : body.split('&')) {
    if (pair.isEmpty()) continue;
    // Only the first equals sign splits: "a=b=c" gives the value "b=c", and "a" alone gives an
    // empty value.
    const int equals = pair.indexOf('=');
    QByteArray key = equals < 0 ? pair : pair.left(equals);
    QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
    // Must come before percent-decoding, so that "a+b%2Bc" becomes "a b+c" and the encoded plus
    // survives.
    key.replace('+', ' ');
    value.replace('+', ' ');
    form.add(QString::fromUtf8(QByteArray::fromPercentEncoding(key)), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
  }
  return form;
}

}  // namespace kelvo
