// What the recorded-stream and live URL controllers share: creating the player
// for a URL, waiting for "prepared", turning the event stream into the value,
// and releasing the player. Each kind fills in its events and error texts.
#pragma once

#include "player_client/controllers/url_data_source.h"
#include "player_client/controllers/zevo_video_controller.h"
#include "player_client/platform/zevo_player_platform.h"
#include "core/services/coroutines.h"

#include <exception>
#include <memory>

namespace kelvo::player_client {

template<class Value>
class UrlPlayerController : public ZevoValueController<Value> {
public:
  std::optional<int64_t> textureId() const override { return _textureId; }
  // Completes when prepared; completes normally with "P-10" (no data source)
  // or "P-11" (no player) in the value; fails with a player error that comes
  // before "prepared"; ends cancelled when a dispose comes first.
  QFuture<void> initialize() override { return runInitialize(); }
  // Releases the player; a second dispose while one releases returns at once.
  QFuture<void> dispose() override { return runDispose(); }

protected:
  UrlPlayerController(UrlDataSourceProvider provider, ZevoPlayerPlatform& platform, Value initial);

  virtual VideoType videoType() const = 0;
  // The value while an initialise starts.
  virtual Value initialisingValue() const = 0;
  virtual void handleEvent(const ZevoPlayerEvent& event) = 0;
  virtual QString playerErrorText(const ZevoPlayerError& error) const = 0;
  // A data source or player that could not be had, for the console.
  virtual void reportSetupFailure(const QString& what, std::exception_ptr error) const;

  // The error handler of the player's events and stream.
  void handleError(std::exception_ptr error);
  // Takes the events both kinds take alike (picture size, errors, buffering);
  // false for any other.
  bool handleStreamEvent(const ZevoPlayerEvent& event);
  void completePrepared() {
    if (_prepared) _prepared->complete();
  }
  bool isPreparedPending() const { return _prepared && !_prepared->isCompleted(); }
  ZevoPlayerPlatform& platform() const { return _platform; }

private:
  Co<void> runInitialize();
  Co<void> runDispose();

  UrlDataSourceProvider _provider;
  ZevoPlayerPlatform& _platform;
  std::optional<int64_t> _textureId;
  bool _disposing = false;
  std::optional<Completer> _creation;
  std::optional<Completer> _prepared;
  std::unique_ptr<toolkit::app::EventSubscription> _subscription;
};

}  // namespace kelvo::player_client
