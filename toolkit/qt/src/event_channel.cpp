// Application-side event streams over the listen/cancel protocol.
#include "toolkit_qt/event_channel.h"

#include <QtDebug>

#include "toolkit/standard_method_codec.h"

namespace toolkit::app {
namespace {

// The error an envelope carries, or the decoding failure when there is none.
PlatformException ErrorOf(const std::optional<MethodEnvelope>& envelope, const QString& what) {
  // Callers return on a success envelope first, so error() is read here only from an envelope that
  // holds one.
  return envelope ? PlatformException::fromMethodError(envelope->error()) : PlatformException::undecodable(what);
}

}  // namespace

// The EventSubscription is the one lasting owner of this object; the messenger callbacks hold weak
// pointers and lock them for the length of a call. A callback may therefore destroy the
// subscription while Receive is still running on it.
class EventSubscription::State {
 public:
  State(BinaryMessenger& messenger_in, QString name_in, EventChannel::EventHandler on_event_in,
        EventChannel::ErrorHandler on_error_in, EventChannel::DoneHandler on_done_in)
      : messenger(messenger_in),
        name(std::move(name_in)),
        channel(name.toStdString()),
        on_event(std::move(on_event_in)),
        on_error(std::move(on_error_in)),
        on_done(std::move(on_done_in)) {}

  // Sorts an incoming message into one of three outcomes: empty ends the stream, a success
  // envelope is an event, and anything else goes to on_error. An error does not stop the stream,
  // so events can follow it.
  void Receive(const std::vector<uint8_t>& message) {
    if (!active) return;
    if (message.empty()) {
      // Stopping before on_done makes isActive() false inside the callback, and a cancel() or
      // destruction there sends no "cancel" for a stream the native side has already ended.
      Stop();
      if (on_done) on_done();
      return;
    }
    const auto envelope = StandardMethodCodec::DecodeEnvelope(message);
    if (envelope && envelope->IsSuccess()) {
      if (on_event) on_event(envelope->value());
      return;
    }
    if (on_error) on_error(ErrorOf(envelope, QStringLiteral("event on %1").arg(name)));
  }

  // Ends the application side alone. Telling the native side is left to cancel(), because a stream
  // that ended by itself needs no "cancel".
  void Stop() {
    active = false;
    messenger.SetMessageHandler(channel, nullptr);
  }

  BinaryMessenger& messenger;
  const QString name;
  const std::string channel;
  const EventChannel::EventHandler on_event;
  const EventChannel::ErrorHandler on_error;
  const EventChannel::DoneHandler on_done;
  bool active = true;
};

EventSubscription::EventSubscription(std::shared_ptr<State> state) : state_(std::move(state)) {}

EventSubscription::~EventSubscription() { cancel(); }

bool EventSubscription::isActive() const { return state_->active; }

// Runs at most once per subscription, since Stop clears the flag tested here; the destructor can
// call it after an explicit cancel or a finished stream.
void EventSubscription::cancel() {
  if (!state_->active) return;
  state_->Stop();
  // The answer can arrive after State is gone, so the callback captures a copy of the name and
  // nothing else.
  state_->messenger.Send(state_->channel,
                         StandardMethodCodec::EncodeMethodCall(MethodCall("cancel", EncodableValue())),
                         [name = state_->name](std::vector<uint8_t> reply) {
                           const auto envelope = StandardMethodCodec::DecodeEnvelope(reply);
                           if (envelope && !envelope->IsSuccess()) {
                             qWarning("cancelling the events of %s failed: %s", qUtf8Printable(name),
                                      envelope->error().code.c_str());
                           }
                         });
}

EventChannel::EventChannel(BinaryMessenger& messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

std::unique_ptr<EventSubscription> EventChannel::listen(EventHandler onEvent, ErrorHandler onError,
                                                        DoneHandler onDone, const EncodableValue& arguments) const {
  auto state = std::make_shared<EventSubscription::State>(messenger_, name_, std::move(onEvent), std::move(onError),
                                                          std::move(onDone));
  const std::weak_ptr<EventSubscription::State> weak = state;
  // Installed before "listen" is sent, because the native handler may emit events while it is
  // still handling that call.
  messenger_.SetMessageHandler(state->channel, [weak](std::vector<uint8_t> message, BinaryReply reply) {
    // Events carry no answer, so the empty reply goes out first and does not wait for the user's
    // callbacks.
    reply({});
    if (auto subscription = weak.lock()) subscription->Receive(message);
  });
  messenger_.Send(state->channel, StandardMethodCodec::EncodeMethodCall(MethodCall("listen", arguments)),
                  [weak](std::vector<uint8_t> reply) {
                    auto subscription = weak.lock();
                    if (!subscription) return;
                    // An empty answer is logged and not passed to on_error.
                    if (reply.empty()) {
                      qWarning("no native side listens on event channel %s", qUtf8Printable(subscription->name));
                      return;
                    }
                    const auto envelope = StandardMethodCodec::DecodeEnvelope(reply);
                    if (envelope && envelope->IsSuccess()) return;
                    // The object can still exist after cancel(), and a late failure must not reach
                    // a listener that has already cancelled.
                    if (!subscription->active || !subscription->on_error) return;
                    subscription->on_error(
                        ErrorOf(envelope, QStringLiteral("answer to listen on %1").arg(subscription->name)));
                  });
  return std::make_unique<EventSubscription>(std::move(state));
}

}  // namespace toolkit::app
