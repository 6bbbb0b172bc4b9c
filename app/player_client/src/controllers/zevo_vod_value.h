// The value of a recorded-stream controller: immutable, changed by copying.
#pragma once

#include "controllers/zevo_video_controller.h"

#include <QSizeF>
#include <QString>
#include <chrono>
#include <optional>

namespace kelvo::player_client {

struct ZevoVodValue : ZevoVideoValue {
  // Fields a copy may replace; an absent one keeps the old value.
  struct Changes {
    std::optional<QString> errorDescription{};
    std::optional<bool> isBuffering{};
    std::optional<int> bufferingProgress{};
    std::optional<bool> isPlaying{};
    std::optional<QSizeF> size{};
    std::optional<double> volume{};
    std::optional<bool> isRenderPaused{};
    std::optional<bool> initialized{};
    std::optional<std::chrono::milliseconds> duration{};
    std::optional<std::chrono::milliseconds> position{};
    std::optional<double> playRate{};
    std::optional<bool> isMuted{};
    std::optional<bool> isComplete{};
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
  bool isMuted = false;
  bool isComplete = false;

  ZevoVodValue copyWith(const Changes& changes) const;
  // The text set, and buffering, playing and initialized cleared.
  ZevoVodValue errorCopy(const QString& description) const;
  QString toString() const;
};

inline bool initializedOf(const ZevoVodValue& value) { return value.initialized; }

}  // namespace kelvo::player_client
