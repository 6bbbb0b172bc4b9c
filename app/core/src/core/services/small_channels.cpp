/*
 * Talks to three native channels over the shared messenger. The volume and update calls go out
 * through a method channel built for each call, while the interrupt channel works the other way
 * and passes incoming messages to a handler.
 */
#include "core/services/small_channels.h"

#include "core/services/app_channels.h"
#include "toolkit/standard_message_codec.h"
#include "toolkit_qt/method_channel.h"

namespace kelvo {

QFuture<void> VantroVolume::enableUI() {
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(channelName));
  return channel.invokeMethod(QStringLiteral("enable_ui")).then([](const toolkit::EncodableValue&) {});
}

QFuture<double> VantroVolume::set(double volume) {
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(channelName));
  return channel.invokeMethod(QStringLiteral("set"), toolkit::EncodableMap{{"vol", volume}, {"type", int32_t{3}}})
      .then([](const toolkit::EncodableValue& reply) {
        // The reply may arrive as a double or as an integer, which is widened; anything else
        // counts as 0.0.
        if (const double* value = reply.GetIf<double>()) return *value;
        return reply.LongValue().has_value() ? double(*reply.LongValue()) : 0.0;
      });
}

QFuture<bool> UpdateChannel::update() {
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(channelName));
  // A failure is turned into an empty value and goes no further, so the returned true says nothing
  // about the outcome.
  channel.invokeMethod(QStringLiteral("update")).onFailed([](const std::exception&) { return toolkit::EncodableValue(); });
  return QtFuture::makeReadyFuture(true);
}

void InterruptChannel::receiveMessage(std::function<void(const QString&)> handler) {
  if (!handler) {
    AppChannels::messenger().SetMessageHandler(channelName, nullptr);
    return;
  }
  AppChannels::messenger().SetMessageHandler(
      channelName, [handler](std::vector<uint8_t> message, toolkit::BinaryReply reply) {
        const auto value = toolkit::StandardMessageCodec::Decode(message);
        if (value) {
          if (const auto* text = value->GetIf<std::string>()) handler(QString::fromStdString(*text));
        }
        // Each message is answered with an encoded null, even when it held no text and the handler
        // was not called, so the sender gets its reply.
        reply(toolkit::StandardMessageCodec::Encode(toolkit::EncodableValue()));
      });
}

}  // namespace kelvo
