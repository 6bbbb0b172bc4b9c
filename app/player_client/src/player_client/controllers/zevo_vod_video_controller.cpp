/*
 * Turns requests and player events into new values and passes the matching command to the player.
 * Each request first stores the wish in the value, then an apply method sends what the value now
 * says, or returns a finished future while canApply is false. Events travel the other way: shared
 * ones go to handleStreamEvent, the rest are handled here. Because commands are read from the
 * value, a wish stored early can still be sent by a later apply call.
 */
#include "player_client/controllers/zevo_vod_video_controller.h"

#include "player_client/controllers/overloaded.h"
#include "core/services/futures.h"

namespace kelvo::player_client {

ZevoVodVideoController::ZevoVodVideoController(UrlDataSourceProvider provider, ZevoPlayerPlatform& platform)
    : UrlPlayerController<ZevoVodValue>(std::move(provider), platform, ZevoVodValue()) {}

ZevoVodValue ZevoVodVideoController::initialisingValue() const {
  // The error text has to be passed explicitly, since leaving it out would keep the one from an
  // earlier attempt.
  return value().copyWith({.errorDescription = QString(), .initialized = false});
}

QString ZevoVodVideoController::playerErrorText(const ZevoPlayerError& error) const {
  return QStringLiteral("资源播放失败，错误码：") +
         (error.whatCode ? QString::number(*error.whatCode) : QStringLiteral("null"));
}

void ZevoVodVideoController::handleEvent(const ZevoPlayerEvent& event) {
  // A true result from handleStreamEvent means the event is used up; after disposal events no
  // longer touch the value.
  if (disposed() || handleStreamEvent(event)) return;
  using std::chrono::milliseconds;
  std::visit(
      Overloaded{
          [this](const ZevoPlayerPrepared&) {
            completePrepared();
            setValue(value().copyWith({.isBuffering = false, .initialized = true}));
          },
          [this](const ZevoPlayerSeekComplete&) {
            // The play or pause command is sent again after a seek, so the player follows the
            // value as it stands now, including a pause requested during the seek.
            setValue(value().copyWith({.isBuffering = false}));
            applyPlayPause();
          },
          [this](const ZevoPlayerProgressChanged& e) {
            // Total and progress arrive independently: an event with only a progress of 5000 sets
            // the position to 5 s and keeps the known duration.
            ZevoVodValue::Changes changes;
            if (e.total) changes.duration = milliseconds(*e.total);
            if (e.progress) changes.position = milliseconds(*e.progress);
            setValue(value().copyWith(changes));
          },
          [this](const ZevoPlayerCompletion&) {
            // The position stays where it is while no duration is known.
            setValue(value().copyWith({.isPlaying = false, .position = value().duration, .isComplete = true}));
          },
          // Info and buffering updates change nothing.
          [](const auto&) {},
      },
      event);
}

// The texture id is checked here because the apply methods dereference it without a test of their
// own.
bool ZevoVodVideoController::canApply() const { return value().initialized && !disposed() && textureId(); }

QFuture<void> ZevoVodVideoController::applyPlayPause() {
  if (!canApply()) return QtFuture::makeReadyFuture();
  // Playing needs both the user's wish and active rendering. Returning from the background
  // therefore resumes a playing video but leaves a paused one paused.
  if (value().isPlaying && !value().isRenderPaused) return platform().play(*textureId());
  return platform().pause(*textureId());
}

QFuture<void> ZevoVodVideoController::applyPosition() {
  if (!canApply()) return QtFuture::makeReadyFuture();
  // With a duration of 60000 ms, a target of 75000 becomes 60000 and one of -500 becomes 0.
  // Without a duration only the lower limit applies.
  std::chrono::milliseconds target = value().position;
  const auto& duration = value().duration;
  // A target before the start is as wrong as one after the end.
  if (duration && *duration < target) target = *duration;
  if (target.count() < 0) target = std::chrono::milliseconds(0);
  // Corrects the stored position before the seek, and sends no second valueChanged when nothing
  // was clamped.
  if (target != value().position) setValue(value().copyWith({.position = target}));
  return platform().seekto(*textureId(), target.count());
}

QFuture<void> ZevoVodVideoController::applySpeed() {
  if (!canApply()) return QtFuture::makeReadyFuture();
  return platform().setPlayBackRate(*textureId(), value().playRate);
}

QFuture<void> ZevoVodVideoController::applyMute() {
  if (!canApply()) return QtFuture::makeReadyFuture();
  return platform().setMute(*textureId(), value().isMuted);
}

QFuture<void> ZevoVodVideoController::applyRendering() {
  if (!canApply()) return QtFuture::makeReadyFuture();
  return platform().setRenderEnabled(*textureId(), !value().isRenderPaused);
}

QFuture<void> ZevoVodVideoController::play() {
  // Clears isComplete as well, so a finished video no longer counts as complete once play is
  // requested.
  setValue(value().copyWith({.isPlaying = true, .isComplete = false}));
  return applyPlayPause();
}

QFuture<void> ZevoVodVideoController::pause() {
  setValue(value().copyWith({.isPlaying = false}));
  return applyPlayPause();
}

QFuture<void> ZevoVodVideoController::seekTo(std::chrono::milliseconds position) {
  // Stores the position as requested; clamping happens in applyPosition, so before the player is
  // prepared an out-of-range value stays.
  setValue(value().copyWith({.position = position}));
  return applyPosition();
}

QFuture<void> ZevoVodVideoController::setPlayRate(double rate) {
  setValue(value().copyWith({.playRate = rate}));
  return applySpeed();
}

QFuture<void> ZevoVodVideoController::mute() {
  setValue(value().copyWith({.isMuted = true}));
  return applyMute();
}

QFuture<void> ZevoVodVideoController::unmute() {
  setValue(value().copyWith({.isMuted = false}));
  return applyMute();
}

QFuture<void> ZevoVodVideoController::pauseRender(bool paused) {
  setValue(value().copyWith({.isRenderPaused = paused}));
  return runPauseRender();
}

Co<void> ZevoVodVideoController::runPauseRender() {
  // Keeps the controller alive across both awaits, even if the last outside owner lets go
  // meanwhile.
  const auto keep = shared_from_this();
  co_await applyPlayPause();
  // canApply and isRenderPaused are read afresh here, so a change made during the first await
  // counts.
  co_await applyRendering();
}

}  // namespace kelvo::player_client
