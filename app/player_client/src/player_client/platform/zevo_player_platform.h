// The player as the controllers and views use it: one operation per method of
// the player channel, the event stream of a player and the view of its texture.
#pragma once

#include "player_client/platform/zevo_player_event_stream.h"
#include "toolkit/encodable_value.h"
#include "toolkit_qt/texture_view.h"

#include <QFuture>
#include <QString>
#include <cstdint>

namespace kelvo::player_client {

// Sent as its index: a live stream or a recorded (seekable) one.
enum class VideoType { live = 0, vod = 1 };

class ZevoPlayerPlatform {
public:
  virtual ~ZevoPlayerPlatform() = default;

  // The process-wide player, a MethodChannelZevoPlayer.
  static ZevoPlayerPlatform& instance();

  // Completes with the new player's texture id.
  virtual QFuture<int64_t> createUrlPlayer(const QString& url, const QString& channelId, const QString& uid,
                                           VideoType videoType, const toolkit::EncodableMap& options) = 0;
  virtual QFuture<void> prepareAsync(int64_t textureId) = 0;
  virtual QFuture<void> play(int64_t textureId) = 0;
  virtual QFuture<void> pause(int64_t textureId) = 0;
  virtual QFuture<void> stop(int64_t textureId) = 0;
  virtual QFuture<void> seekto(int64_t textureId, int64_t positionMs) = 0;
  virtual QFuture<void> setMute(int64_t textureId, bool mute) = 0;
  virtual QFuture<void> setPlayBackRate(int64_t textureId, double rate) = 0;
  virtual QFuture<void> setRenderEnabled(int64_t textureId, bool enabled) = 0;
  virtual QFuture<double> getVolume(int64_t textureId) = 0;
  virtual QFuture<void> stopRecorder(int64_t textureId) = 0;
  virtual QFuture<void> disposePlayer(int64_t textureId) = 0;
  virtual ZevoPlayerEventStream playerEventsFor(int64_t textureId) = 0;
  virtual toolkit::app::TextureView* buildView(int64_t textureId, QWidget* parent) = 0;
};

}  // namespace kelvo::player_client
