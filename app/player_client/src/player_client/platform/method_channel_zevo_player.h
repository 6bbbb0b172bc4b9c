// The player over the player channel: each operation sends its method with
// the argument map of the channel's contract and awaits the reply.
#pragma once

#include "player_client/platform/zevo_player_platform.h"

namespace kelvo::player_client {

// Has no data members, so its methods work from the texture id they are given and one instance
// serves several players.
class MethodChannelZevoPlayer : public ZevoPlayerPlatform {
public:
  static constexpr const char* channelName = "com.norvane.hearthnet/zevoplayer/player";
  // The texture id is appended in decimal: player 11 has its events on the channel that ends in
  // "events#11".
  static constexpr const char* eventChannelPrefix = "com.norvane.hearthnet/zevoplayer/player/events#";

  QFuture<int64_t> createUrlPlayer(const QString& url, const QString& channelId, const QString& uid,
                                   VideoType videoType, const toolkit::EncodableMap& options) override;
  QFuture<void> prepareAsync(int64_t textureId) override;
  QFuture<void> play(int64_t textureId) override;
  QFuture<void> pause(int64_t textureId) override;
  QFuture<void> stop(int64_t textureId) override;
  QFuture<void> seekto(int64_t textureId, int64_t positionMs) override;
  QFuture<void> setMute(int64_t textureId, bool mute) override;
  QFuture<void> setPlayBackRate(int64_t textureId, double rate) override;
  QFuture<void> setRenderEnabled(int64_t textureId, bool enabled) override;
  QFuture<double> getVolume(int64_t textureId) override;
  QFuture<void> stopRecorder(int64_t textureId) override;
  QFuture<void> disposePlayer(int64_t textureId) override;
  // Only names the channel; listening starts with the returned stream's listen().
  ZevoPlayerEventStream playerEventsFor(int64_t textureId) override;
  toolkit::app::TextureView* buildView(int64_t textureId, QWidget* parent) override;

private:
  // Takes the map by value so that callers can build it in place; yields the raw reply, for
  // methods whose result matters.
  QFuture<toolkit::EncodableValue> invoke(const char* method, toolkit::EncodableMap arguments) const;
  // Adds the texture id itself, so callers pass just the extra arguments.
  QFuture<void> invokeOnPlayer(const char* method, int64_t textureId, toolkit::EncodableMap arguments = {}) const;
};

}  // namespace kelvo::player_client
