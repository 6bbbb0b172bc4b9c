/*
 * Adds the live behaviour to the shared URL controller: once the player is prepared it is unmuted
 * and started, and its volume is read into the value. Size, error and buffering events go to
 * handleStreamEvent first, and what it declines is handled here. Asking for play fails, and
 * pausing the rendering does nothing.
 */
#include "player_client/controllers/zevo_live_video_controller.h"

#include "player_client/controllers/overloaded.h"
#include <QCoreApplication>
#include "core/services/futures.h"

#include <QPointer>
#include <cstdio>
#include <stdexcept>

namespace kelvo::player_client {

namespace {

QString code(const std::optional<int64_t>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }

}  // namespace

ZevoLiveVideoController::ZevoLiveVideoController(UrlDataSourceProvider provider, ZevoPlayerPlatform& platform)
    : UrlPlayerController<ZevoLiveValue>(std::move(provider), platform, ZevoLiveValue()) {}

ZevoLiveValue ZevoLiveVideoController::initialisingValue() const {
  // An empty text is passed on purpose: an absent one would keep the error of an earlier attempt.
  return value().copyWith({.errorDescription = QString(), .isBuffering = true, .initialized = false});
}

QString ZevoLiveVideoController::playerErrorText(const ZevoPlayerError& error) const {
  // A missing code is written out: whatCode 1 without an extraCode gives "P-1-null".
  return QStringLiteral("P-") + code(error.whatCode) + QLatin1Char('-') + code(error.extraCode);
}

void ZevoLiveVideoController::reportSetupFailure(const QString& what, std::exception_ptr error) const {
  std::fprintf(stderr, "live player %s failed: %s\n", qUtf8Printable(what), qUtf8Printable(errorText(error)));
}

QFuture<void> ZevoLiveVideoController::play() {
  return failedFuture<void>(std::runtime_error("not supported"));
}

QFuture<void> ZevoLiveVideoController::pauseRender(bool) { return QtFuture::makeReadyFuture(); }

void ZevoLiveVideoController::handleEvent(const ZevoPlayerEvent& event) {
  if (disposed() || handleStreamEvent(event)) return;
  std::visit(
      Overloaded{
          [this](const ZevoPlayerPrepared&) {
            completePrepared();
            setValue(value().copyWith({.initialized = true}));
            // The id is present here, because events are listened to only after the player was
            // created.
            const int64_t id = *textureId();
            if (!disposed()) platform().setMute(id, false);
            platform().play(id);
            // The volume arrives later, when the controller may be gone; the guarded pointer is
            // then null and the answer is dropped.
            QPointer<ZevoLiveVideoController> self(this);
            platform().getVolume(id).then(QCoreApplication::instance(), [self](double volume) {
              if (self) self->setValue(self->value().copyWith({.volume = volume}));
            });
          },
          // Nothing changes, but listeners hear that the stream ended.
          [this](const ZevoPlayerCompletion&) { setValue(value()); },
          [](const auto&) {},
      },
      event);
}

}  // namespace kelvo::player_client
