// Channel values from and to Qt types, for the application.
//
//   toolkit::EncodableValue args = toolkit::app::fromQVariant(QVariantMap{{"url", url}, {"videoType", 1}});
//   QVariant back = toolkit::app::toQVariant(reply);
//
// Integers become int32 when they fit and int64 otherwise; doubles stay doubles
// even when whole; an invalid QVariant is null, distinct from an empty map;
// strings are UTF-8 on the wire.
#pragma once

#include <QString>
#include <QVariant>

#include "toolkit/encodable_value.h"

namespace toolkit::app {

EncodableValue fromQVariant(const QVariant& value);
QVariant toQVariant(const EncodableValue& value);

EncodableValue fromQString(const QString& text);
// The text of a string value; a null QString for any other value.
QString toQString(const EncodableValue& value);

}  // namespace toolkit::app
