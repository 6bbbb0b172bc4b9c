// The information that the room's host shares with every participant.
#pragma once

#include "classroom/models/observable.h"

#include <QString>
#include <optional>

namespace kelvo::classroom {

struct RoomInfoModel {
  // The host's user id; host commands are acted on only from this user.
  QString host;
  QString nickname;
  QString topic;
  qint64 createTime = 0;
  // Where the live broadcast is pushed to; the room page stores the backend's answer here.
  std::optional<QString> livePushAddr;
  std::optional<QString> livePullAddr;
  std::optional<QString> livePullFlvAddr;
  Observable<bool> living{false};
  Observable<bool> allAudioMute{false};
};

}  // namespace kelvo::classroom
