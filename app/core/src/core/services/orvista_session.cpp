/*
 * Turns session operations into messages to the native side. Commands go through call(), which
 * adds the session id and uses one method channel name for all sessions, while events arrive on a
 * channel named after the session. Replies are either dropped, leaving just completion or error,
 * or converted to a Qt type.
 */
#include "core/services/orvista_session.h"

#include "core/services/app_channels.h"
#include "core/services/decoded_event_channel.h"
#include "core/services/zevo_sdk.h"
#include "toolkit_qt/method_channel.h"

namespace kelvo {

namespace {

// The continuation runs only on success; a failed call skips it and its error passes on to the
// returned future.
QFuture<void> discardReply(QFuture<toolkit::EncodableValue> reply) {
  return reply.then([](const toolkit::EncodableValue&) {});
}

}  // namespace

QString toWireText(ZevoSessionStreamType type) {
  switch (type) {
    case ZevoSessionStreamType::secondary: return QStringLiteral("secondary");
    case ZevoSessionStreamType::third: return QStringLiteral("third");
    // Leaves the switch for the shared return below, which also catches a value outside the
    // enumeration.
    case ZevoSessionStreamType::main: break;
  }
  return QStringLiteral("main");
}

QFuture<toolkit::EncodableValue> OrvistaSession::call(const char* method, toolkit::EncodableMap arguments) const {
  // Set after the caller's arguments, so this session's id replaces any entry already under that
  // key.
  arguments[toolkit::EncodableValue("sessionId")] = toolkit::EncodableValue(_sessionId.toStdString());
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(ZevoSdk::channelName));
  return channel.invokeMethod(QString::fromLatin1(method), arguments);
}

std::unique_ptr<toolkit::app::EventSubscription> OrvistaSession::listenEvent(EventHandler onEvent,
                                                                             ErrorHandler onError) const {
  // A payload that fails with SessionEventDecodeError goes to onError, and later events are still
  // delivered.
  return listenDecodedEvents<SessionEventDecodeError>(QString::fromLatin1(eventChannelPrefix) + _sessionId,
                                                       &decodeOrvistaSessionEvent, std::move(onEvent),
                                                       std::move(onError));
}

QFuture<void> OrvistaSession::bindTextureId(int64_t textureId) const {
  return discardReply(call("bindSessionId", {{"textureId", toolkit::EncodableValue(textureId)}}));
}

QFuture<void> OrvistaSession::verifyOrvistaToken() const {
  return discardReply(call("sendOrvistaBusinessTokenToDevice", {{"token", ""}}));
}

QFuture<void> OrvistaSession::dispose() const { return discardReply(call("disposeSession")); }

QFuture<std::optional<QString>> LiveSession::getPlayUrl() const {
  return call("getOrvistaPlayUrl").then([](const toolkit::EncodableValue& reply) -> std::optional<QString> {
    // A reply that is not a string, null included, gives an empty optional; a failed call fails
    // the future instead, so callers must handle both.
    if (const auto* text = reply.GetIf<std::string>()) return QString::fromStdString(*text);
    return std::nullopt;
  });
}

QFuture<void> LiveSession::mediaDataCallbackSwitch() const {
  return discardReply(call("mediaDataCallbackSwitch", {{"on", true}}));
}

}  // namespace kelvo
