// The listen/cancel protocol of event channels and the sinks of their subscriptions.
#include "toolkit/event_channel.h"

#include <atomic>

#include "log.h"
#include "toolkit/standard_method_codec.h"

namespace toolkit {

// One subscription; its sink sends only while it is active.
class EventSink::Subscription {
 public:
  Subscription(BinaryMessenger* messenger, std::string channel)
      : messenger_(messenger), channel_(std::move(channel)) {}

  bool active() const { return active_; }
  void Deactivate() { active_ = false; }

  // Events sent after the subscription has ended are dropped without an error, so a producer need
  // not know about a cancel.
  void Send(std::vector<uint8_t> event) {
    if (active_) messenger_->Send(channel_, std::move(event));
  }
  void End() {
    // The exchange lets a single caller see true, so the empty end marker goes out at most once,
    // and not at all after a cancel.
    if (active_.exchange(false)) messenger_->Send(channel_, {});
  }

 private:
  BinaryMessenger* messenger_;
  std::string channel_;
  // Atomic because a sink may be used on a thread other than the one that handles "listen" and
  // "cancel".
  std::atomic<bool> active_{true};
};

// The sink shares the subscription with the stream, so a handler may keep it after a cancel; its
// calls then do nothing.
EventSink::EventSink(std::shared_ptr<Subscription> subscription) : subscription_(std::move(subscription)) {}

// Destroying a sink sends nothing; the application learns of the end only through EndOfStream.
EventSink::~EventSink() = default;

void EventSink::Success(const EncodableValue& event) {
  subscription_->Send(StandardMethodCodec::EncodeSuccessEnvelope(event));
}

void EventSink::Error(const std::string& code, const std::string& message, const EncodableValue& details) {
  subscription_->Send(StandardMethodCodec::EncodeErrorEnvelope(code, message, details));
}

void EventSink::EndOfStream() { subscription_->End(); }

// The channel's handler and current subscription, shared with the messenger's
// handler so that a call arriving after the channel is gone finds it closed.
class EventChannel::Stream {
 public:
  Stream(BinaryMessenger* messenger, std::string name, std::unique_ptr<StreamHandler> handler)
      : messenger_(messenger), name_(std::move(name)), handler_(std::move(handler)) {}

  // Silences the sink without sending an end marker or calling OnCancel, then destroys the
  // handler. Handle answers empty from then on.
  void Close() {
    EndSubscription();
    handler_.reset();
  }

  void Handle(const std::vector<uint8_t>& message, const BinaryReply& reply) {
    auto call = StandardMethodCodec::DecodeMethodCall(message);
    if (!call || !handler_) {
      if (!call) LogWarning("undecodable call on event channel " + name_ + "; answering empty");
      reply({});
      return;
    }
    if (call->method_name() == "listen") {
      // A second "listen" replaces a running subscription: the handler is told to cancel the old
      // one before it is asked to start the new one. OnCancel is skipped when the old stream had
      // already ended.
      if (EndSubscription()) handler_->OnCancel(EncodableValue());
      // Made active before OnListen runs, so the handler can send events from inside that call.
      subscription_ = std::make_shared<EventSink::Subscription>(messenger_, name_);
      auto error = handler_->OnListen(call->arguments(), std::make_unique<EventSink>(subscription_));
      // A refused listen also mutes the sink, in case the handler kept it.
      if (error) EndSubscription();
      reply(Answer(error));
    } else if (call->method_name() == "cancel") {
      // Also taken when the stream ended through EndOfStream, so OnCancel is not called for it.
      if (!EndSubscription()) {
        reply(StandardMethodCodec::EncodeErrorEnvelope("error", "No active stream to cancel"));
        return;
      }
      // The sink is already muted here, so events sent from within OnCancel do not reach the
      // application.
      reply(Answer(handler_->OnCancel(call->arguments())));
    } else {
      reply({});
    }
  }

 private:
  static std::vector<uint8_t> Answer(const std::optional<StreamHandlerError>& error) {
    if (!error) return StandardMethodCodec::EncodeSuccessEnvelope();
    return StandardMethodCodec::EncodeErrorEnvelope(error->code, error->message, error->details);
  }

  // Silences the current sink; true when a subscription was active.
  bool EndSubscription() {
    if (!subscription_) return false;
    // Read before Deactivate clears it. After EndOfStream the subscription is still stored but
    // inactive, so the result is false.
    const bool was_active = subscription_->active();
    subscription_->Deactivate();
    subscription_.reset();
    return was_active;
  }

  BinaryMessenger* messenger_;
  std::string name_;
  std::unique_ptr<StreamHandler> handler_;
  std::shared_ptr<EventSink::Subscription> subscription_;
};

EventChannel::EventChannel(BinaryMessenger* messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

EventChannel::~EventChannel() { SetStreamHandler(nullptr); }

void EventChannel::SetStreamHandler(std::unique_ptr<StreamHandler> handler) {
  if (stream_) {
    // The messenger's callback shares ownership of the stream, so resetting the pointer alone
    // could leave the old handler alive and answering.
    stream_->Close();
    stream_.reset();
  }
  if (!handler) {
    messenger_->SetMessageHandler(name_, nullptr);
    return;
  }
  stream_ = std::make_shared<Stream>(messenger_, name_, std::move(handler));
  // Captures the stream and not `this`, so a call delivered after the channel is destroyed still
  // has a valid, closed object to run on.
  messenger_->SetMessageHandler(name_, [stream = stream_](std::vector<uint8_t> message, BinaryReply reply) {
    stream->Handle(message, reply);
  });
}

}  // namespace toolkit
