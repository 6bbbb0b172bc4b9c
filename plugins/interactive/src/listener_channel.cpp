// "onListener" calls handed to the platform thread.
#include "listener_channel.h"

#include <utility>

namespace zevo_interact_plugin {

// The channel goes from unique to shared ownership because only a shared pointer can hand out the
// weak ones that Send queues.
ListenerChannel::ListenerChannel(std::unique_ptr<toolkit::MethodChannel> channel, toolkit::TaskRunner& runner)
    : runner_(runner), channel_(std::move(channel)) {}

void ListenerChannel::Send(int32_t type, std::optional<toolkit::EncodableValue> params) const {
  toolkit::EncodableMap message{{"type", type}};
  // Without params the key is absent, not null.
  if (params) message.emplace("params", std::move(*params));
  runner_.PostTask([channel = std::weak_ptr<const toolkit::MethodChannel>(channel_),
                    message = toolkit::EncodableValue(std::move(message))] {
    // The lock keeps the channel alive for the length of this call.
    if (const auto alive = channel.lock()) alive->InvokeMethod("onListener", message);
  });
}

}  // namespace zevo_interact_plugin
