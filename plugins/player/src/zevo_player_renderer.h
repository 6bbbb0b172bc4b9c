// One player of the player channel: its texture, its event channel and the
// SDK player that renders into the texture and reports through the channel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "event_stream.h"
#include "platform_event_relay.h"
#include "rgba_frame_buffer.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/encodable_value.h"
#include "toolkit/texture_registrar.h"
#include "zevo_player/zevo_player.h"

namespace zevo_player_plugin {

class ZEVOPlayerRenderer final : public ZEVO::PLAYER::ZEVOPlayerVideoFrameCallback,
                                 public ZEVO::PLAYER::ZEVOPlayerMsgCallback {
 public:
  using Relay = PlatformEventRelay<ZEVOPlayerRenderer>;

  // Registers the texture and the event channel named by its id (platform thread).
  ZEVOPlayerRenderer(toolkit::BinaryMessenger* messenger, toolkit::TextureRegistrar* textures,
                     toolkit::TaskRunner& runner, std::weak_ptr<Relay::Directory> directory,
                     toolkit::EncodableMap arguments);
  // Disposes first when Dispose was not called.
  virtual ~ZEVOPlayerRenderer();
  ZEVOPlayerRenderer(const ZEVOPlayerRenderer&) = delete;
  ZEVOPlayerRenderer& operator=(const ZEVOPlayerRenderer&) = delete;

  int64_t texture_id() const { return texture_id_; }
  bool has_player() const { return player_.load() != nullptr; }

  // Channel operations, platform thread. All but PreparePlayer need a player.
  void PreparePlayer();
  void PlayMediaStream();
  void PauseMediaStream();
  void StopMediaStream();
  int64_t CurrentPosition();
  int64_t Duration();
  void SeekTo(int64_t milliseconds);
  double Volume();
  void SetVolume(double volume);
  void SetMute(bool mute);
  void SetPlaybackRate(double rate);
  // Releases the player (no callback runs afterwards), unregisters the texture
  // and frees the frame.
  void Dispose();

  // Sends an event on the sink while the application listens (platform thread).
  void DeliverEvent(const toolkit::EncodableValue& event);

  // Engine's render thread.
  int32_t onVideoFrame(const ZEVO::PLAYER::ZEVOPlayerVideoFrame* frame, int64_t user) override;
  // Toolkit's consumer thread: holds the lock until the record's release callback.
  const toolkit::PixelBuffer* CopyPixelBuffer(size_t width, size_t height);

  // Engine and SDK threads: each builds at most one event and relays it.
  void onPlayerPrepared(int64_t user) override;
  void onPlayerReserved(int64_t user) override;
  void onPlayerFinish(int64_t user) override;
  void onPlayerBufferingBegin(int64_t user) override;
  void onPlayerBufferingUpdate(int32_t percent, int64_t user) override;
  void onPlayerBufferingComplete(int64_t user) override;
  void onPlayerProgress(float fraction, int64_t user) override;
  void onPlayerSizeChanged(int32_t width, int32_t height, int64_t user) override;
  void onPlayerSeekResult(bool ok, int64_t user) override;
  void onPlayerSeekComplete(int64_t user) override;
  void onPlayerError(int32_t what, int32_t extra, int64_t user) override;

 private:
  void ReleasePlayer();
  void PostEvent(const char* name, toolkit::EncodableMap payload = {});

  toolkit::TextureRegistrar* textures_;
  // Before the texture: its copy callback may run as soon as it is registered.
  std::mutex frame_mutex_;  // guards frame_, from a frame copy or a texture copy to its release
  RgbaFrameBuffer frame_;
  int64_t texture_id_ = -1;
  bool texture_registered_ = false;
  std::unique_ptr<EventStream> events_;
  std::atomic<ZEVO::PLAYER::ZEVOPlayer*> player_{nullptr};
  const toolkit::EncodableMap arguments_;
  const ZEVOPlayerRenderer::Relay relay_;
};

}  // namespace zevo_player_plugin
