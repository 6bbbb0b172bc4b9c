// The listeners a view adds to observable values and notifying lists, removed
// together when the view goes (or when it follows other sources).
#pragma once

#include "classroom/models/change_listeners.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kelvo::classroom_ui {

class Subscriptions {
public:
  Subscriptions() = default;
  Subscriptions(const Subscriptions&) = delete;
  Subscriptions& operator=(const Subscriptions&) = delete;
  ~Subscriptions() { clear(); }

  // `source` (an Observable or a NotifierList) must outlive the subscription.
  template<class Source>
  void watch(Source& source, classroom::ChangeListeners::Listener listener) {
    const classroom::ChangeListeners::Id id = source.addListener(std::move(listener));
    _removals.emplace_back([&source, id] { source.removeListener(id); });
  }
  // Keeps `owner`, which holds `source`, alive while subscribed.
  template<class Owner, class Source>
  void watch(std::shared_ptr<Owner> owner, Source& source, classroom::ChangeListeners::Listener listener) {
    const classroom::ChangeListeners::Id id = source.addListener(std::move(listener));
    _removals.emplace_back([owner = std::move(owner), &source, id] { source.removeListener(id); });
  }
  // `listener` runs once, in a later turn of `context`'s loop, however many
  // changes came before it: a burst of changes (a flood of users) costs one
  // update. Not after the subscription or `context` has gone.
  template<class Source>
  void watchCoalesced(Source& source, QObject* context, std::function<void()> listener) {
    auto state = std::make_shared<CoalescedState>();
    const classroom::ChangeListeners::Id id = source.addListener([state, context, listener = std::move(listener)] {
      if (state->pending) return;
      state->pending = true;
      QMetaObject::invokeMethod(
          context,
          [state, listener] {
            state->pending = false;
            if (state->active) listener();
          },
          Qt::QueuedConnection);
    });
    _removals.emplace_back([&source, id, state] {
      state->active = false;
      source.removeListener(id);
    });
  }
  void clear() {
    auto removals = std::move(_removals);
    _removals.clear();
    for (auto& remove : removals) remove();
  }

private:
  struct CoalescedState {
    bool pending = false;
    bool active = true;
  };

  std::vector<std::function<void()>> _removals;
};

}  // namespace kelvo::classroom_ui
