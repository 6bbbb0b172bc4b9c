// The listeners of one observable value or notifying list, told in the order in
// which they registered.
#pragma once

#include <QtGlobal>
#include <functional>
#include <utility>
#include <vector>

namespace kelvo::classroom {

class ChangeListeners {
public:
  using Id = quint64;
  using Listener = std::function<void()>;

  // The id removes the listener again.
  Id add(Listener listener);
  void remove(Id id);
  // A listener may add or remove listeners while being told: one removed on the
  // way is not told any more, one added on the way is told from the next change.
  void notify() const;

private:
  std::vector<std::pair<Id, Listener>> _listeners;
  Id _nextId = 1;
};

}  // namespace kelvo::classroom
