// The call line's argument text.
#include "argument_log_text.h"

#include <cstdio>

#include "log_text.h"

namespace zevo_interact_plugin {
namespace {

constexpr const char* kUnconvertible = "unconvert";
constexpr const char* kHidden = "***";

bool IsSecret(const std::string& key) { return key == "appKey" || key == "userSign"; }

std::string ValueText(const toolkit::EncodableValue& value) {
  if (const auto* text = value.GetIf<std::string>()) return EscapeLogText(*text);
  if (const auto* number = value.GetIf<int32_t>()) return std::to_string(*number);
  if (const auto* flag = value.GetIf<bool>()) return *flag ? "1" : "0";
  if (const auto* real = value.GetIf<double>()) {
    const int length = std::snprintf(nullptr, 0, "%f", *real);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", *real);
    return text;
  }
  return kUnconvertible;
}

}  // namespace

std::string ArgumentsToLogText(const toolkit::EncodableMap& arguments) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : arguments) {
    const auto* name = key.GetIf<std::string>();
    text += first ? "\"" : ", \"";
    first = false;
    text += name ? EscapeLogText(*name) : kUnconvertible;
    text += "\": \"";
    text += name && IsSecret(*name) ? kHidden : ValueText(value);
    text += "\"";
  }
  return text + "}";
}

}  // namespace zevo_interact_plugin
