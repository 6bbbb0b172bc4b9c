/*
 * Makes changed copies of the camera-cloud live value, builds error values and writes a value as
 * text. Playing is not stored but worked out from initStage, so a copy with stage 5 counts as
 * playing and one with stage 4 does not.
 */
#include "player_client/controllers/orvista_live_value.h"

#include "player_client/controllers/value_text.h"

namespace kelvo::player_client {

OrvistaLiveValue OrvistaLiveValue::copyWith(const Changes& changes) const {
  OrvistaLiveValue copy = *this;
  if (changes.bufferingProgress) copy.bufferingProgress = *changes.bufferingProgress;
  // The optional is assigned whole: an empty text replaces an old error, an absent one leaves it.
  if (changes.errorDescription) copy.errorDescription = changes.errorDescription;
  if (changes.initStage) copy.initStage = *changes.initStage;
  if (changes.isBuffering) copy.isBuffering = *changes.isBuffering;
  if (changes.isRenderPaused) copy.isRenderPaused = *changes.isRenderPaused;
  if (changes.size) copy.size = changes.size;
  if (changes.volume) copy.volume = changes.volume;
  return copy;
}

OrvistaLiveValue OrvistaLiveValue::errorValue(const QString& description) {
  // Starting from defaults puts the stage at 0 and forgets size, volume and isRenderPaused, which
  // a copy would keep.
  OrvistaLiveValue value;
  value.errorDescription = description;
  return value;
}

QString OrvistaLiveValue::toString() const {
  using value_text::of;
  return QStringLiteral("OrvistaLiveValue{errorDescription: ") + of(errorDescription) +
         QStringLiteral(", isBuffering: ") + of(isBuffering) + QStringLiteral(", bufferingProgress: ") +
         of(bufferingProgress) + QStringLiteral(", isPlaying: ") + of(isPlaying()) + QStringLiteral(", size: ") +
         of(size) + QStringLiteral(", volume: ") + of(volume) + QStringLiteral(", isRenderPaused: ") +
         of(isRenderPaused) + QStringLiteral(", initStage: ") + of(initStage) + QStringLiteral(", isRecording: ") +
         of(isRecording) + QStringLiteral("}");
}

}  // namespace kelvo::player_client
