/*
 * Makes changed copies of the recorded-stream value and leaves the original untouched.
 */
#include "player_client/controllers/zevo_vod_value.h"

namespace kelvo::player_client {

ZevoVodValue ZevoVodValue::copyWith(const Changes& changes) const {
  ZevoVodValue copy = *this;
  // Covers only the fields both stream kinds may change; the rest follow below.
  copy.takeStreamChanges(changes);
  if (changes.isPlaying) copy.isPlaying = *changes.isPlaying;
  if (changes.isRenderPaused) copy.isRenderPaused = *changes.isRenderPaused;
  // An absent change means "keep", so a duration once known cannot be cleared through a copy.
  if (changes.duration) copy.duration = changes.duration;
  if (changes.position) copy.position = *changes.position;
  if (changes.playRate) copy.playRate = *changes.playRate;
  if (changes.isMuted) copy.isMuted = *changes.isMuted;
  if (changes.isComplete) copy.isComplete = *changes.isComplete;
  return copy;
}

ZevoVodValue ZevoVodValue::errorCopy(const QString& description) const {
  // Position, duration and isComplete survive the error.
  return copyWith({.errorDescription = description, .isBuffering = false, .isPlaying = false, .initialized = false});
}

QString ZevoVodValue::toString() const { return describe(QStringLiteral("ZevoVodValue")); }

}  // namespace kelvo::player_client
