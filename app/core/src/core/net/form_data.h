// An ordered form of text fields, sent URL-encoded.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace kelvo {

class FormData {
public:
  FormData& add(const QString& key, const QString& value);
  FormData& add(const QString& key, qint64 value);
  // Replaces the value of `key` in place, or appends it.
  void set(const QString& key, const QString& value);
  std::optional<QString> value(const QString& key) const;
  bool isEmpty() const { return _fields.isEmpty(); }
  const QList<QPair<QString, QString>>& fields() const { return _fields; }

  // Every byte outside the unreserved set is percent-encoded, so "+", "&"
  // and "=" in a value arrive as themselves.
  QByteArray encode() const;
  static FormData decode(const QByteArray& body);

private:
  QList<QPair<QString, QString>> _fields;
};

}  // namespace kelvo
