// Records what the library reports, from its threads, as readable lines:
// events as "OnRelaySN(relay-r1-1, u1, cam)", frames per source and stream.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zevo_interact/interact_callbacks.h"

namespace zevo_interact_test {

// Collects callbacks arriving on library threads so that a test thread can wait for them and
// examine them. The event callbacks format a line and hand it to Add, while the frame callbacks go
// through AddFrame, which copies the pixels. Both store under one mutex and wake waiting tests. A
// test usually waits for a number of entries and then takes them, which empties the store for the
// next step.
struct FrameRecord {
  std::string uid;
  std::string stream_name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// One object implements all three callback interfaces, so events and frames share a single lock
// and a single condition variable.
class SimulationRecorder final : public ZEVO::INTERACT::IZEVOInteractCallback,
                                 public ZEVO::INTERACT::IZEVOInteractLocalVideoRenderCallback,
                                 public ZEVO::INTERACT::IZEVOInteractRemoteVideoRenderCallback {
 public:
  // Handing over the list leaves an empty one behind, so a following WaitForEvents counts from
  // zero again, not from the start of the test.
  std::vector<std::string> TakeEvents() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
  // Waits (real clock) until `count` events have arrived; false after `limit`.
  bool WaitForEvents(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // The condition is tested under the lock before sleeping and after each wake-up, so events
    // that arrived earlier count and spurious wake-ups do no harm. On timeout the result is the
    // condition's last value.
    return changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
  }
  bool WaitForFrames(const std::string& key, size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // Looking up an unknown key creates an empty list, so waiting can begin before the first frame
    // of that stream. A misspelt key therefore shows up only as a timeout.
    return changed_.wait_for(lock, limit, [&] { return frames_[key].size() >= count; });
  }
  // Frames by "camera/", "remote/" or "capture/" followed by the stream name.
  std::vector<FrameRecord> TakeFrames(const std::string& key) {
    std::lock_guard lock(mutex_);
    return std::exchange(frames_[key], {});
  }
  // Unlike TakeFrames this leaves the frames stored, so it can be polled while a stream is
  // running.
  size_t FrameCount(const std::string& key) {
    std::lock_guard lock(mutex_);
    return frames_[key].size();
  }
  // The set is returned as a copy, because library threads may insert into the original as soon as
  // the lock is released.
  std::set<std::thread::id> EventThreads() {
    std::lock_guard lock(mutex_);
    return event_threads_;
  }
  std::set<std::thread::id> FrameThreads() {
    std::lock_guard lock(mutex_);
    return frame_threads_;
  }
  // Set to see each frame while it is delivered (runs on the library's thread).
  std::function<void()> on_frame;
  // Add and AddFrame raise this count for a call that arrives while `released` is true. The class
  // does not set that flag itself; its user does. Both are atomic because they are used before the
  // mutex is taken.
  std::atomic<int> calls_after_release{0};
  std::atomic<bool> released{false};

  void OnError(int32_t error) override { Add("OnError(" + std::to_string(error) + ")"); }
  void OnEngineLoaded() override { Add("OnEngineLoaded()"); }
  void OnJoinChannelSuccess(const char* channel, const char* uid) override {
    // The first literal is made a std::string because two plain C strings cannot be joined with +.
    Add(std::string("OnJoinChannelSuccess(") + channel + ", " + uid + ")");
  }
  void OnLeaveChannel() override { Add("OnLeaveChannel()"); }
  void OnClientRoleChanged(int32_t new_role, int32_t old_role) override {
    Add("OnClientRoleChanged(" + std::to_string(new_role) + ", " + std::to_string(old_role) + ")");
  }
  void OnConnectionInterrupted() override { Add("OnConnectionInterrupted()"); }
  void OnConnectionLost() override { Add("OnConnectionLost()"); }
  void OnUserJoined(const char* uid) override { Add(std::string("OnUserJoined(") + uid + ")"); }
  void OnUserOffline(const char* uid) override { Add(std::string("OnUserOffline(") + uid + ")"); }
  void OnUserMuteVideo(const char* uid, const char* stream, bool muted) override {
    Add(std::string("OnUserMuteVideo(") + uid + ", " + stream + ", " + (muted ? "true" : "false") + ")");
  }
  void OnLocalVideoStats(const ZEVO::INTERACT::LocalVideoStats& stats) override {
    // The JSON is read by its stated length, so it needs no terminating NUL, and it is copied into
    // the line before the callback returns.
    Add("OnLocalVideoStats(" + std::to_string(stats.width) + "x" + std::to_string(stats.height) + ", " +
        std::string(stats.statsJson, static_cast<size_t>(stats.statsJsonLength)) + ")");
  }
  void OnRemoteVideoStats(const ZEVO::INTERACT::RemoteVideoStats& stats) override {
    Add(std::string("OnRemoteVideoStats(") + stats.uid + ", " + std::to_string(stats.width) + "x" +
        std::to_string(stats.height) + ", " + std::string(stats.statsJson, static_cast<size_t>(stats.statsJsonLength)) +
        ")");
  }
  void OnVideoSizeChanged(const char* uid, const char* stream, int32_t width, int32_t height) override {
    Add(std::string("OnVideoSizeChanged(") + uid + ", " + stream + ", " + std::to_string(width) + "x" +
        std::to_string(height) + ")");
  }
  void OnAudioVolumeIndication(const ZEVO::INTERACT::AudioVolumeInfo* speakers, int32_t count) override {
    std::string line = "OnAudioVolumeIndication(";
    // Only the uids are recorded, not the volumes: two speakers give "OnAudioVolumeIndication(u1,
    // u2)" and a count of 0 gives empty brackets.
    for (int32_t i = 0; i < count; ++i) line += std::string(i == 0 ? "" : ", ") + speakers[i].uid;
    Add(line + ")");
  }
  void OnAudioDeviceStateChanged(const char* id, int32_t type, int32_t state) override {
    Add(std::string("OnAudioDeviceStateChanged(") + id + ", " + std::to_string(type) + ", " + std::to_string(state) +
        ")");
  }
  void OnAudioDefaultDeviceChanged(const char* id, int32_t type) override {
    Add(std::string("OnAudioDefaultDeviceChanged(") + id + ", " + std::to_string(type) + ")");
  }
  void OnVideoDeviceStateChanged(const char* id, int32_t state) override {
    Add(std::string("OnVideoDeviceStateChanged(") + id + ", " + std::to_string(state) + ")");
  }
  void OnRelaySN(const char* relay, const char* uid, const char* stream) override {
    Add(std::string("OnRelaySN(") + relay + ", " + uid + ", " + stream + ")");
  }
  void OnScreenSourceList(const ZEVO::INTERACT::ScreenCaptureSourceInfo* sources, int32_t count) override {
    Add("OnScreenSourceList(" + Sources(sources, count) + ")");
  }
  void OnWindowSourceList(const ZEVO::INTERACT::ScreenCaptureSourceInfo* sources, int32_t count) override {
    Add("OnWindowSourceList(" + Sources(sources, count) + ")");
  }
  void OnWindowSourceBuffer(const ZEVO::INTERACT::ScreenCaptureSourceInfo& source) override {
    // A single source is passed as a list of one, so it reads exactly like an entry of the two
    // list events.
    Add("OnWindowSourceBuffer(" + Sources(&source, 1) + ")");
  }
  void OnExtraStreamPublishSuccess(const char* uid, const char* stream) override {
    Add(std::string("OnExtraStreamPublishSuccess(") + uid + ", " + stream + ")");
  }
  void OnExtraStreamEvent(const char* uid, const char* stream, int32_t event) override {
    Add(std::string("OnExtraStreamEvent(") + uid + ", " + stream + ", " + std::to_string(event) + ")");
  }
  void OnStreamPublishFailed(const char* uid, const char* stream, int32_t source_type) override {
    Add(std::string("OnStreamPublishFailed(") + uid + ", " + stream + ", " + std::to_string(source_type) + ")");
  }
  void OnUpdateLocalStreamSuccess(const char* uid, const char* stream, int32_t source_type) override {
    Add(std::string("OnUpdateLocalStreamSuccess(") + uid + ", " + stream + ", " + std::to_string(source_type) + ")");
  }

  // The frame callbacks differ only in their prefix, which keeps a stream that is both sent and
  // received apart: "camera/cam" and "remote/cam" are separate lists.
  bool OnLocalVideoFrame(const char* uid, const char* stream, const ZEVO::INTERACT::VideoFrameInfo& frame) override {
    return AddFrame("camera/", uid, stream, frame);
  }
  bool OnScreenCaptureVideoFrame(const char* uid, const char* stream,
                                 const ZEVO::INTERACT::VideoFrameInfo& frame) override {
    return AddFrame("capture/", uid, stream, frame);
  }
  bool OnRemoteVideoFrame(const char* uid, const char* stream, const ZEVO::INTERACT::VideoFrameInfo& frame) override {
    return AddFrame("remote/", uid, stream, frame);
  }

 private:
  // "id name WxH" of each source; a thumbnail's size only when it has pixels.
  static std::string Sources(const ZEVO::INTERACT::ScreenCaptureSourceInfo* sources, int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
      const auto& source = sources[i];
      // Entries are separated by a semicolon, as in "1 Screen 1; 2 Screen 2", since names may hold
      // spaces.
      text += (i == 0 ? "" : "; ") + std::to_string(source.id) + " " + source.name;
      if (source.thumbnail.data != nullptr) {
        text += " " + std::to_string(source.thumbnail.width) + "x" + std::to_string(source.thumbnail.height);
      }
    }
    return text;
  }

