// Shows the live picture of a classroom camera reached through the camera
// cloud: a device session from the SDK object, its play address in a player,
// in numbered start-up stages; released in the background, rebuilt on return.
#pragma once

#include "player_client/controllers/orvista_live_value.h"
#include "player_client/controllers/zevo_video_controller.h"
#include "player_client/platform/zevo_player_platform.h"
#include "core/services/coroutines.h"
#include "core/services/zevo_sdk.h"

#include <exception>
#include <memory>
#include <optional>

namespace kelvo::player_client {

struct ZevoOrvistaLiveDataSource {
  QString productId;
  QString sn;
  QString userId = QStringLiteral("kelvo_app");
  std::optional<qint64> deviceChannelNumber;
  ZevoSessionStreamType streamType = ZevoSessionStreamType::main;
  toolkit::EncodableMap options;
};

class ZevoOrvistaLiveVideoController : public ZevoValueController<OrvistaLiveValue> {
  Q_OBJECT
public:
  explicit ZevoOrvistaLiveVideoController(ZevoOrvistaLiveDataSource source,
                                          ZevoPlayerPlatform& platform = ZevoPlayerPlatform::instance(),
                                          ZevoSdk& sdk = ZevoSdk::instance());

  std::optional<int64_t> textureId() const override { return _textureId; }
  // Runs one start-up attempt; fails only with a player error before "prepared".
  QFuture<void> initialize() override;
  // Starts the release and returns; `disposed` is set once the release ended.
  QFuture<void> dispose() override;
  // Background releases the player, foreground starts it again.
  QFuture<void> pauseRender(bool paused) override;

private:
  Co<void> runInitialize();
  Co<void> runDispose();
  Co<void> startAttempt();
  Co<void> releasePlayer();
  Co<void> applyRenderPause();
  void applyMute();
  void performOnPrepared();
  void handlePlayerEvent(const ZevoPlayerEvent& event);
  void handleSessionEvent(const OrvistaSessionEvent& event);
  void handleError(std::exception_ptr error);
  bool holdsPlayer() const;

  ZevoOrvistaLiveDataSource _source;
  ZevoPlayerPlatform& _platform;
  ZevoSdk& _sdk;
  std::optional<int64_t> _textureId;
  bool _attempted = false;
  std::optional<Completer> _creation;
  std::optional<Completer> _prepared;
  std::optional<Completer> _disposing;
  std::optional<Completer> _token;
  std::unique_ptr<toolkit::app::EventSubscription> _playerSubscription;
  std::unique_ptr<toolkit::app::EventSubscription> _sessionSubscription;
  std::optional<LiveSession> _session;
};

}  // namespace kelvo::player_client
