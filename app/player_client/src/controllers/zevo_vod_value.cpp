/*
 * Makes changed copies of a recorded-stream value and writes a value as text. copyWith is the base
 * of both ways to change: it copies the whole value and then overwrites the fields present in
 * Changes, while errorCopy passes it a fixed set of changes. The original stays as it was, so a
 * holder of the old value sees no change.
 */
#include "controllers/zevo_vod_value.h"

#include "controllers/value_text.h"

namespace kelvo::player_client {

ZevoVodValue ZevoVodValue::copyWith(const Changes& changes) const {
  ZevoVodValue copy = *this;
  // Presence decides, not content: a bufferingProgress of 0 replaces 100, and an empty error text
  // replaces an old one. A field that is optional in the value itself cannot be emptied this way.
  if (changes.errorDescription) copy.errorDescription = changes.errorDescription;
  if (changes.isBuffering) copy.isBuffering = *changes.isBuffering;
  if (changes.bufferingProgress) copy.bufferingProgress = *changes.bufferingProgress;
  if (changes.isPlaying) copy.isPlaying = *changes.isPlaying;
  if (changes.size) copy.size = changes.size;
  if (changes.volume) copy.volume = changes.volume;
  if (changes.isRenderPaused) copy.isRenderPaused = *changes.isRenderPaused;
  if (changes.initialized) copy.initialized = *changes.initialized;
  if (changes.duration) copy.duration = changes.duration;
  if (changes.position) copy.position = *changes.position;
  if (changes.playRate) copy.playRate = *changes.playRate;
  if (changes.isMuted) copy.isMuted = *changes.isMuted;
  if (changes.isComplete) copy.isComplete = *changes.isComplete;
  return copy;
}

ZevoVodValue ZevoVodValue::errorCopy(const QString& description) const {
  // Size, volume, duration and position are not named, so they survive an error.
  return copyWith({.errorDescription = description, .isBuffering = false, .isPlaying = false, .initialized = false});
}

QString ZevoVodValue::toString() const {
  using value_text::of;
  return QStringLiteral("ZevoVodValue{errorDescription: ") + of(errorDescription) +
         QStringLiteral(", isBuffering: ") + of(isBuffering) + QStringLiteral(", bufferingProgress: ") +
         of(bufferingProgress) + QStringLiteral(", isPlaying: ") + of(isPlaying) + QStringLiteral(", size: ") +
         of(size) + QStringLiteral(", volume: ") + of(volume) + QStringLiteral(", isRenderPaused: ") +
         of(isRenderPaused) + QStringLiteral(", isRecording: ") + of(isRecording) +
         QStringLiteral(", initialized: ") + of(initialized) + QStringLiteral(", duration: ") + of(duration) +
         QStringLiteral(", position: ") + of(position) + QStringLiteral(", playRate: ") + of(playRate) +
         QStringLiteral("}");
}

}  // namespace kelvo::player_client
