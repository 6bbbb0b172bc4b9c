// Carries an event built on an engine, SDK or remux thread to the platform
// thread and hands it to whoever is registered under the id there and then.
// The event never holds a pointer to its target: a renderer or task disposed in
// the meantime is simply not found, and the event is dropped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "toolkit/encodable_value.h"
#include "toolkit/task_runner.h"

namespace zevo_player_plugin {

// `Target` has DeliverEvent(const toolkit::EncodableValue&), called on the
// platform thread. The directory is touched on the platform thread only.
template <typename Target>
class PlatformEventRelay {
 public:
  using Directory = std::map<int64_t, std::unique_ptr<Target>>;

  PlatformEventRelay(toolkit::TaskRunner& runner, std::weak_ptr<Directory> directory, int64_t id)
      : runner_(&runner), directory_(std::move(directory)), id_(id) {}

  // From any thread; the runner outlives every target that posts.
  void Post(toolkit::EncodableMap event) const {
    runner_->PostTask([directory = directory_, id = id_, event = toolkit::EncodableValue(std::move(event))] {
      const std::shared_ptr<Directory> targets = directory.lock();
      if (!targets) return;
      const auto it = targets->find(id);
      if (it != targets->end()) it->second->DeliverEvent(event);
    });
  }

 private:
  toolkit::TaskRunner* runner_;
  std::weak_ptr<Directory> directory_;
  int64_t id_;
};

}  // namespace zevo_player_plugin
