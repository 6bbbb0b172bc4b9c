// The decoded event stream of one player: its event channel, with maps that
// decode to nothing left out and undecodable payloads passed on as errors.
#pragma once

#include "player_client/events/zevo_player_event.h"
#include "toolkit_qt/event_channel.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace kelvo::player_client {

class ZevoPlayerEventStream {
public:
  using EventHandler = std::function<void(const ZevoPlayerEvent& event)>;
  // A PlatformException of the channel or a PlayerEventDecodeError.
  using ErrorHandler = std::function<void(std::exception_ptr error)>;

  explicit ZevoPlayerEventStream(QString channelName) : _channelName(std::move(channelName)) {}

  const QString& channelName() const { return _channelName; }
  // Sends "listen" before it returns; the handlers run until the subscription goes.
  std::unique_ptr<toolkit::app::EventSubscription> listen(EventHandler onEvent, ErrorHandler onError) const;

private:
  QString _channelName;
};

}  // namespace kelvo::player_client
