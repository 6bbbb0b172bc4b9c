// The value of a live URL controller: immutable, changed by copying.
#pragma once

#include "controllers/zevo_video_controller.h"

#include <QSizeF>
#include <QString>
#include <chrono>
#include <optional>

namespace kelvo::player_client {

struct ZevoLiveValue : ZevoVideoValue {
  // Fields a copy may replace; an absent one keeps the old value.
  struct Changes {
    std::optional<QString> errorDescription{};
    std::optional<bool> isBuffering{};
    std::optional<int> bufferingProgress{};
    std::optional<QSizeF> size{};
    std::optional<double> volume{};
    std::optional<bool> initialized{};
  };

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

  ZevoLiveValue copyWith(const Changes& changes) const;
  // The text set, buffering and initialized cleared.
  ZevoLiveValue errorCopy(const QString& description) const;
  QString toString() const;
};

inline bool initializedOf(const ZevoLiveValue& value) { return value.initialized; }

}  // namespace kelvo::player_client
