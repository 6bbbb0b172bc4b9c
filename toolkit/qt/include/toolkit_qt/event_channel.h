// A named event channel on the application side (main thread only).
//
//   toolkit::app::EventChannel events(host.messenger(), "com.norvane.hearthnet/zevoplayer/player/events#3");
//   auto subscription = events.listen(
//       [](const toolkit::EncodableValue& event) { ... },
//       [](const toolkit::app::PlatformException& error) { ... },
//       [] { ... end of stream ... });
//   subscription->cancel();   // or just drop it
//
// listen() sends "listen" before it returns, so it reaches the native side
// before any later message of the application. One subscription per channel
// name at a time. A channel that no plug-in serves gives a warning, not an error.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "toolkit/binary_messenger.h"
#include "toolkit/encodable_value.h"
#include "toolkit_qt/platform_exception.h"

namespace toolkit::app {

class EventSubscription {
 public:
  class State;
  explicit EventSubscription(std::shared_ptr<State> state);
  // Cancels when still active.
  ~EventSubscription();
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;

  // Sends "cancel"; no event reaches the handlers afterwards.
  void cancel();
  bool isActive() const;

 private:
  std::shared_ptr<State> state_;
};

class EventChannel {
 public:
  using EventHandler = std::function<void(const EncodableValue& event)>;
  using ErrorHandler = std::function<void(const PlatformException& error)>;
  using DoneHandler = std::function<void()>;

  EventChannel(BinaryMessenger& messenger, QString name);

  const QString& name() const { return name_; }

  // The messenger must outlive the subscription.
  std::unique_ptr<EventSubscription> listen(EventHandler onEvent, ErrorHandler onError = nullptr,
                                            DoneHandler onDone = nullptr,
                                            const EncodableValue& arguments = EncodableValue()) const;

 private:
  BinaryMessenger& messenger_;
  QString name_;
};

}  // namespace toolkit::app
