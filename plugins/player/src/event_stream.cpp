// Listening, cancelling and sending on one event channel.
#include "event_stream.h"

#include <cstdio>

#include "toolkit/stream_handler.h"

namespace zevo_player_plugin {

// Ties one event channel to the sink that the application's listening supplies. A listen call
// stores the sink through OnListen, a cancel resets it, and Send passes events straight through
// while one is held. Without a sink an event is queued only under kKeepUntilFirstListen and only
// before the first listen.
EventStream::EventStream(toolkit::BinaryMessenger* messenger, const std::string& name, Before before_first_listen)
    : before_first_listen_(before_first_listen) {
  std::printf("vantro_event_channel %s\n", name.c_str());
  channel_ = std::make_unique<toolkit::EventChannel>(messenger, name);
  channel_->SetStreamHandler(std::make_unique<toolkit::StreamHandlerFunctions>(
      [this](const toolkit::EncodableValue&,
             std::unique_ptr<toolkit::EventSink> sink) -> std::optional<toolkit::StreamHandlerError> {
        OnListen(std::move(sink));
        return std::nullopt;
      },
      [this](const toolkit::EncodableValue&) -> std::optional<toolkit::StreamHandlerError> {
        sink_.reset();
        return std::nullopt;
      }));
}

void EventStream::OnListen(std::unique_ptr<toolkit::EventSink> sink) {
  sink_ = std::move(sink);
  ever_listened_ = true;
  // Drains oldest first, so early events keep the order they were sent in; under kDrop the queue
  // is empty.
  while (!waiting_.empty()) {
    sink_->Success(waiting_.front());
    waiting_.pop_front();
  }
}

void EventStream::Send(const toolkit::EncodableValue& event) {
  if (sink_) {
    sink_->Success(event);
  } else if (!ever_listened_ && before_first_listen_ == Before::kKeepUntilFirstListen) {
    waiting_.push_back(event);
  }
}

}  // namespace zevo_player_plugin
