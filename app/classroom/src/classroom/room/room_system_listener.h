// A receiver of the room's events: the classroom screens register one.
#pragma once

#include "classroom/models/extra_stream_event_model.h"
#include "classroom/models/room_enums.h"
#include "classroom/models/room_user_model.h"
#include "classroom/models/share_item_model.h"
#include "classroom/models/stream_model.h"

#include <QString>
#include <variant>
#include <vector>

namespace kelvo::classroom {

// What an event carries (see the table in app/classroom/README.md):
// bool (onCreateRoom, onJoinRoom), QString (onError), StreamPtr (own and remote
// streams), RoomUserPtr (onRemoteUserJoin), RoomUserRef (onRemoteUserLeave),
// the share lists and items, the share event; nothing for the others.
using RoomEventPayload = std::variant<std::monostate, bool, QString, StreamPtr, RoomUserPtr, RoomUserRef,
                                      std::vector<ShareItemModel>, ShareItemModel, ExtraStreamEventModel>;

class RoomSystemListener {
public:
  virtual ~RoomSystemListener() = default;
  virtual void onRoomSystemEvent(RoomSystemListenerType type, const RoomEventPayload& payload) = 0;
};

}  // namespace kelvo::classroom
