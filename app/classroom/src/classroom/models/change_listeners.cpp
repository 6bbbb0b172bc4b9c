/*
 * Keeps listeners in a vector under ids that count upwards and are not handed out again, so
 * removing an id a second time does nothing.
 */
#include "classroom/models/change_listeners.h"

#include <algorithm>

namespace kelvo::classroom {

ChangeListeners::Id ChangeListeners::add(Listener listener) {
  const Id id = _nextId++;
  _listeners.emplace_back(id, std::move(listener));
  return id;
}

void ChangeListeners::remove(Id id) {
  std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

void ChangeListeners::notify() const {
  // Walks a snapshot of the ids and looks each one up afresh, because a listener that adds or
  // removes others may shift or reallocate the vector.
  std::vector<Id> ids;
  ids.reserve(_listeners.size());
  for (const auto& entry : _listeners) ids.push_back(entry.first);
  for (const Id id : ids) {
    const auto entry =
        std::find_if(_listeners.begin(), _listeners.end(), [id](const auto& e) { return e.first == id; });
    if (entry == _listeners.end()) continue;
    // A copy: the listener may remove itself while it runs.
    const Listener listener = entry->second;
    listener();
  }
}

}  // namespace kelvo::classroom
