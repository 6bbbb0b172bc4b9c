// The scripted engine: players by handle, their callbacks and threads, remux jobs.
#include "fake_engine.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>

namespace fake_engine {
namespace {

// Stands in for the engine's C interface so that tests can script it and inspect what was called.
// Each ZU_ROVAR function that changes something records its arguments in one shared Engine and
// acts on Player or RemuxJob objects. Tests set outcomes beforehand, then use Deliver,
// DeliverFrame or StartEngineThread to run the registered callbacks as the engine would. The
// engine mutex guards the records and the players' settings but is not held during a callback,
// since callbacks call the engine again. Closing a player waits for its callbacks and threads.
struct Player {
  VelMsgCallback message = nullptr;
  int64_t message_user = 0;
  VelVideoFrameCallback frame = nullptr;
  int64_t frame_user = 0;
  // Read by the player object as the position in the upper 32 bits and the duration in the lower
  // 32.
  int64_t position_word = 0;
  // Empty until SetReportedVolume is called; until then getAudioVolume leaves the caller's value
  // alone.
  std::optional<float> volume;
  std::atomic<bool> closing{false};
  std::shared_mutex delivering;  // shared while a callback runs; Close takes it whole
  // Changed only while delivering is held whole.
  std::vector<std::thread> threads;
};

// The state of the whole fake. The mutex guards the other fields except reports_sent, which is
// atomic because remux workers count in it without the lock. It also guards the callbacks,
// position word and volume inside each Player.
struct Engine {
  std::mutex mutex;
  std::vector<Call> calls;
  std::map<int64_t, std::shared_ptr<Player>> players;
  // Reset leaves this running on, so a handle kept from an earlier test does not match a player of
  // a later one.
  int64_t next_handle = 1000;
  int64_t last_handle = 0;
  bool fail_next_open = false;
  // The pair -1, -1 means that setLog has not been called since the last Reset.
  std::pair<int, int> log_setting{-1, -1};
  VelLogCallback log_callback = nullptr;
  bool fail_next_transcode = false;
  int32_t start_remux_result = 0;
  std::vector<std::pair<int64_t, int64_t>> remux_reports;
  bool remux_waits = false;
  int live_jobs = 0;
  std::atomic<int> reports_sent{0};
};

Engine& engine() {
  static Engine instance;
  return instance;
}

// Takes the engine mutex itself, and that mutex is not recursive: callers must not hold it.
void Record(std::string name, std::vector<int64_t> values, std::string text = {}) {
  std::lock_guard lock(engine().mutex);
  engine().calls.push_back({std::move(name), std::move(values), std::move(text)});
}

// Hands out shared ownership, so a player stays valid for the caller even if Close removes it from
// the map meanwhile.
std::shared_ptr<Player> Find(int64_t handle) {
  std::lock_guard lock(engine().mutex);
  auto it = engine().players.find(handle);
  return it == engine().players.end() ? nullptr : it->second;
}

int64_t Open() {
  std::lock_guard lock(engine().mutex);
  // The exchange clears the flag, so one open fails and the next succeeds. A failed open uses up
  // no handle and leaves last_handle as it was.
  if (std::exchange(engine().fail_next_open, false)) return 0;
  const int64_t handle = engine().next_handle++;
  engine().players[handle] = std::make_shared<Player>();
  engine().last_handle = handle;
  return handle;
}

// Calls hold integers, so floats are kept in thousandths: 0.5 is recorded as 500 and 1.0 as 1000.
int64_t Scaled(float value) { return static_cast<int64_t>(value * 1000.0f); }

// Setting closing first makes new callbacks turn back and ends the thread loops. The threads are
// taken out under the lock but joined without it: a step may be waiting in CallBack for a shared
// hold, and joining with the lock held would block both sides for good.
void ClosePlayer(const std::shared_ptr<Player>& player) {
  player->closing.store(true);
  std::vector<std::thread> threads;
  {
    std::unique_lock whole(player->delivering);
    threads.swap(player->threads);
  }
  for (auto& thread : threads) thread.join();
  // Waits for callbacks that other threads are running right now.
  std::unique_lock whole(player->delivering);
}

}  // namespace

// Reports come from worker, while the test's thread asks for the stop. The mutex guards stopped,
// and stopped_signal wakes a worker that is waiting for it.
struct RemuxJob {
  TranscodeCallback callback = nullptr;
  int64_t user = 0;
  std::mutex mutex;
  std::condition_variable stopped_signal;
  bool stopped = false;
  std::thread worker;
};

// The players are moved out under the mutex and closed without it, because a callback that is
// still running may need that mutex to finish. live_jobs is kept, so a job that was never closed
// stays visible.
void Reset() {
  std::map<int64_t, std::shared_ptr<Player>> players;
  {
    std::lock_guard lock(engine().mutex);
    players.swap(engine().players);
  }
  for (auto& [handle, player] : players) ClosePlayer(player);
  std::lock_guard lock(engine().mutex);
  Engine& e = engine();
  e.calls.clear();
  e.last_handle = 0;
  e.fail_next_open = false;
  e.log_setting = {-1, -1};
  e.log_callback = nullptr;
  e.fail_next_transcode = false;
  e.start_remux_result = 0;
  e.remux_reports.clear();
  e.remux_waits = false;
  e.reports_sent.store(0);
}

std::vector<Call> Calls() {
  std::lock_guard lock(engine().mutex);
  return engine().calls;
}

// Filters a snapshot, so calls recorded meanwhile are missing; the matches keep the order in which
// they were recorded.
std::vector<Call> CallsNamed(const std::string& name) {
  std::vector<Call> named;
  for (auto& call : Calls()) {
    if (call.name == name) named.push_back(call);
  }
  return named;
}

int64_t LastHandle() {
  std::lock_guard lock(engine().mutex);
  return engine().last_handle;
}

bool IsOpen(int64_t handle) { return Find(handle) != nullptr; }

void FailNextOpen() {
  std::lock_guard lock(engine().mutex);
  engine().fail_next_open = true;
}

void SetPositionWord(int64_t handle, int64_t word) {
  if (auto player = Find(handle)) {
    std::lock_guard lock(engine().mutex);
    player->position_word = word;
  }
}

void SetReportedVolume(int64_t handle, float volume) {
  if (auto player = Find(handle)) {
    std::lock_guard lock(engine().mutex);
    player->volume = volume;
  }
}

// Runs `call` with one of the player's callbacks and its user value, as an
// engine thread of that player would; Close waits for it.
template <typename Callback, typename Call>
bool CallBack(int64_t handle, Callback Player::*callback_member, int64_t Player::*user_member, Call call) {
  auto player = Find(handle);
  if (!player) return false;
  // Held for the length of the callback, which is what makes Close wait. Shared holds let several
  // threads deliver at once. A callback must not close its own handle, as Close would wait for the
  // hold of the thread it runs on.
  std::shared_lock delivering(player->delivering);
  // Checked after the hold is taken: if Close got in first, the callback must not run.
  if (player->closing.load()) return false;
  Callback callback;
  int64_t user;
  {
    // Covers just the copying. The callback may ask for the position or record a call, and both
    // take this mutex.
    std::lock_guard lock(engine().mutex);
    callback = (*player).*callback_member;
    user = (*player).*user_member;
  }
  if (callback == nullptr) return false;
  call(callback, user);
  return true;
}

// Runs the message callback on the calling thread and returns once it is done. False means that it
// did not run: unknown handle, player closing, or no callback set.
bool Deliver(int64_t handle, int64_t code, int64_t a1, int64_t a2) {
  return CallBack(handle, &Player::message, &Player::message_user,
                  [&](VelMsgCallback callback, int64_t user) { callback(handle, code, a1, a2, user); });
}

bool DeliverFrame(int64_t handle, const VelVideoFrame& frame) {
  return CallBack(handle, &Player::frame, &Player::frame_user,
                  [&](VelVideoFrameCallback callback, int64_t user) { callback(&frame, user); });
}

void StartEngineThread(int64_t handle, std::function<void(int64_t handle)> step) {
  auto player = Find(handle);
  if (!player) return;
  std::unique_lock whole(player->delivering);
  // Joined by Close (or Reset) of the handle.
  player->threads.emplace_back([player = player.get(), handle, step = std::move(step)] {
    while (!player->closing.load()) step(handle);
  });
}

std::pair<int, int> LogSetting() {
  std::lock_guard lock(engine().mutex);
  return engine().log_setting;
}

VelLogCallback LogCallback() {
  std::lock_guard lock(engine().mutex);
  return engine().log_callback;
}

void FailNextTranscodeCreate() {
  std::lock_guard lock(engine().mutex);
  engine().fail_next_transcode = true;
}

// Any value but 0 is what startRemux returns from then on, without starting a worker, until it is
// set to 0 or Reset.
void SetStartRemuxResult(int32_t result) {
  std::lock_guard lock(engine().mutex);
  engine().start_remux_result = result;
}

// Sets the kind and value pairs that a worker sends in order. A start copies them, so the script
// also serves later starts until it is replaced.
void ScriptRemux(std::vector<std::pair<int64_t, int64_t>> reports, bool wait_for_stop) {
  std::lock_guard lock(engine().mutex);
  engine().remux_reports = std::move(reports);
  engine().remux_waits = wait_for_stop;
}

int RemuxReportsSent() { return engine().reports_sent.load(); }

int LiveTranscodeJobs() {
  std::lock_guard lock(engine().mutex);
  return engine().live_jobs;
}

}  // namespace fake_engine

