// What the values of the live and recorded URL controllers hold alike.
#include "player_client/controllers/zevo_stream_value.h"

#include "player_client/controllers/value_text.h"

namespace kelvo::player_client {

// Joins the fields in one fixed order behind the type name the derived value passes in. Fields
// that only a derived type adds, such as isMuted of ZevoVodValue, do not appear in the text.
QString ZevoStreamValue::describe(const QString& typeName) const {
  using value_text::of;
  // The overloads of value_text::of turn each field into text. A field added to the struct shows
  // up here only once it is appended by hand.
  return typeName + QStringLiteral("{errorDescription: ") + of(errorDescription) +
         QStringLiteral(", isBuffering: ") + of(isBuffering) + QStringLiteral(", bufferingProgress: ") +
         of(bufferingProgress) + QStringLiteral(", isPlaying: ") + of(isPlaying) + QStringLiteral(", size: ") +
         of(size) + QStringLiteral(", volume: ") + of(volume) + QStringLiteral(", isRenderPaused: ") +
         of(isRenderPaused) + QStringLiteral(", isRecording: ") + of(isRecording) +
         QStringLiteral(", initialized: ") + of(initialized) + QStringLiteral(", duration: ") + of(duration) +
         QStringLiteral(", position: ") + of(position) + QStringLiteral(", playRate: ") + of(playRate) +
         QStringLiteral("}");
}

}  // namespace kelvo::player_client
