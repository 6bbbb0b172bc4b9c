/*
 * Implements the strict field access that the models' fromJson and toJson share. A model first
 * passes its JSON through object(), then asks for fields by key; the optional readers go through
 * find(), which folds missing and null into one case, and end in wrongType() on a mismatch. The
 * write overloads reverse this, with absent becoming null.
 */
#include "core/models/json_fields.h"

#include "core/log/log.h"

#include <string>

namespace kelvo::json_fields {

namespace {

// Does not return, which is why the readers can go on to convert the value right after calling it.
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& value) {
  throw JsonTypeError(std::string("field \"") + key + "\": expected " + expected + ", got " +
                      typeName(value).toStdString());
}

// On a value that is not an object the library's find reports nothing found, so without the
// object() check first, an array would pass as an object whose fields are absent.
const Json* find(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

QString typeName(const Json& value) { return QString::fromLatin1(value.type_name()); }

size_t boundedLength(const Json& list, const char* what) {
  // A list of 1200 entries gives 1000, with a warning that 200 are dropped; exactly 1000 passes
  // silently.
  if (list.size() <= maxListLength) return list.size();
  logW(QStringLiteral("JsonFields"), QStringLiteral("list \"%1\" holds %2 entries: the first %3 are read, %4 dropped")
                                         .arg(QString::fromUtf8(what))
                                         .arg(list.size())
                                         .arg(maxListLength)
                                         .arg(list.size() - maxListLength));
  return maxListLength;
}

const Json& object(const Json& json, const char* what) {
  if (!json.is_object()) {
    throw JsonTypeError(std::string(what) + ": expected an object, got " + typeName(json).toStdString());
  }
  return json;
}

std::optional<QString> text(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongType(key, "text", *value);
  return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> integer(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number_integer()) wrongType(key, "integer", *value);
  // Unsigned values also count as integers, and one above the signed maximum would change its
  // value in the conversion: 9223372036854775808 is refused here.
  if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
    wrongType(key, "64-bit integer", *value);
  }
  return value->get<qint64>();
}

qint64 integerFromText(const Json& object, const char* key) {
  // Looks the key up directly instead of through find(), because this field is required: both a
  // missing key and a null throw.
  const auto found = object.find(key);
  if (found == object.end()) throw JsonTypeError(std::string("field \"") + key + "\": missing");
  if (!found->is_string()) wrongType(key, "integer text", *found);
  bool ok = false;
  // `ok` separates a real "0" from text that does not parse, such as "" or "12.5".
  const qint64 number = QString::fromStdString(found->get<std::string>()).toLongLong(&ok);
  if (!ok) throw JsonTypeError(std::string("field \"") + key + "\": not an integer text");
  return number;
}

std::optional<bool> boolean(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) wrongType(key, "boolean", *value);
  return value->get<bool>();
}

Json write(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }
Json write(const std::optional<qint64>& value) { return value ? Json(*value) : Json(nullptr); }
Json write(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace kelvo::json_fields