using fake_engine::engine;
using fake_engine::Find;
using fake_engine::Open;
using fake_engine::Record;
using fake_engine::Scaled;

// Gives the C interface's job type its body, so job pointers lead straight to the RemuxJob fields.
struct Transcode : fake_engine::RemuxJob {};

extern "C" {

int64_t ZU_ROVAR_Velplayer_Init(void) {
  Record("Init", {});
  return 0;
}

void ZU_ROVAR_Velplayer_setLog(uint8_t enable, int32_t minimumLevel) {
  Record("setLog", {enable, minimumLevel});
  std::lock_guard lock(engine().mutex);
  engine().log_setting = {enable, minimumLevel};
}

void ZU_ROVAR_Velplayer_setLogCallBack(VelLogCallback callback) {
  Record("setLogCallBack", {callback != nullptr});
  std::lock_guard lock(engine().mutex);
  engine().log_callback = callback;
}

int64_t ZU_ROVAR_Velplayer_OpenVideoUrl(const char* url, const char* sid, int32_t appFlag) {
  // Opened before recording so that the handle can be the last recorded value; a failed open is
  // recorded with 0.
  const int64_t handle = Open();
  Record("OpenVideoUrl", {appFlag, sid != nullptr, handle}, url ? url : "");
  return handle;
}

int64_t ZU_ROVAR_Velplayer_Open(const PlaySession* session, const char* sid) {
  // Returns before anything is opened or recorded.
  if (session == nullptr) return VEL_ERR_UNKNOWN_HANDLE;
  const int64_t handle = Open();
  Record("Open", {session->hevc, session->externalInput, sid != nullptr, handle});
  return handle;
}

int64_t ZU_ROVAR_Velplayer_OpenHls(const char* url, void* opaqueA, int64_t startPositionMs, void* opaqueB,
                                   void* opaqueC, int32_t accurateSeek, const char* sid) {
  const int64_t handle = Open();
  Record("OpenHls",
         {reinterpret_cast<int64_t>(opaqueA), startPositionMs, reinterpret_cast<int64_t>(opaqueB),
          reinterpret_cast<int64_t>(opaqueC), accurateSeek, sid != nullptr, handle},
         url ? url : "");
  return handle;
}

int64_t ZU_ROVAR_Velplayer_Play_Live(int64_t h) {
  // Recorded before the handle is looked up, so calls on unknown handles show up in the list too.
  Record("Play_Live", {h});
  return Find(h) ? 0 : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_Stop(int64_t h) {
  Record("Stop", {h});
  return 0;
}

int64_t ZU_ROVAR_Velplayer_Close(int64_t h, int32_t reason) {
  Record("Close", {h, reason});
  std::shared_ptr<fake_engine::Player> player;
  {
    std::lock_guard lock(engine().mutex);
    auto it = engine().players.find(h);
    if (it == engine().players.end()) return VEL_ERR_UNKNOWN_HANDLE;
    player = it->second;
    // Removed from the map before the waiting starts: from here on lookups fail, and a second
    // Close gets the unknown-handle code. The local pointer keeps the player alive until
    // ClosePlayer is done.
    engine().players.erase(it);
  }
  fake_engine::ClosePlayer(player);
  return 0;
}

int64_t ZU_ROVAR_Velplayer_Pause(int64_t h, uint32_t pause, uint32_t withAudio) {
  Record("Pause", {h, pause, withAudio});
  // An open player gives 1 here, where most other calls give 0.
  return Find(h) ? 1 : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_SeekTo(int64_t h, uint32_t positionMs, uint32_t accurate) {
  Record("SeekTo", {h, positionMs, accurate});
  return Find(h) ? 0 : VEL_ERR_UNKNOWN_HANDLE;
}

// Leaves no entry in the list, so a progress thread that polls it does not add to the recorded
// calls.
int64_t ZU_ROVAR_Velplayer_Position(int64_t h) {
  auto player = Find(h);
  if (!player) return VEL_ERR_UNKNOWN_HANDLE;
  std::lock_guard lock(engine().mutex);
  return player->position_word;
}

void ZU_ROVAR_Velplayer_setPlayBackRate(int64_t h, float rate) { Record("setPlayBackRate", {h, Scaled(rate)}); }

int64_t ZU_ROVAR_Velplayer_SetMsgCallBack(VelMsgCallback callback, int64_t user, int64_t h) {
  Record("SetMsgCallBack", {user, h});
  auto player = Find(h);
  if (!player) return VEL_ERR_UNKNOWN_HANDLE;
  std::lock_guard lock(engine().mutex);
  player->message = callback;
  player->message_user = user;
  return 0;
}

int64_t ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(int64_t h, VelVideoFrameCallback callback, int64_t user) {
  Record("SetVelVideoFrameCallBack", {h, user});
  // An unknown handle is ignored and still yields 0, unlike in SetMsgCallBack.
  if (auto player = Find(h)) {
    std::lock_guard lock(engine().mutex);
    player->frame = callback;
    player->frame_user = user;
  }
  return 0;
}

int64_t ZU_ROVAR_Velplayer_setAudioVolume(int64_t h, float volume) {
  Record("setAudioVolume", {h, Scaled(volume)});
  return 0;
}

int64_t ZU_ROVAR_Velplayer_getAudioVolume(int64_t h, float* volume) {
  if (volume == nullptr) return VEL_ERR_UNKNOWN_HANDLE;
  if (auto player = Find(h)) {
    std::lock_guard lock(engine().mutex);
    // Without a reported volume the caller's value is left as it was, so getVolume answers with
    // its preset 1.0.
    if (player->volume) *volume = *player->volume;
  }
  return 0;
}

void ZU_ROVAR_Velplayer_setView(int64_t h, void* nativeWindow) {
  Record("setView", {h, reinterpret_cast<int64_t>(nativeWindow)});
}

int64_t ZU_ROVAR_Velplayer_writeStream(int64_t h, uint32_t type, const void* /*data*/, int32_t length, int64_t ptsMs,
                                       int64_t dtsMs, int32_t key, const AudioParams* /*audioParams*/) {
  Record("writeStream", {h, type, length, ptsMs, dtsMs, key});
  return Find(h) ? 0 : -1;
}

Transcode* ZU_ROVAR_Transcode_create(void) {
  Record("Transcode_create", {});
  std::lock_guard lock(engine().mutex);
  // Fails one creation and clears the flag; the failed one is not counted as a live job.
  if (std::exchange(engine().fail_next_transcode, false)) return nullptr;
  ++engine().live_jobs;
  return new Transcode();
}

int32_t ZU_ROVAR_Trancode_startRemux(Transcode* job, const char* url, int64_t startMs, int64_t endMs, const char* key,
                                     int32_t keyType, const char* outputPath, TranscodeCallback callback,
                                     int64_t user) {
  // Recorded ahead of the checks, so refused starts are listed too. The text joins address, key
  // and output path with a bar between them.
  Record("Trancode_startRemux", {startMs, endMs, keyType, user},
         std::string(url ? url : "") + "|" + (key ? key : "") + "|" + (outputPath ? outputPath : ""));
  std::vector<std::pair<int64_t, int64_t>> reports;
  bool waits;
  {
    std::lock_guard lock(engine().mutex);
    // Comes before the worker is created, so a refused start leaves nothing to join.
    if (engine().start_remux_result != 0) return engine().start_remux_result;
    reports = engine().remux_reports;
    waits = engine().remux_waits;
  }
  if (job == nullptr || callback == nullptr) return -1;
  job->callback = callback;
  job->user = user;
  // Cleared so that a job stopped earlier can run again; otherwise the new worker would return
  // before its first report.
  job->stopped = false;
  // Joined by stopRemux, or by close when the caller never stopped it.
  job->worker = std::thread([job, reports = std::move(reports), waits] {
    for (const auto& [kind, value] : reports) {
      {
        // Locked for the check alone. Were it held during the callback, stopRemux could not set
        // the flag until the report was over.
        std::lock_guard lock(job->mutex);
        if (job->stopped) return;
      }
      job->callback(kind, value, job->user);
      // Counted after the callback has returned, so the number never includes a report still being
      // handled.
      ++engine().reports_sent;
    }
    if (!waits) return;
    std::unique_lock lock(job->mutex);
    // The predicate covers a stop that came before the wait began, whose notification would
    // otherwise be missed.
    job->stopped_signal.wait(lock, [job] { return job->stopped; });
  });
  return 0;
}

int32_t ZU_ROVAR_Transcode_stopRemux(Transcode* job) {
  Record("Transcode_stopRemux", {});
  if (job == nullptr) return -1;
  {
    std::lock_guard lock(job->mutex);
    job->stopped = true;
  }
  job->stopped_signal.notify_all();
  // Joined after the job's mutex is released, because the worker needs that mutex to see the flag.
  // A job with no worker skips this and still gives 0. Once it returns, no further report can
  // come.
  if (job->worker.joinable()) job->worker.join();
  return 0;
}

int32_t ZU_ROVAR_Transcode_close(Transcode* job) {
  Record("Transcode_close", {});
  if (job == nullptr) return -1;
  // Does not set stopped: a job scripted to wait has to be stopped before it is closed, or this
  // join does not return.
  if (job->worker.joinable()) job->worker.join();
  delete job;
  std::lock_guard lock(engine().mutex);
  // Counted down after the worker is joined and the job deleted, so a count of 0 means that no job
  // remains.
  --engine().live_jobs;
  return 0;
}

}  // extern "C"