  void Add(std::string line) {
    // The check comes before the lock, so a late call is counted even if it then has to wait for
    // the mutex.
    if (released) ++calls_after_release;
    std::lock_guard lock(mutex_);
    event_threads_.insert(std::this_thread::get_id());
    events_.push_back(std::move(line));
    // Tests waiting for events and tests waiting for frames sleep on the same condition variable,
    // so all are woken and each tests its own condition.
    changed_.notify_all();
  }

  bool AddFrame(const char* prefix, const char* uid, const char* stream, const ZEVO::INTERACT::VideoFrameInfo& frame) {
    if (released) ++calls_after_release;
    // The hook runs before the mutex is taken, so it may call methods such as FrameCount without
    // deadlocking; the current frame is not stored yet at that point. Set it before frames start
    // to arrive, because access to it is not synchronised.
    if (on_frame) on_frame();
    FrameRecord record{uid, stream, frame.width, frame.height, {}};
    // A frame without data or in another format is still stored with its size and counts for
    // WaitForFrames, but its pixels stay empty.
    if (frame.data != nullptr && frame.format == ZEVO::INTERACT::kVideoFrameFormatRGBA) {
      // The pixels are copied so that the record does not depend on the library's buffer after the
      // callback. A 640 x 360 frame takes 921600 bytes; copying them before locking keeps other
      // threads from waiting.
      record.pixels.assign(frame.data, frame.data + static_cast<size_t>(frame.width) * frame.height * 4);
    }
    std::lock_guard lock(mutex_);
    frame_threads_.insert(std::this_thread::get_id());
    // std::move is only a cast here: the key is built from the stream name before push_back
    // actually moves the record.
    frames_[prefix + record.stream_name].push_back(std::move(record));
    changed_.notify_all();
    return true;
  }

  // Guards the events, the frames and both thread sets. It is not recursive, so a method that
  // holds it must not call another one that locks.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::map<std::string, std::vector<FrameRecord>> frames_;
  std::set<std::thread::id> event_threads_;
  std::set<std::thread::id> frame_threads_;
};

}  // namespace zevo_interact_test
