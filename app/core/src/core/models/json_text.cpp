/*
 * Builds the text by recursion: objects and arrays join the texts of their members, and the
 * remaining kinds use the library's own dump. {"a": [1, "x", null]} becomes {a: [1, x, null]}.
 * Since quotes are dropped, the text "null" and a real null look alike, and the result cannot be
 * parsed back reliably.
 */
#include "core/models/json_text.h"

#include <QStringList>

namespace kelvo {

QString displayText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Json::value_t::object: {
      QStringList parts;
      for (const auto& [key, member] : value.items()) parts << QString::fromStdString(key) + ": " + displayText(member);
      return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Json::value_t::array: {
      QStringList parts;
      for (const Json& element : value) parts << displayText(element);
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default: return QString::fromStdString(value.dump());
  }
}

}  // namespace kelvo
