// Plays a live stream given by a URL: it starts by itself once prepared and
// offers no pause, seek, speed or mute.
#pragma once

#include "player_client/controllers/url_player_controller.h"
#include "player_client/controllers/zevo_live_value.h"

namespace kelvo::player_client {

class ZevoLiveVideoController : public UrlPlayerController<ZevoLiveValue> {
  Q_OBJECT
public:
  explicit ZevoLiveVideoController(UrlDataSourceProvider provider,
                                   ZevoPlayerPlatform& platform = ZevoPlayerPlatform::instance());

  // Always fails with "not supported": playback starts by itself.
  QFuture<void> play();
  // A live stream keeps playing in the background: nothing to do.
  QFuture<void> pauseRender(bool paused) override;

protected:
  VideoType videoType() const override { return VideoType::live; }
  ZevoLiveValue initialisingValue() const override;
  void handleEvent(const ZevoPlayerEvent& event) override;
  QString playerErrorText(const ZevoPlayerError& error) const override;
  void reportSetupFailure(const QString& what, std::exception_ptr error) const override;
};

}  // namespace kelvo::player_client
