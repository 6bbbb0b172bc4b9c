/*
 * Reads one list cell and maps its stored index to an action; fromJson keeps any integer, and the
 * range is judged only when functionType() is called.
 */
#include "core/models/local_model.h"

namespace kelvo {

std::optional<LocalFunctionType> LocalModel::functionType() const {
  // The check precedes the cast: 13 gives `test`, 14 gives nullopt.
  if (!functionTypeVar || *functionTypeVar < 0 || *functionTypeVar >= localFunctionTypeCount) return std::nullopt;
  return static_cast<LocalFunctionType>(*functionTypeVar);
}

LocalModel LocalModel::fromJson(const Json& json) {
  using namespace json_fields;
  const Json& o = object(json, "LocalModel");
  return {text(o, "title"), text(o, "webServer"), text(o, "roomServer"), text(o, "iconImage"), text(o, "subTitle"),
          integer(o, "functionTypeVar")};
}

}  // namespace kelvo
