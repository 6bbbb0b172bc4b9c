// Streams that the application removed while the library may still be handing
// over one of their frames: such a late frame must not bring a texture back
// under the removed name. A set-up under the name ends its marks. Not locked
// itself: the plug-in's lock guards it with the renderer maps.
#pragma once

#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <utility>

namespace zevo_interact_plugin {

class RemovedStreams {
 public:
  // A late frame comes within moments of its stream's removal, so beyond this
  // many marks the oldest are forgotten.
  static constexpr size_t kMaxMarks = 4096;

  void Mark(const std::string& stream_name, const std::string& uid);
  bool Contains(const std::string& stream_name, const std::string& uid) const;
  // Forgets the marks of every user under the name.
  void Forget(const std::string& stream_name);
  void Clear();
  size_t size() const { return marks_.size(); }

 private:
  using Key = std::pair<std::string, std::string>;  // stream name, uid
  std::set<Key> marks_;
  std::deque<Key> order_;  // the marks, oldest first
};

}  // namespace zevo_interact_plugin
