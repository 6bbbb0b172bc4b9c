// A room-system listener that keeps every event it is told, for assertions.
#pragma once

#include "classroom/room/room_system_listener.h"

#include <string>
#include <vector>

namespace kelvo::testing {

class RecordedRoomEvents : public classroom::RoomSystemListener {
public:
  struct Event {
    classroom::RoomSystemListenerType type;
    classroom::RoomEventPayload payload;
  };

  void onRoomSystemEvent(classroom::RoomSystemListenerType type, const classroom::RoomEventPayload& payload) override;

  const std::vector<Event>& events() const { return _events; }
  // The event names in order ("onJoinRoom", ...).
  std::vector<std::string> names() const;
  int count(classroom::RoomSystemListenerType type) const;
  const Event* last(classroom::RoomSystemListenerType type) const;
  void clear() { _events.clear(); }

private:
  std::vector<Event> _events;
};

}  // namespace kelvo::testing
