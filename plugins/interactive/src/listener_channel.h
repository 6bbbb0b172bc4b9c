// The plug-in's method channel and the "onListener" calls that carry the
// library's events to the application. Calls may be made on any thread; each
// is sent on the platform thread, in the order of the Send calls. Calls still
// queued when the channel is destroyed are dropped there.
//
//   ListenerChannel listener(std::move(channel), *registrar->task_runner());
//   listener.Send(3, toolkit::EncodableMap{{"errorCode", -5}});   // {"type": 3, "params": {...}}
//   listener.Send(0);                                              // {"type": 0}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "toolkit/encodable_value.h"
#include "toolkit/method_channel.h"
#include "toolkit/task_runner.h"

namespace zevo_interact_plugin {

class ListenerChannel {
 public:
  // `runner` must outlive every call still queued.
  ListenerChannel(std::unique_ptr<toolkit::MethodChannel> channel, toolkit::TaskRunner& runner);
  ListenerChannel(const ListenerChannel&) = delete;
  ListenerChannel& operator=(const ListenerChannel&) = delete;

  const toolkit::MethodChannel& channel() const { return *channel_; }

  void Send(int32_t type, std::optional<toolkit::EncodableValue> params = std::nullopt) const;

 private:
  toolkit::TaskRunner& runner_;
  // Shared only so that queued calls can tell whether the channel still exists.
  std::shared_ptr<const toolkit::MethodChannel> channel_;
};

}  // namespace zevo_interact_plugin
