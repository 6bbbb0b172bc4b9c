// How a recorded-stream player answers its engine's events (the engine's event
// callback; `user` is the player context handle).
#pragma once

namespace vel {

void onRecordedEngineEvent(void* user, int event, void* data);

}  // namespace vel
