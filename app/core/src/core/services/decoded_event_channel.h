// Listening to a native event channel whose values decode to one event type:
// values that decode to nothing are left out; a payload the decoder refuses
// and the channel's own errors reach the error handler.
#pragma once

#include "core/services/app_channels.h"
#include "toolkit_qt/event_channel.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// `DecodeError` is what `decode` throws for a payload of the wrong type.
template<class DecodeError, class Event>
std::unique_ptr<toolkit::app::EventSubscription> listenDecodedEvents(
    const QString& channelName, std::optional<Event> (*decode)(const toolkit::EncodableValue&),
    std::function<void(const Event&)> onEvent, std::function<void(std::exception_ptr)> onError) {
  const toolkit::app::EventChannel channel(AppChannels::messenger(), channelName);
  return channel.listen(
      [decode, onEvent, onError](const toolkit::EncodableValue& value) {
        std::optional<Event> event;
        try {
          event = decode(value);
        } catch (const DecodeError&) {
          if (onError) onError(std::current_exception());
          return;
        }
        if (event && onEvent) onEvent(*event);
      },
      [onError](const toolkit::app::PlatformException& error) {
        if (onError) onError(std::make_exception_ptr(error));
      });
}

}  // namespace kelvo
