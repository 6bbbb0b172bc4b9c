// Strict readers and writers of JSON fields for the backend's models: a field
// of another JSON type fails the whole read with JsonTypeError.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelvo {

using Json = nlohmann::ordered_json;

class JsonTypeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace json_fields {

// Throws unless `json` is an object.
const Json& object(const Json& json, const char* what);
// A JSON string or null/missing (absent).
std::optional<QString> text(const Json& object, const char* key);
// A JSON integer or null/missing (absent); 5.0 is not an integer.
std::optional<qint64> integer(const Json& object, const char* key);
// A JSON string holding a decimal integer; anything else fails.
qint64 integerFromText(const Json& object, const char* key);
// A JSON boolean or null/missing.
std::optional<bool> boolean(const Json& object, const char* key);

template<class Model>
std::optional<Model> nested(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return Model::fromJson(*found);
}

// Lists from the backend are read up to this length: far above a day's
// lessons, a teacher's courses or an account's identities, and low enough
// that a hostile reply cannot have the pages build rows without end.
constexpr size_t maxListLength = 1000;
// How many elements of the JSON list `list` to read: all of them, or the
// first maxListLength with a warning that names `what` and what is dropped.
size_t boundedLength(const Json& list, const char* what);

// A list of objects; null elements stay absent elements.
template<class Model>
std::optional<std::vector<std::optional<Model>>> nestedList(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_array()) throw JsonTypeError(std::string("\"") + key + "\" is not a list");
  std::vector<std::optional<Model>> list;
  const size_t length = boundedLength(*found, key);
  list.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const Json& element = (*found)[i];
    if (element.is_null()) {
      list.push_back(std::nullopt);
    } else {
      list.push_back(Model::fromJson(element));
    }
  }
  return list;
}

Json write(const std::optional<QString>& value);
Json write(const std::optional<qint64>& value);
Json write(const std::optional<bool>& value);

template<class Model>
Json write(const std::optional<Model>& value) {
  return value ? value->toJson() : Json(nullptr);
}

template<class Model>
Json write(const std::optional<std::vector<std::optional<Model>>>& list) {
  if (!list) return nullptr;
  Json array = Json::array();
  for (const auto& element : *list) array.push_back(element ? element->toJson() : Json(nullptr));
  return array;
}

QString typeName(const Json& value);

}  // namespace json_fields
}  // namespace kelvo
