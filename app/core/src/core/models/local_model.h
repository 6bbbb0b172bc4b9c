// A cell of the personal pages' and the debug page's JSON lists.
#pragma once

#include "core/models/json_fields.h"

#include <optional>

namespace kelvo {

enum class LocalFunctionType {
  password, cleanCache, report, about, userName, studentNumber, mobile, classNumber, update, service, secret,
  noduty, online, test
};
constexpr int localFunctionTypeCount = 14;

struct LocalModel {
  std::optional<QString> title, webServer, roomServer, iconImage, subTitle;
  std::optional<qint64> functionTypeVar;

  // The cell's action, or nullopt for an index outside the enumeration.
  std::optional<LocalFunctionType> functionType() const;
  static LocalModel fromJson(const Json& json);
};

}  // namespace kelvo
