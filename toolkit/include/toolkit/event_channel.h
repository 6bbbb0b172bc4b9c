// A named event channel on the plug-in side.
//
//   auto channel = std::make_unique<toolkit::EventChannel>(registrar->messenger(),
//       "com.norvane.hearthnet/zevoplayer/player/events#" + std::to_string(texture_id));
//   channel->SetStreamHandler(std::make_unique<toolkit::StreamHandlerFunctions>(on_listen, on_cancel));
//
// The application subscribes with a "listen" call and unsubscribes with
// "cancel"; a second "listen" cancels the first subscription. Destroying the
// channel removes its handler and silences every sink it handed out.
#pragma once

#include <memory>
#include <string>

#include "toolkit/binary_messenger.h"
#include "toolkit/export.h"
#include "toolkit/stream_handler.h"

namespace toolkit {

class TOOLKIT_EXPORT EventChannel {
 public:
  EventChannel(BinaryMessenger* messenger, std::string name);
  ~EventChannel();
  EventChannel(const EventChannel&) = delete;
  EventChannel& operator=(const EventChannel&) = delete;

  const std::string& name() const { return name_; }
  // A null handler removes the channel's handler.
  void SetStreamHandler(std::unique_ptr<StreamHandler> handler);

  class Stream;

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  std::shared_ptr<Stream> stream_;
};

}  // namespace toolkit
