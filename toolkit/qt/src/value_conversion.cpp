// Conversions between channel values and QVariant.
#include "toolkit_qt/value_conversion.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>
#include <QtDebug>
#include <limits>

namespace toolkit::app {
namespace {

// Picks the narrowest channel integer by value, not by source type: 2147483647 becomes int32 and
// 2147483648 becomes int64.
EncodableValue FromInteger(qlonglong value) {
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
    return EncodableValue(static_cast<int32_t>(value));
  }
  return EncodableValue(static_cast<int64_t>(value));
}

// Serves both QVariantMap and QVariantHash, whose iterators share key() and value(). Values go
// back through fromQVariant, so nested maps and lists convert to any depth.
template <typename Map>
EncodableValue FromMap(const Map& map) {
  EncodableMap entries;
  for (auto it = map.begin(); it != map.end(); ++it) entries.emplace(fromQString(it.key()), fromQVariant(it.value()));
  return EncodableValue(std::move(entries));
}

// Handles the mixed EncodableList, whose items recurse through toQVariant, as well as the typed
// number vectors. int64_t is cast to qlonglong because it is a plain long on some platforms and
// would otherwise get a different QVariant type there.
template <typename T>
QVariantList ToList(const std::vector<T>& items) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(items.size()));
  for (const T& item : items) {
    if constexpr (std::is_same_v<T, EncodableValue>) {
      list.append(toQVariant(item));
    } else if constexpr (std::is_same_v<T, int64_t>) {
      list.append(QVariant::fromValue(static_cast<qlonglong>(item)));
    } else {
      list.append(QVariant::fromValue(item));
    }
  }
  return list;
}

}  // namespace

EncodableValue fromQString(const QString& text) { return EncodableValue(text.toStdString()); }

QString toQString(const EncodableValue& value) {
  const auto* text = value.GetIf<std::string>();
  return text ? QString::fromStdString(*text) : QString();
}

// Exact types are matched first, and the looser canConvert tests below see only what is left. The
// order matters, since many Qt types can convert to a string.
EncodableValue fromQVariant(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return EncodableValue();
    case QMetaType::Bool:
      return EncodableValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return FromInteger(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong unsigned_value = value.toULongLong();
      // Values above the int64 maximum have no integer form on the channel, so they travel as the
      // nearest double: 18446744073709551615 arrives as 18446744073709551616.0.
      if (unsigned_value > static_cast<qulonglong>(std::numeric_limits<int64_t>::max())) {
        return EncodableValue(static_cast<double>(unsigned_value));
      }
      return FromInteger(static_cast<qlonglong>(unsigned_value));
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return EncodableValue(value.toDouble());
    case QMetaType::QString:
      return fromQString(value.toString());
    // Needs its own case, because a QByteArray also converts to QString and would otherwise be
    // sent as text.
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      return EncodableValue(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    case QMetaType::QVariantMap:
      return FromMap(value.toMap());
    case QMetaType::QVariantHash:
      return FromMap(value.toHash());
    default:
      break;
  }
  // Takes QVariantList, QStringList and other types that convert to a list. It must precede the
  // string test, since a QStringList also reports that it can convert to QString.
  if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString) {
    EncodableList items;
    for (const QVariant& item : value.toList()) items.push_back(fromQVariant(item));
    return EncodableValue(std::move(items));
  }
  // Types such as QUrl or QDate travel as their text, so the receiver gets a plain string and not
  // the original type.
  if (value.canConvert<QString>()) return fromQString(value.toString());
  qWarning("a %s cannot travel on a channel; sent as null", value.typeName());
  return EncodableValue();
}

// The inverse of fromQVariant, except for integer width: an int64 holding 5 becomes a qlonglong 5,
// and converting that back gives an int32.
QVariant toQVariant(const EncodableValue& value) {
  return std::visit(
      [](const auto& x) -> QVariant {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return QVariant();
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return QVariant::fromValue(static_cast<qlonglong>(x));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return QString::fromStdString(x);
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          return QByteArray(reinterpret_cast<const char*>(x.data()), static_cast<qsizetype>(x.size()));
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          // Keys that are not strings use their text form (1 -> "1").
          QVariantMap map;
          // QVariantMap has string keys only, so an integer key 1 and a string key "1" in the same
          // map fall together and the later one in map order replaces the other.
          for (const auto& [key, item] : x) map.insert(toQVariant(key).toString(), toQVariant(item));
          return map;
        } else if constexpr (std::is_arithmetic_v<T>) {
          // Reached by bool, int32 and double; int64 was taken by its own branch above.
          return QVariant::fromValue(x);
        } else {
          // What remains are the list types, mixed and typed.
          return ToList(x);
        }
      },
      value.variant());
}

}  // namespace toolkit::app
