/*
 * Keeps a list of shared entries per event name, in order of registration. Removal both erases an
 * entry from its list and flags it, because an emit in progress works on its own copy of the list.
 * EventSubscriptions records the keys it registers and takes them back through the same bus.
 */
#include "core/services/event_bus.h"

namespace kelvo {

EventBus& EventBus::instance() {
  static EventBus bus;
  return bus;
}

void EventBus::on(const QString& name, Key key, Callback callback) {
  if (!callback) return;
  auto& list = _lists[name];
  if (!list) list = std::make_shared<List>();
  list->push_back(std::make_shared<Entry>(Entry{std::move(key), std::move(callback)}));
}

void EventBus::off(const QString& name) {
  const auto found = _lists.find(name);
  if (found == _lists.end()) return;
  for (const auto& entry : *found.value()) entry->removed = true;
  _lists.erase(found);
}

void EventBus::off(const QString& name, const Key& key) {
  const auto found = _lists.find(name);
  if (found == _lists.end()) return;
  List& list = *found.value();
  for (auto it = list.begin(); it != list.end(); ++it) {
    // Only the oldest match goes: a key registered twice needs two calls, and the newer entry
    // stays until the second.
    if ((*it)->key == key) {
      (*it)->removed = true;
      list.erase(it);
      return;
    }
  }
}

void EventBus::emit(const QString& name, const QVariant& argument) {
  const auto found = _lists.constFind(name);
  if (found == _lists.constEnd()) return;
  // Walk a snapshot: callbacks may add or remove entries; a removed entry that
  // has not run yet is skipped, an added one waits for the next emit.
  const List snapshot = *found.value();
  // The snapshot shares ownership of the entries, so a callback that removes itself stays alive
  // until it returns. Registered A, B, C run as C, B, A; if C removes A, A is skipped.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (!(*it)->removed) (*it)->callback(argument);
  }
}

int EventBus::listenerCount(const QString& name) const {
  const auto found = _lists.constFind(name);
  return found == _lists.constEnd() ? 0 : static_cast<int>(found.value()->size());
}

void EventSubscriptions::on(const QString& name, const void* owner, const char* tag,
                            EventBus::Callback callback) {
  // The tag's text is copied and compared by content, so equal tags at different addresses make
  // the same key.
  EventBus::Key key{owner, QByteArray(tag)};
  EventBus::instance().on(name, key, std::move(callback));
  _made.push_back({name, key});
}

void EventSubscriptions::clear() {
  for (const auto& [name, key] : _made) EventBus::instance().off(name, key);
  _made.clear();
}

}  // namespace kelvo
