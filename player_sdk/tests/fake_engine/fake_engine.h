// A scripted stand-in for the engine's exports that the player SDK links, for
// tests of the SDK and the player plug-in without media.
//
//   fake_engine::Reset();
//   ZEVOPlayer* player = CreatePlayerObj("https://h/a.m3u8", "", "", 1, nullptr);
//   const int64_t h = fake_engine::LastHandle();
//   fake_engine::Deliver(h, -999, 0, 0);                 // as the engine's render thread would
//   fake_engine::StartEngineThread(h, [](int64_t h) { fake_engine::DeliverFrame(h, frame); });
//   player->releasePlayer();                            // Close joins the engine threads
//
// Like the real engine, Close returns only once no callback of that handle is
// running, and no callback of it runs afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "velplayer_api.h"

namespace fake_engine {

struct Call {
  std::string name;
  std::vector<int64_t> values;  // integer arguments in order (floats scaled by 1000)
  std::string text;             // the url, path or key argument when there is one
};

// Forgets the calls, the scripts and every player (closing them first).
void Reset();
std::vector<Call> Calls();
std::vector<Call> CallsNamed(const std::string& name);

// The handle of the most recent successful open; 0 before any.
int64_t LastHandle();
bool IsOpen(int64_t handle);
// The next open call fails (returns 0).
void FailNextOpen();
// The raw word that Position answers for the handle.
void SetPositionWord(int64_t handle, int64_t word);
// What getAudioVolume writes; without it the engine leaves the value alone.
void SetReportedVolume(int64_t handle, float volume);

// Calls the handle's message or frame callback on the calling thread; false
// when the handle has none or is closed.
bool Deliver(int64_t handle, int64_t code, int64_t a1, int64_t a2);
bool DeliverFrame(int64_t handle, const VelVideoFrame& frame);
// A thread of the handle's player that runs `step` repeatedly until Close.
void StartEngineThread(int64_t handle, std::function<void(int64_t handle)> step);

// The last log switch and level, and the installed log callback.
std::pair<int, int> LogSetting();
VelLogCallback LogCallback();

// Remux scripts: the next job creation fails; the next start answers `result`;
// the reports each started remux sends from its thread, after which it ends or
// (with `wait_for_stop`) runs until stopped.
void FailNextTranscodeCreate();
void SetStartRemuxResult(int32_t result);
void ScriptRemux(std::vector<std::pair<int64_t, int64_t>> reports, bool wait_for_stop);
int LiveTranscodeJobs();
// How many scripted reports the remux threads have sent since Reset.
int RemuxReportsSent();

}  // namespace fake_engine
