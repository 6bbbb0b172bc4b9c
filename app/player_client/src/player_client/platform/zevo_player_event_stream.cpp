/*
 * Joins a player's channel name with the event decoder: the shared listening helper gets both,
 * along with the decode exception's type and the caller's two handlers.
 */
#include "player_client/platform/zevo_player_event_stream.h"

#include "core/services/decoded_event_channel.h"

namespace kelvo::player_client {

std::unique_ptr<toolkit::app::EventSubscription> ZevoPlayerEventStream::listen(EventHandler onEvent,
                                                                               ErrorHandler onError) const {
  return listenDecodedEvents<PlayerEventDecodeError>(_channelName, &decodeZevoPlayerEvent, std::move(onEvent),
                                                     std::move(onError));
}

}  // namespace kelvo::player_client
