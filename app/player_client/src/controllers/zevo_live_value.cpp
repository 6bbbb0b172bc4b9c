/*
 * Derives new live player values from old ones and prints them for logs or messages. Updates go
 * through copyWith(), which errorCopy() also uses, and the source value is left untouched.
 */
#include "controllers/zevo_live_value.h"

#include "controllers/value_text.h"

namespace kelvo::player_client {

// An unset change keeps the old field, so passing no errorDescription keeps an earlier error
// rather than clearing it. Fields not handled here, such as position, carry over as they are.
ZevoLiveValue ZevoLiveValue::copyWith(const Changes& changes) const {
  ZevoLiveValue copy = *this;
  if (changes.errorDescription) copy.errorDescription = changes.errorDescription;
  if (changes.isBuffering) copy.isBuffering = *changes.isBuffering;
  if (changes.bufferingProgress) copy.bufferingProgress = *changes.bufferingProgress;
  if (changes.size) copy.size = changes.size;
  if (changes.volume) copy.volume = changes.volume;
  if (changes.initialized) copy.initialized = *changes.initialized;
  return copy;
}

// Size, volume and bufferingProgress survive the error: a 320 by 240 value that was buffering
// keeps its size but ends neither buffering nor initialized.
ZevoLiveValue ZevoLiveValue::errorCopy(const QString& description) const {
  return copyWith({.errorDescription = description, .isBuffering = false, .initialized = false});
}

QString ZevoLiveValue::toString() const {
  using value_text::of;
  return QStringLiteral("ZevoLiveValue{errorDescription: ") + of(errorDescription) +
         QStringLiteral(", isBuffering: ") + of(isBuffering) + QStringLiteral(", bufferingProgress: ") +
         of(bufferingProgress) + QStringLiteral(", isPlaying: ") + of(isPlaying) + QStringLiteral(", size: ") +
         of(size) + QStringLiteral(", volume: ") + of(volume) + QStringLiteral(", isRenderPaused: ") +
         of(isRenderPaused) + QStringLiteral(", isRecording: ") + of(isRecording) +
         QStringLiteral(", initialized: ") + of(initialized) + QStringLiteral(", duration: ") + of(duration) +
         QStringLiteral(", position: ") + of(position) + QStringLiteral(", playRate: ") + of(playRate) +
         QStringLiteral("}");
}

}  // namespace kelvo::player_client
