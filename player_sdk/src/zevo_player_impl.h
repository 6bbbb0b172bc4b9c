// The player object over one engine handle: engine calls, message translation,
// frame forwarding and, for recorded streams, the progress thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "progress_thread.h"
#include "velplayer_api.h"
#include "zevo_player/zevo_player.h"

namespace ZEVO::PLAYER {

// Holds one engine handle and the state that three kinds of thread share: the application's, the
// engine's and the progress thread. The static callbacks recover the object from the user value
// and pass messages to HandleMessage, which updates the atomics and calls the application. play
// starts the progress thread for a recorded stream, and it reports from duration_ and the engine's
// position. The object is created with new and ended by releasePlayer.
class ZEVOPlayerImpl final : public ZEVOPlayer {
 public:
  enum VideoType : int32_t { kLive = 0, kRecorded = 1 };

  ZEVOPlayerImpl(const char* url, int32_t type, const char* options);
  ZEVOPlayerImpl(const ZEVOPlayerImpl&) = delete;
  ZEVOPlayerImpl& operator=(const ZEVOPlayerImpl&) = delete;

  int64_t setPlayerMsgCallback(ZEVOPlayerMsgCallback* callback, int64_t user) override;
  int64_t setPlayerVideoFrameCallback(ZEVOPlayerVideoFrameCallback* callback, int64_t user) override;
  int64_t prepare() override;
  void setPlayerView(void* window) override;
  void reservedOperation() override;
  int64_t play() override;
  int64_t pause() override;
  int64_t stop() override;
  bool seekTo(int32_t seconds) override;
  bool preciseSeekTo(int32_t seconds) override;
  int64_t getCurrentPosition() override;
  int64_t getDuration() override;
  bool setVolume(float volume) override;
  float getVolume() override;
  int64_t setMute(bool mute) override;
  bool isMute() override;
  void setPlaybackRate(float rate) override;
  float getPlaybackRate() override;
  int64_t writeStream(uint32_t type, const void* data, int32_t length, int64_t ptsMs, int64_t dtsMs, int32_t key,
                      const void* audioParams) override;
  void releasePlayer() override;

 private:
  // Only releasePlayer ends the object.
  ~ZEVOPlayerImpl() = default;

  static void OnEngineMessage(int64_t handle, int64_t code, int64_t a1, int64_t a2, int64_t user);
  static void OnEngineFrame(const VelVideoFrame* frame, int64_t user);

  static int64_t OpenEngine(const char* url, int32_t type, const char* options);
  void HandleMessage(int64_t code, int64_t a1, int64_t a2);
  void HandleBuffering(ZEVOPlayerMsgCallback& callback, int64_t user, const BufferingInfo* info);
  void MarkPrepared(ZEVOPlayerMsgCallback& callback, int64_t user);
  void ReportProgress();
  int64_t SeekEngine(int32_t seconds, uint32_t accurate);

  // Zero or negative when the open failed; fixed for the object's life.
  const int64_t handle_;
  const int32_t type_;
  std::atomic<int64_t> duration_{0};
  std::atomic<ZEVOPlayerMsgCallback*> msg_callback_{nullptr};
  std::atomic<ZEVOPlayerVideoFrameCallback*> frame_callback_{nullptr};
  std::atomic<bool> prepared_{false};
  // Set by a seek, cleared when the buffering after it ends.
  std::atomic<bool> seeking_{false};
  std::atomic<bool> buffering_{false};
  std::atomic<int64_t> frame_user_{0};
  std::atomic<int64_t> msg_user_{0};
  // Not atomic: neither engine callbacks nor the progress thread touch it.
  float rate_ = 1.0f;
  // Declared last, so handle_ and the atomics its callback reads are built before it and destroyed
  // after it.
  ProgressThread progress_;
};

}  // namespace ZEVO::PLAYER
