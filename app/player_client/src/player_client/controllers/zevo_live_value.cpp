/*
 * Makes changed copies of the live value and its text, leaving the field work to takeStreamChanges
 * and describe.
 */
#include "player_client/controllers/zevo_live_value.h"

namespace kelvo::player_client {

ZevoLiveValue ZevoLiveValue::copyWith(const Changes& changes) const {
  ZevoLiveValue copy = *this;
  copy.takeStreamChanges(changes);
  return copy;
}

ZevoLiveValue ZevoLiveValue::errorCopy(const QString& description) const {
  // Changes has no isPlaying here, so this error copy does not touch that flag.
  return copyWith({.errorDescription = description, .isBuffering = false, .initialized = false});
}

QString ZevoLiveValue::toString() const { return describe(QStringLiteral("ZevoLiveValue")); }

}  // namespace kelvo::player_client
