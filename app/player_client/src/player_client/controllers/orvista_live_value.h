// The value of the camera-cloud live controller, with its start-up stage.
#pragma once

#include "player_client/controllers/zevo_video_controller.h"

#include <QSizeF>
#include <QString>
#include <optional>

namespace kelvo::player_client {

// -1 error before "prepared"; 0 idle; 1 starting the network service; 2
// creating the session; 3 session made, token sent; 4 creating and preparing
// the player; 5 prepared and playing; 6 the player reported code 2012.
using OrvistaInitStage = int;

struct OrvistaLiveValue : ZevoVideoValue {
  // Fields a copy may replace; an absent one keeps the old value.
  struct Changes {
    std::optional<int> bufferingProgress{};
    std::optional<QString> errorDescription{};
    std::optional<OrvistaInitStage> initStage{};
    std::optional<bool> isBuffering{};
    std::optional<bool> isRenderPaused{};
    std::optional<QSizeF> size{};
    std::optional<double> volume{};
  };

  std::optional<QString> errorDescription;
  bool isBuffering = false;
  int bufferingProgress = 0;
  std::optional<QSizeF> size;
  std::optional<double> volume;
  bool isRenderPaused = false;
  OrvistaInitStage initStage = 0;
  bool isRecording = false;

  bool isPlaying() const { return initStage > 4; }
  bool initialized() const { return initStage > 4; }

  OrvistaLiveValue copyWith(const Changes& changes) const;
  // A fresh value that carries only the text.
  static OrvistaLiveValue errorValue(const QString& description);
  QString toString() const;
};

inline bool initializedOf(const OrvistaLiveValue& value) { return value.initialized(); }

}  // namespace kelvo::player_client
