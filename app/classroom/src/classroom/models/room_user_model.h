// A remote participant of the room with its published streams.
#pragma once

#include "classroom/models/observable.h"
#include "classroom/models/stream_model.h"

#include <QString>
#include <memory>
#include <vector>

namespace kelvo::classroom {

struct RoomUserModel {
  QString userId;
  QString nickname;
  std::vector<StreamRef> streams;
};

using RoomUserPtr = std::shared_ptr<RoomUserModel>;
using ObservableRoomUser = Observable<RoomUserPtr>;
using RoomUserRef = std::shared_ptr<ObservableRoomUser>;

}  // namespace kelvo::classroom
