/*
 * Calls the native login methods over a method channel and hands their replies on as JSON.
 */
#include "login_channel.h"

#include "app_channels.h"
#include "clock.h"
#include "futures.h"
#include "toolkit_qt/method_channel.h"
#include "toolkit_qt/value_conversion.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace kelvo {

namespace {

// Converts by way of compact JSON text. A QJsonDocument holds only an object or an array, so a
// bare text or number gives empty output and ends as null, like an invalid variant.
Json toJson(const toolkit::EncodableValue& value) {
  const QVariant variant = toolkit::app::toQVariant(value);
  if (!variant.isValid()) return nullptr;
  const QByteArray json = QJsonDocument::fromVariant(variant).toJson(QJsonDocument::Compact);
  return json.isEmpty() ? Json(nullptr) : Json::parse(json.constData(), json.constData() + json.size());
}

QFuture<Json> invoke(const char* method) {
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(LoginChannel::channelName));
  return channel.invokeMethod(QString::fromLatin1(method)).then([](const toolkit::EncodableValue& reply) {
    return toJson(reply);
  });
}

}  // namespace

QFuture<Json> LoginChannel::login() {
  auto delayed = startedPromise<void>();
  Clock::instance().singleShot(std::chrono::seconds(1), QCoreApplication::instance(), [delayed] { delayed->finish(); });
  // The native call starts only after the one-second timer; unwrap() turns the future of a future
  // into a plain one.
  return delayed->future().then([] { return invoke("login"); }).unwrap();
}

QFuture<Json> LoginChannel::password() { return invoke("password"); }

}  // namespace kelvo
