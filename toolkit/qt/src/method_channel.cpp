// Application-side method calls as futures, and the handler for calls from plug-ins.
#include "toolkit_qt/method_channel.h"

#include <QPromise>
#include <QtDebug>
#include <memory>

#include "toolkit/standard_method_codec.h"
#include "toolkit_qt/platform_exception.h"

namespace toolkit::app {
// channel_ is built from name_, not from the moved-from parameter, so name_ must stay declared
// before channel_.
MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : messenger_(messenger), name_(std::move(name)), channel_(name_.toStdString()) {}

QFuture<EncodableValue> MethodChannel::invokeMethod(const QString& method, const EncodableValue& arguments) const {
  // QPromise can only be moved, while a std::function callback must be copyable; the shared
  // pointer bridges the two and keeps the promise alive until the answer comes.
  auto promise = std::make_shared<QPromise<EncodableValue>>();
  QFuture<EncodableValue> future = promise->future();
  promise->start();
  // The callback captures the name and method by value and not `this`, so the channel object may
  // be destroyed while a call is pending.
  messenger_.Send(channel_, StandardMethodCodec::EncodeMethodCall(MethodCall(method.toStdString(), arguments)),
                  [promise, channel = name_, method](std::vector<uint8_t> reply) {
                    // Tested before decoding, because empty bytes mean that nobody answered, which
                    // is a different error from bytes that do not decode.
                    if (reply.empty()) {
                      promise->setException(std::make_exception_ptr(MissingPluginException(channel, method)));
                    } else if (auto envelope = StandardMethodCodec::DecodeEnvelope(reply); !envelope) {
                      promise->setException(std::make_exception_ptr(
                          PlatformException::undecodable(QStringLiteral("reply to %1 on %2").arg(method, channel))));
                    } else if (envelope->IsSuccess()) {
                      promise->addResult(envelope->value());
                    } else {
                      promise->setException(
                          std::make_exception_ptr(PlatformException::fromMethodError(envelope->error())));
                    }
                    // Reached from all four branches. Without it the future would hold a result or
                    // an exception but not count as finished.
                    promise->finish();
                  });
  return future;
}

void MethodChannel::setMethodCallHandler(CallHandler handler) const {
  if (!handler) {
    messenger_.SetMessageHandler(channel_, nullptr);
    return;
  }
  // The messenger's callback owns the handler and a copy of the name, so the handler stays
  // installed after this object is destroyed; removing it takes a call with a null handler.
  messenger_.SetMessageHandler(channel_, [handler = std::move(handler), channel = name_](std::vector<uint8_t> message,
                                                                                          BinaryReply reply) {
    const auto call = StandardMethodCodec::DecodeMethodCall(message);
    if (!call) {
      qWarning("undecodable call from the native side on %s", qUtf8Printable(channel));
      reply({});
      return;
    }
    // Both channel exceptions derive from std::exception, so their catch clauses must come before
    // the general one. A handler that throws does so before reply is entered, which leaves the
    // answer to the matching clause.
    try {
      reply(StandardMethodCodec::EncodeSuccessEnvelope(handler(*call)));
    } catch (const PlatformException& error) {
      reply(StandardMethodCodec::EncodeErrorEnvelope(error.code().toStdString(), error.message().toStdString(),
                                                     error.details()));
    } catch (const MissingPluginException&) {
      reply({});
    } catch (const std::exception& error) {
      reply(StandardMethodCodec::EncodeErrorEnvelope("error", error.what()));
    }
  });
}

}  // namespace toolkit::app
