// A holder of one value that tells its listeners when another value is set.
#pragma once

#include "classroom/models/change_listeners.h"

#include <utility>

namespace kelvo::classroom {

template<class T>
class Observable {
public:
  explicit Observable(T initial = T()) : _value(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& value() const { return _value; }

  // Tells every listener, synchronously, when `value` differs from the current
  // one. Models are held by shared pointer, so a model differs only when it is
  // another object: a change is announced by setting a changed copy.
  void set(T value) {
    if (value == _value) return;
    _value = std::move(value);
    _listeners.notify();
  }

  ChangeListeners::Id addListener(ChangeListeners::Listener listener) { return _listeners.add(std::move(listener)); }
  void removeListener(ChangeListeners::Id id) { _listeners.remove(id); }

private:
  T _value;
  ChangeListeners _listeners;
};

}  // namespace kelvo::classroom
