// The log bridge between the tools library and the engine.
#include "zevo_player/zevo_player_common.h"

#include <cstdint>

#include "sdk_log.h"
#include "vel_log_callback.h"
#include "velplayer_api.h"
#include "zevo_tools/log.h"

namespace ZEVO::PLAYER {

namespace {

// Carries the engine's log lines into the SDK log. SetLogLevel reads the SDK level, installs
// VelLogCallBack3 in the engine, then sets the engine's switch and minimum level to match. From
// then on the engine hands its lines to VelLogCallBack3, which passes them to CLog under
// kSdkLogTag.
constexpr int32_t kEngineDefaultLevel = 2;

}  // namespace

ZEVOPlayerCommon& ZEVOPlayerCommon::GetInstance() {
  static ZEVOPlayerCommon instance;
  return instance;
}

void ZEVOPlayerCommon::SetLogLevel() {
  const int level = ZEVO::ZEVOSdk::GetLogLevel();
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerCommon::SetLogLevel", "setLogLevel:%d", level);
  ZU_ROVAR_Velplayer_setLogCallBack(VelLogCallBack3);
  if (level == ZEVO::ZEVOSdk::E_LOG_NONE) {
    ZU_ROVAR_Velplayer_setLog(0, kEngineDefaultLevel);
  } else if (level >= ZEVO::ZEVOSdk::E_LOG_TRACE && level <= ZEVO::ZEVOSdk::E_LOG_ERROR) {
    ZU_ROVAR_Velplayer_setLog(1, level);
  } else {
    // A level outside trace to error, other than none, still logs, at level 2.
    ZU_ROVAR_Velplayer_setLog(1, kEngineDefaultLevel);
  }
}

void VelLogCallBack3(int32_t level, const char* text, int64_t /*length*/) {
  // The range check keeps the cast to E_LOG_LEVEL below within the known levels.
  if (level < ZEVO::ZEVOSdk::E_LOG_TRACE || level > ZEVO::ZEVOSdk::E_LOG_ERROR || text == nullptr) return;
  ZEVO::ZEVOSdk::CLog::GetInstance().LogA(__FILE__, "VelLogCallBack3", __LINE__,
                                          static_cast<ZEVO::ZEVOSdk::E_LOG_LEVEL>(level), kSdkLogTag, "%s", text);
}

}  // namespace ZEVO::PLAYER
