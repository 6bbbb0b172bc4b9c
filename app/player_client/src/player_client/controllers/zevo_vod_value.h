// The value of a recorded-stream controller: immutable, changed by copying.
#pragma once

#include "player_client/controllers/zevo_stream_value.h"

namespace kelvo::player_client {

struct ZevoVodValue : ZevoStreamValue {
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

  bool isMuted = false;
  bool isComplete = false;

  ZevoVodValue copyWith(const Changes& changes) const;
  // The text set, and buffering, playing and initialized cleared.
  ZevoVodValue errorCopy(const QString& description) const;
  QString toString() const;
};

inline bool initializedOf(const ZevoVodValue& value) { return value.initialized; }

}  // namespace kelvo::player_client
