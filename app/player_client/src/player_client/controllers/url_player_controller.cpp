/*
 * Runs the life of a URL player: ask the provider for a source, create the native player, listen
 * to its events, prepare it, and later release it. Two completers tie initialise and dispose
 * together: _creation ends once creating has succeeded or failed, and _prepared ends with the
 * "prepared" event, an error or a dispose. Stream events become new values through copyWith, and
 * errors become a short text in the value through errorCopy.
 */
#include "player_client/controllers/url_player_controller.h"

#include "player_client/controllers/overloaded.h"
#include "player_client/controllers/zevo_live_value.h"
#include "player_client/controllers/zevo_vod_value.h"
#include "toolkit_qt/platform_exception.h"

#include <QtDebug>

namespace kelvo::player_client {

template<class Value>
UrlPlayerController<Value>::UrlPlayerController(UrlDataSourceProvider provider, ZevoPlayerPlatform& platform,
                                                Value initial)
    : ZevoValueController<Value>(std::move(initial)), _provider(std::move(provider)), _platform(platform) {}

template<class Value>
void UrlPlayerController<Value>::reportSetupFailure(const QString&, std::exception_ptr) const {}

template<class Value>
Co<void> UrlPlayerController<Value>::runInitialize() {
  // Holds the controller alive across the awaits below, since the caller may drop its last
  // reference meanwhile.
  const auto keep = this->shared_from_this();
  this->baseInitialize();
  this->setValue(initialisingValue());
  _creation = Completer();
  // The exits below finish creation through this local handle; runDispose waits on the member, so
  // an exit that skipped complete() would leave a dispose hanging.
  const Completer creation = *_creation;

  std::optional<UrlDataSource> source;
  try {
    if (_provider) source = co_await _provider();
  } catch (...) {
    reportSetupFailure(QStringLiteral("data source"), std::current_exception());
  }
  // An unset provider, a provider that failed and one that answered with nothing all end here.
  if (!source) {
    this->setValue(this->value().errorCopy(QStringLiteral("P-10")));
    creation.complete();
    co_return;
  }

  try {
    _textureId = co_await _platform.createUrlPlayer(source->url, source->channelId, source->uid, videoType(),
                                                    source->options);
  } catch (...) {
    reportSetupFailure(QStringLiteral("createUrlPlayer"), std::current_exception());
    this->setValue(this->value().errorCopy(QStringLiteral("P-11")));
    creation.complete();
    co_return;
  }

  // Creation ends here and not at "prepared": a dispose can then go ahead and cancel the wait
  // below instead of waiting for it.
  creation.complete();
  _prepared = Completer();
  const Completer prepared = *_prepared;
  // Listening starts before "prepareAsync", so that a quick "prepared" or an
  // early "error" cannot be lost.
  _subscription = _platform.playerEventsFor(*_textureId)
                      .listen([this](const ZevoPlayerEvent& event) { handleEvent(event); },
                              [this](std::exception_ptr error) {
                                if (!this->disposed()) handleError(error);
                              });
  _platform.prepareAsync(*_textureId);
  co_await prepared.future();
}

template<class Value>
void UrlPlayerController<Value>::handleError(std::exception_ptr error) {
  // Rethrowing is how the type behind the pointer is found. A platform error with code "x" gives
  // "PLAT-x", a player error gets the text of the concrete controller, and the rest get "O-" and
  // their own text.
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::app::PlatformException& platformError) {
    text = QStringLiteral("PLAT-") + platformError.code();
  } catch (const ZevoPlayerError& playerError) {
    text = playerErrorText(playerError);
  } catch (...) {
    text = QStringLiteral("O-") + errorText(error);
  }
  this->setValue(this->value().errorCopy(text));
  // The value already carries the text when the waiting initialise fails. After "prepared" nobody
  // waits any more, and the error shows in the value alone.
  if (isPreparedPending()) _prepared->completeError(error);
}

template<class Value>
bool UrlPlayerController<Value>::handleStreamEvent(const ZevoPlayerEvent& event) {
  return std::visit(
      Overloaded{
          [this](const ZevoPlayerVideoSizeChanged& e) {
            // A missing width or height counts as 0, so the size is set even from an incomplete
            // event.
            this->setValue(
                this->value().copyWith({.size = QSizeF(double(e.width.value_or(0)), double(e.height.value_or(0)))}));
            return true;
          },
          [this](const ZevoPlayerError& e) {
            handleError(std::make_exception_ptr(e));
            return true;
          },
          [this](const ZevoPlayerBufferingEventStart&) {
            this->setValue(this->value().copyWith({.isBuffering = true, .bufferingProgress = 0}));
            return true;
          },
          [this](const ZevoPlayerBufferingEventStop&) {
            this->setValue(this->value().copyWith({.isBuffering = false, .bufferingProgress = 100}));
            return true;
          },
          [this](const ZevoPlayerBufferingEventBuffering& e) {
            this->setValue(this->value().copyWith({.isBuffering = true, .bufferingProgress = int(e.percent.value_or(0))}));
            return true;
          },
          [](const auto&) { return false; },
      },
      event);
}

template<class Value>
Co<void> UrlPlayerController<Value>::runDispose() {
  const auto keep = this->shared_from_this();
  // A dispose during creation waits until the texture id is known or creation has failed;
  // otherwise a player could appear after the release. Without an initialise there is nothing to
  // wait for.
  if (_creation) co_await _creation->future();
  // Tested after the wait, because two disposes may have been waiting on the same creation.
  if (_disposing) co_return;
  if (!this->disposed()) {
    _disposing = true;
    this->setValue(Value());
    if (_subscription) _subscription->cancel();
    _subscription.reset();
    // An initialise still waiting for "prepared" ends now instead of never.
    if (_prepared) _prepared->cancel();
    // After a failed initialise there is no player: nothing to release natively.
    if (_textureId) {
      // The id is copied before the awaits, so the three calls address the same player whatever
      // happens to the member.
      const int64_t id = *_textureId;
      co_await _platform.stopRecorder(id);
      co_await _platform.stop(id);
      co_await _platform.disposePlayer(id);
    }
  }
  _textureId.reset();
  this->baseDispose();
  _disposing = false;
}

// The template bodies live in this source file, so the kinds in use must be instantiated here or
// they would not link.
template class UrlPlayerController<ZevoVodValue>;
template class UrlPlayerController<ZevoLiveValue>;

}  // namespace kelvo::player_client
