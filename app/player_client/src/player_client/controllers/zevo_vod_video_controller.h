// Plays one recorded lesson video: play, pause, seek, speed and mute requests
// on top of the shared URL player, and pausing while in the background.
#pragma once

#include "player_client/controllers/url_player_controller.h"
#include "player_client/controllers/zevo_vod_value.h"

#include <chrono>

namespace kelvo::player_client {

class ZevoVodVideoController : public UrlPlayerController<ZevoVodValue> {
  Q_OBJECT
public:
  explicit ZevoVodVideoController(UrlDataSourceProvider provider,
                                  ZevoPlayerPlatform& platform = ZevoPlayerPlatform::instance());

  // Each request changes the value at once; it reaches the player only once
  // the player is prepared (and not disposed), and an error reply fails it.
  QFuture<void> play();
  QFuture<void> pause();
  // Clamped to the duration when it is known, and to zero.
  QFuture<void> seekTo(std::chrono::milliseconds position);
  QFuture<void> setPlayRate(double rate);
  QFuture<void> mute();
  QFuture<void> unmute();
  // Background: pause and stop rendering; foreground: the reverse.
  QFuture<void> pauseRender(bool paused) override;

protected:
  VideoType videoType() const override { return VideoType::vod; }
  ZevoVodValue initialisingValue() const override;
  void handleEvent(const ZevoPlayerEvent& event) override;
  QString playerErrorText(const ZevoPlayerError& error) const override;

private:
  bool canApply() const;
  QFuture<void> applyPlayPause();
  QFuture<void> applyPosition();
  QFuture<void> applySpeed();
  QFuture<void> applyMute();
  QFuture<void> applyRendering();
  Co<void> runPauseRender();
};

}  // namespace kelvo::player_client
