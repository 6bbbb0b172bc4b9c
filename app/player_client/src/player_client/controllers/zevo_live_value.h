// The value of a live URL controller: immutable, changed by copying.
#pragma once

#include "player_client/controllers/zevo_stream_value.h"

namespace kelvo::player_client {

struct ZevoLiveValue : ZevoStreamValue {
  // Fields a copy may replace; an absent one keeps the old value.
  struct Changes {
    std::optional<QString> errorDescription{};
    std::optional<bool> isBuffering{};
    std::optional<int> bufferingProgress{};
    std::optional<QSizeF> size{};
    std::optional<double> volume{};
    std::optional<bool> initialized{};
  };

  ZevoLiveValue copyWith(const Changes& changes) const;
  // The text set, buffering and initialized cleared.
  ZevoLiveValue errorCopy(const QString& description) const;
  QString toString() const;
};

inline bool initializedOf(const ZevoLiveValue& value) { return value.initialized; }

}  // namespace kelvo::player_client
