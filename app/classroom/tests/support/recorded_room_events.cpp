/*
 * Appends each room event with its payload to a list in order of arrival, and answers the
 * questions of the tests by searching that list.
 */
#include "recorded_room_events.h"

#include <algorithm>

namespace kelvo::testing {

void RecordedRoomEvents::onRoomSystemEvent(classroom::RoomSystemListenerType type,
                                           const classroom::RoomEventPayload& payload) {
  _events.push_back({type, payload});
}

std::vector<std::string> RecordedRoomEvents::names() const {
  std::vector<std::string> names;
  for (const Event& event : _events) names.push_back(classroom::valueName(event.type).toStdString());
  return names;
}

int RecordedRoomEvents::count(classroom::RoomSystemListenerType type) const {
  return static_cast<int>(
      std::count_if(_events.begin(), _events.end(), [type](const Event& e) { return e.type == type; }));
}

// Searches from the newest event back and returns null when there is none. The pointer leads into
// the list, so a further event or clear() can invalidate it.
const RecordedRoomEvents::Event* RecordedRoomEvents::last(classroom::RoomSystemListenerType type) const {
  for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
    if (it->type == type) return &*it;
  }
  return nullptr;
}

}  // namespace kelvo::testing
