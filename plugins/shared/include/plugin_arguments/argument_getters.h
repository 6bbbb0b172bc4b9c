// Reading a channel call's argument map: one getter per value type, each with a
// fixed answer for a missing key or a value of another type, so a handler never
// fails on what the application sent.
//
//   const toolkit::EncodableMap* args = plugin_arguments::ArgumentMap(call);
//   if (args == nullptr) return plugin_arguments::ReplyBadArguments(*result);
//   int64_t id = plugin_arguments::GetInt64Arg(*args, "textureId");   // -1 when missing
//
// Plug-ins whose methods may come without arguments read absent arguments as an
// empty map and refuse an empty map only where a method needs arguments:
//
//   const toolkit::EncodableMap* args = plugin_arguments::ArgumentMapOrEmpty(call);
//   if (args == nullptr) return plugin_arguments::ReplyBadArguments(*result);   // not a map
//   if (plugin_arguments::RefuseEmptyArguments(*args, *result)) return;
//
// The integer getters are strict on purpose: the codec carries small integers
// as int32 and large ones as int64, and GetIntArg refuses an int64 rather than
// silently narrowing it; doubles refuse integers.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/encodable_value.h"
#include "toolkit/method_call.h"
#include "toolkit/method_result.h"

namespace plugin_arguments {

inline constexpr const char* kBadArgumentsCode = "Bad Arguments";
inline constexpr const char* kBadArgumentsMessage = "Null constraints arguments received";

// The call's arguments when they are a map; null when absent or of another type.
inline const toolkit::EncodableMap* ArgumentMap(const toolkit::MethodCall& call) {
  return call.arguments().GetIf<toolkit::EncodableMap>();
}

// The call's arguments when they are a map, an empty map when they are absent
// (null); null when they are of another type.
inline const toolkit::EncodableMap* ArgumentMapOrEmpty(const toolkit::MethodCall& call) {
  static const toolkit::EncodableMap kNoArguments;
  return call.arguments().IsNull() ? &kNoArguments : ArgumentMap(call);
}

inline void ReplyBadArguments(toolkit::MethodResult& result) { result.Error(kBadArgumentsCode, kBadArgumentsMessage); }

// For a method that needs arguments: answers "Bad Arguments" and returns true
// when the map is empty, whatever the method would have read from it.
inline bool RefuseEmptyArguments(const toolkit::EncodableMap& args, toolkit::MethodResult& result) {
  if (!args.empty()) return false;
  ReplyBadArguments(result);
  return true;
}

inline const toolkit::EncodableValue* FindArg(const toolkit::EncodableMap& args, const std::string& key) {
  const auto it = args.find(toolkit::EncodableValue(key));
  return it == args.end() ? nullptr : &it->second;
}

inline bool GetBoolArg(const toolkit::EncodableMap& args, const std::string& key) {
  const toolkit::EncodableValue* value = FindArg(args, key);
  const bool* held = value ? value->GetIf<bool>() : nullptr;
  return held ? *held : false;
}

inline int32_t GetIntArg(const toolkit::EncodableMap& args, const std::string& key) {
  const toolkit::EncodableValue* value = FindArg(args, key);
  const int32_t* held = value ? value->GetIf<int32_t>() : nullptr;
  return held ? *held : -1;
}

inline int64_t GetInt64Arg(const toolkit::EncodableMap& args, const std::string& key) {
  const toolkit::EncodableValue* value = FindArg(args, key);
  if (value == nullptr) return -1;
  if (const int64_t* wide = value->GetIf<int64_t>()) return *wide;
  if (const int32_t* narrow = value->GetIf<int32_t>()) return *narrow;
  return -1;
}

inline double GetDoubleArg(const toolkit::EncodableMap& args, const std::string& key) {
  const toolkit::EncodableValue* value = FindArg(args, key);
  const double* held = value ? value->GetIf<double>() : nullptr;
  return held ? *held : 0.0;
}

inline std::string GetStringArg(const toolkit::EncodableMap& args, const std::string& key) {
  const toolkit::EncodableValue* value = FindArg(args, key);
  const std::string* held = value ? value->GetIf<std::string>() : nullptr;
  return held ? *held : std::string();
}

inline toolkit::EncodableMap GetMapArg(const toolkit::EncodableMap& args, const std::string& key) {
  const toolkit::EncodableValue* value = FindArg(args, key);
  const toolkit::EncodableMap* held = value ? value->GetIf<toolkit::EncodableMap>() : nullptr;
  return held ? *held : toolkit::EncodableMap();
}

}  // namespace plugin_arguments
