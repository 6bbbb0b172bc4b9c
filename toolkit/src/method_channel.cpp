// Method calls over a binary messenger, answered through MethodResult.
#include "toolkit/method_channel.h"

#include "log.h"

namespace toolkit {
namespace {

// Encodes the handler's answer into the reply of the underlying message.
class ReplyMethodResult final : public MethodResult {
 public:
  explicit ReplyMethodResult(BinaryReply reply) : reply_(std::move(reply)) {}

 protected:
  void OnSuccess(const EncodableValue& value) override {
    reply_(StandardMethodCodec::EncodeSuccessEnvelope(value));
  }
  void OnError(const std::string& code, const std::string& message, const EncodableValue& details) override {
    reply_(StandardMethodCodec::EncodeErrorEnvelope(code, message, details));
  }
  // An empty reply means not implemented. It cannot be confused with an encoded answer, because
  // both envelopes start with a kind byte; even a null success takes two bytes, 0 and 0.
  void OnNotImplemented() override { reply_({}); }

 private:
  BinaryReply reply_;
};

}  // namespace

// The codec argument is ignored: calls and replies go through the static functions of
// StandardMethodCodec.
MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name, const StandardMethodCodec* /*codec*/)
    : messenger_(messenger), name_(std::move(name)) {}

// An empty handler removes the registration. Otherwise the registered lambda holds copies of the
// name and the handler, not of this, so it keeps working after the channel object is gone.
void MethodChannel::SetMethodCallHandler(MethodCallHandler handler) const {
  if (!handler) {
    messenger_->SetMessageHandler(name_, nullptr);
    return;
  }
  messenger_->SetMessageHandler(
      name_, [name = name_, handler = std::move(handler)](std::vector<uint8_t> message, BinaryReply reply) {
        auto call = StandardMethodCodec::DecodeMethodCall(message);
        if (!call) {
          LogWarning("undecodable method call on " + name + "; answering empty");
          reply({});
          return;
        }
        handler(*call, std::make_unique<ReplyMethodResult>(std::move(reply)));
      });
}

void MethodChannel::InvokeMethod(const std::string& method, const EncodableValue& arguments,
                                 std::unique_ptr<MethodResult> result) const {
  BinaryReplyHandler on_reply;
  // Without a result, on_reply stays empty and the answer is discarded unread.
  if (result) {
    // The hub copies the callback, and a captured unique_ptr would make it move-only, hence the
    // shared_ptr.
    on_reply = [name = name_, method, result = std::shared_ptr<MethodResult>(std::move(result))](
                   std::vector<uint8_t> reply) {
      if (reply.empty()) {
        result->NotImplemented();
        return;
      }
      auto envelope = StandardMethodCodec::DecodeEnvelope(reply);
      if (!envelope) {
        result->Error("toolkit.decode", "undecodable reply to " + method + " on " + name);
      } else if (envelope->IsSuccess()) {
        result->Success(envelope->value());
      } else {
        const MethodError& error = envelope->error();
        // The codec sends an empty message as null; here null becomes an empty string again.
        result->Error(error.code, error.message.value_or(std::string()), error.details);
      }
    };
  }
  messenger_->Send(name_, StandardMethodCodec::EncodeMethodCall(MethodCall(method, arguments)), std::move(on_reply));
}

}  // namespace toolkit
