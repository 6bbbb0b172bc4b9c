// The SDK's log bridge: the tools library's level goes to the engine, and the
// engine's lines go to the tools library's logger.
#pragma once

#include "zevo_player/export.h"

namespace ZEVO::PLAYER {

class ZEVO_PLAYER_EXPORT ZEVOPlayerCommon {
 public:
  static ZEVOPlayerCommon& GetInstance();
  // Copies the tools library's current level into the engine and installs the
  // engine's log callback; run at every player and remux creation.
  static void SetLogLevel();

  ZEVOPlayerCommon(const ZEVOPlayerCommon&) = delete;
  ZEVOPlayerCommon& operator=(const ZEVOPlayerCommon&) = delete;

 private:
  ZEVOPlayerCommon() = default;
};

}  // namespace ZEVO::PLAYER
