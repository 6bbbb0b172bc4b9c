// One line per SDK operation through the tools library's logger, at the info
// level with the SDK's tag; `function` is the operation's qualified name.
#pragma once

#include "zevo_tools/log.h"

#define ZEVO_SDK_LOG(function, ...)                                                                    \
  ::ZEVO::ZEVOSdk::CLog::GetInstance().LogA(__FILE__, function, __LINE__, ::ZEVO::ZEVOSdk::E_LOG_INFO, \
                                            ::ZEVO::PLAYER::kSdkLogTag, __VA_ARGS__)

namespace ZEVO::PLAYER {

inline constexpr const char* kSdkLogTag = "ZEVO_PLAYER";

}  // namespace ZEVO::PLAYER
