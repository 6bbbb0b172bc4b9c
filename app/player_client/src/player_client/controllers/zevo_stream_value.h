// What the values of the live and recorded URL controllers hold alike: the
// player's state and its text form.
#pragma once

#include "player_client/controllers/zevo_video_controller.h"

#include <QSizeF>
#include <QString>
#include <chrono>
#include <optional>

namespace kelvo::player_client {

struct ZevoStreamValue : ZevoVideoValue {
  std::optional<QString> errorDescription;
  bool isBuffering = false;
  int bufferingProgress = 0;
  bool isPlaying = false;
  std::optional<QSizeF> size;
  std::optional<double> volume;
  bool isRenderPaused = false;
  bool isRecording = false;
  bool initialized = false;
  std::optional<std::chrono::milliseconds> duration;
  std::chrono::milliseconds position{0};
  double playRate = 1.0;

protected:
  // Takes over the changes that both kinds of value allow; an absent one keeps the old value.
  template<class Changes>
  void takeStreamChanges(const Changes& changes) {
    if (changes.errorDescription) errorDescription = changes.errorDescription;
    if (changes.isBuffering) isBuffering = *changes.isBuffering;
    if (changes.bufferingProgress) bufferingProgress = *changes.bufferingProgress;
    if (changes.size) size = changes.size;
    if (changes.volume) volume = changes.volume;
    if (changes.initialized) initialized = *changes.initialized;
  }
  // "<typeName>{errorDescription: …, playRate: …}".
  QString describe(const QString& typeName) const;
};

}  // namespace kelvo::player_client
