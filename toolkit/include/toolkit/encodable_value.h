// The value that travels on every channel.
//
//   toolkit::EncodableMap args{{"textureId", int64_t{3}}, {"url", "https://..."}};
//   const auto* id = args.at("textureId").GetIf<int64_t>();
//   std::optional<int64_t> any = value.LongValue();  // int32 or int64
//
// The alternatives are, in order: null (std::monostate), bool, int32, int64,
// double, string (UTF-8), byte list, int32 list, int64 list, double list, list
// of values and map of values. Values order and compare by alternative first,
// then by content, so any value can be a map key.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/export.h"

namespace toolkit {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, std::vector<uint8_t>,
                 std::vector<int32_t>, std::vector<int64_t>, std::vector<double>, EncodableList, EncodableMap>;

// Holds the variant rather than deriving from it: the standard comparisons of a
// variant that contains containers of itself recurse in their constraints.
class TOOLKIT_EXPORT EncodableValue {
 public:
  EncodableValue() = default;
  // A string literal is text, not a bool (which is what the pointer would convert to).
  EncodableValue(const char* text) : value_(std::string(text)) {}
  template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, EncodableValue> && std::is_constructible_v<EncodableVariant, T &&>)
  EncodableValue(T&& value) : value_(std::forward<T>(value)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  size_t index() const { return value_.index(); }

  template <typename T>
  bool Is() const {
    return std::holds_alternative<T>(value_);
  }
  template <typename T>
  const T* GetIf() const {
    return std::get_if<T>(&value_);
  }
  template <typename T>
  T* GetIf() {
    return std::get_if<T>(&value_);
  }

  // The integer held as int32 or int64; nothing for any other alternative.
  std::optional<int64_t> LongValue() const;

  const EncodableVariant& variant() const { return value_; }
  EncodableVariant& variant() { return value_; }

  friend TOOLKIT_EXPORT bool operator==(const EncodableValue& a, const EncodableValue& b);
  friend TOOLKIT_EXPORT bool operator<(const EncodableValue& a, const EncodableValue& b);

 private:
  EncodableVariant value_;
};

// A readable form for logs and test failures, e.g. {"event": "prepared", "width": 640}.
TOOLKIT_EXPORT std::ostream& operator<<(std::ostream& out, const EncodableValue& value);
TOOLKIT_EXPORT std::string ToDebugString(const EncodableValue& value);

}  // namespace toolkit
