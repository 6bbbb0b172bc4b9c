// A list that tells its listeners after every operation, also one that changed
// nothing; changes inside its items are not its own and tell nobody.
#pragma once

#include "classroom/models/change_listeners.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelvo::classroom {

template<class T>
class NotifierList {
public:
  NotifierList() = default;
  NotifierList(const NotifierList&) = delete;
  NotifierList& operator=(const NotifierList&) = delete;

  const std::vector<T>& value() const { return _items; }
  std::size_t size() const { return _items.size(); }
  bool empty() const { return _items.empty(); }
  const T& at(std::size_t index) const { return _items.at(index); }

  void add(T item) {
    _items.push_back(std::move(item));
    _listeners.notify();
  }
  // Inserts before `index` (0 to the length); beyond the length it throws
  // std::out_of_range, changes nothing and tells nobody.
  void insert(std::size_t index, T item) {
    if (index > _items.size()) throw std::out_of_range("NotifierList::insert beyond the end");
    // Appended and rotated into place: the same result as vector::insert, which
    // g++ 12 wrongly warns about (null dereference) for trivial items.
    _items.push_back(std::move(item));
    std::rotate(_items.begin() + static_cast<std::ptrdiff_t>(index), _items.end() - 1, _items.end());
    _listeners.notify();
  }
  // Overwrites the elements from index 0 on; the length stays. More items than
  // elements throw std::out_of_range, change nothing and tell nobody.
  void setAll(std::vector<T> items) {
    if (items.size() > _items.size()) throw std::out_of_range("NotifierList::setAll beyond the end");
    std::move(items.begin(), items.end(), _items.begin());
    _listeners.notify();
  }
  void clear() {
    _items.clear();
    _listeners.notify();
  }
  template<class Test>
  void removeWhere(Test test) {
    std::erase_if(_items, test);
    _listeners.notify();
  }
  // Removes the first element equal to `item` (for pointers: the same object).
  bool remove(const T& item) {
    const auto found = std::find(_items.begin(), _items.end(), item);
    const bool removed = found != _items.end();
    if (removed) _items.erase(found);
    _listeners.notify();
    return removed;
  }

  ChangeListeners::Id addListener(ChangeListeners::Listener listener) { return _listeners.add(std::move(listener)); }
  void removeListener(ChangeListeners::Id id) { _listeners.remove(id); }

private:
  std::vector<T> _items;
  ChangeListeners _listeners;
};

}  // namespace kelvo::classroom
