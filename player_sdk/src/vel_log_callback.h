// The engine's log callback: lines of engine levels 0 to 4 go to the tools
// library's logger at the same level; other levels are dropped.
#pragma once

#include <cstdint>

namespace ZEVO::PLAYER {

void VelLogCallBack3(int32_t level, const char* text, int64_t length);

}  // namespace ZEVO::PLAYER
