/*
 * Turns calls on the native login channel into futures of Json: a request goes out by method name,
 * and the platform's reply is converted by way of QVariant and compact JSON text.
 */
#include "core/user/login_channel.h"

#include "core/services/app_channels.h"
#include "core/services/clock.h"
#include "core/services/futures.h"
#include "toolkit_qt/method_channel.h"
#include "toolkit_qt/value_conversion.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace kelvo {

namespace {

Json toJson(const toolkit::EncodableValue& value) {
  const QVariant variant = toolkit::app::toQVariant(value);
  // A reply without a value becomes JSON null, which UserManager::resetPassword() reads as no
  // password change.
  if (!variant.isValid()) return nullptr;
  // Wrapped in a list, so that a text or a number converts like a map does.
  const QByteArray json = QJsonDocument(QJsonArray{QJsonValue::fromVariant(variant)}).toJson(QJsonDocument::Compact);
  return Json::parse(json.constData(), json.constData() + json.size()).at(0);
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
  // unwrap() flattens the future of a future, so callers wait for the delay and the native reply
  // as one.
  return delayed->future().then([] { return invoke("login"); }).unwrap();
}

QFuture<Json> LoginChannel::password() { return invoke("password"); }

}  // namespace kelvo
