// The native side of one event channel: events go out while the application
// listens (platform thread only).
//
//   EventStream events(messenger, "…/player/events#3", EventStream::Before::kDrop);
//   events.Send(toolkit::EncodableMap{{"event", "prepared"}});
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "toolkit/binary_messenger.h"
#include "toolkit/encodable_value.h"
#include "toolkit/event_channel.h"
#include "toolkit/event_sink.h"

namespace zevo_player_plugin {

class EventStream {
 public:
  // What happens to events sent before the application first listens; after
  // it has listened once, events without a listener are always dropped.
  enum class Before { kDrop, kKeepUntilFirstListen };

  EventStream(toolkit::BinaryMessenger* messenger, const std::string& name, Before before_first_listen);
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  void Send(const toolkit::EncodableValue& event);

 private:
  void OnListen(std::unique_ptr<toolkit::EventSink> sink);

  const Before before_first_listen_;
  bool ever_listened_ = false;
  // Bounded by its users: a remux reports progress only when it grows.
  std::deque<toolkit::EncodableValue> waiting_;
  std::unique_ptr<toolkit::EventSink> sink_;
  // Last: its handlers refer to the members above until it is gone.
  std::unique_ptr<toolkit::EventChannel> channel_;
};

}  // namespace zevo_player_plugin
