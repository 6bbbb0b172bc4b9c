// The one way pages make video controllers.
#pragma once

#include "player_client/controllers/zevo_live_video_controller.h"
#include "player_client/controllers/zevo_orvista_live_video_controller.h"
#include "player_client/controllers/zevo_vod_video_controller.h"

#include <memory>

namespace kelvo::player_client {

// Holds no state and has only static methods. They return shared pointers because the controllers
// rely on shared_from_this, for example in runPauseRender of the recorded one, which throws for an
// object no shared pointer owns.
class ZevoVideoControllerFactory {
public:
  static std::shared_ptr<ZevoVodVideoController> vod(const QString& channelId, const toolkit::EncodableMap& options,
                                                     const QString& uid, const QString& url);
  static std::shared_ptr<ZevoLiveVideoController> live(const QString& channelId, const toolkit::EncodableMap& options,
                                                       const QString& uid, const QString& url);
  // An absent channel number is handed on as absent. productId and sn share one type, so their
  // order matters.
  static std::shared_ptr<ZevoOrvistaLiveVideoController> orvistaLive(std::optional<qint64> deviceChannelNumber,
                                                                     const toolkit::EncodableMap& options,
                                                                     const QString& productId, const QString& sn);
};

}  // namespace kelvo::player_client
