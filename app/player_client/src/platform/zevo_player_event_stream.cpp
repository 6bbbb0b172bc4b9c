/*
 * Turns the raw values of a platform channel into typed player events for a listener, and sends
 * both decoding failures and platform errors to the same error handler as exception pointers.
 */
#include "platform/zevo_player_event_stream.h"

#include "services/app_channels.h"

namespace kelvo::player_client {

std::unique_ptr<toolkit::app::EventSubscription> ZevoPlayerEventStream::listen(EventHandler onEvent,
                                                                               ErrorHandler onError) const {
  const toolkit::app::EventChannel channel(AppChannels::messenger(), _channelName);
  return channel.listen(
      [onEvent, onError](const toolkit::EncodableValue& value) {
        std::optional<ZevoPlayerEvent> event;
        try {
          event = decodeZevoPlayerEvent(value);
        } catch (const PlayerEventDecodeError&) {
          if (onError) onError(std::current_exception());
          return;
        }
        // A value that decodes to no event is dropped, and neither handler hears of it.
        if (event && onEvent) onEvent(*event);
      },
      [onError](const toolkit::app::PlatformException& error) {
        if (onError) onError(std::make_exception_ptr(error));
      });
}

}  // namespace kelvo::player_client
