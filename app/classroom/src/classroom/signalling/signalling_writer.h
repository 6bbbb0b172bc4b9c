// The messages the classroom sends to the signalling server, with their members
// in the order in which the server has always received them.
#pragma once

#include "classroom/models/room_model.h"
#include "classroom/models/stream_model.h"
#include "classroom/signalling/host_command.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace kelvo::classroom::signalling {

using Message = nlohmann::ordered_json;

Message joinMessage(const QString& userId, const QString& roomId);
Message leaveMessage();
Message keepAliveMessage();
// The own streams of the room's user: the camera, then the share, each only when it is the user's.
Message userContextJson(const RoomModel& room, const StreamModel* camera, const StreamModel* share);
// The user context, Base64 (standard alphabet) of its UTF-8 JSON.
Message userContextMessage(const RoomModel& room, const StreamModel* camera, const StreamModel* share);
Message roomContextJson(const RoomModel& room);
// The room context as plain JSON text.
Message roomContextMessage(const RoomModel& room);
// `taskJson` Base64-wrapped; an empty task stops the merge (sent as empty text).
Message mergeMessage(const QByteArray& taskJson);
Message commandMessage(const QString& toUserId, HostCommand command);

// Compact JSON, non-ASCII characters as their UTF-8 bytes.
QByteArray encode(const Message& message);

}  // namespace kelvo::classroom::signalling
