// The bounded marks of removed streams.
#include "removed_streams.h"

namespace zevo_interact_plugin {

void RemovedStreams::Mark(const std::string& stream_name, const std::string& uid) {
  // A repeated mark keeps its old place in the order and is not renewed. The set and the queue
  // hold the same keys.
  if (!marks_.emplace(stream_name, uid).second) return;
  order_.emplace_back(stream_name, uid);
  // Mark 4097 pushes out the oldest one.
  if (order_.size() > kMaxMarks) {
    marks_.erase(order_.front());
    order_.pop_front();
  }
}

bool RemovedStreams::Contains(const std::string& stream_name, const std::string& uid) const {
  return marks_.count(Key(stream_name, uid)) != 0;
}

void RemovedStreams::Forget(const std::string& stream_name) {
  // The empty uid sorts before all others, so this finds the name's first mark.
  const auto first = marks_.lower_bound(Key(stream_name, std::string()));
  auto last = first;
  while (last != marks_.end() && last->first == stream_name) ++last;
  if (first == last) return;
  marks_.erase(first, last);
  // A key left behind here would later erase a newer mark of the same stream.
  std::erase_if(order_, [&stream_name](const Key& key) { return key.first == stream_name; });
}

void RemovedStreams::Clear() {
  marks_.clear();
  order_.clear();
}

}  // namespace zevo_interact_plugin
