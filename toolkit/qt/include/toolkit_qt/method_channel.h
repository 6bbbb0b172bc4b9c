// A named method channel on the application side (main thread only).
//
//   toolkit::app::MethodChannel player(host.messenger(), "com.norvane.hearthnet/zevoplayer/player");
//   player.invokeMethod("createUrlPlayer", toolkit::EncodableMap{{"url", url.toStdString()}, ...})
//       .then(this, [](const toolkit::EncodableValue& id) { ... });
//   interactive.setMethodCallHandler([](const toolkit::MethodCall& call) -> toolkit::EncodableValue {
//     if (call.method_name() != "onListener") throw toolkit::app::MissingPluginException(...);
//     return {};
//   });
//
// An error reply fails the future with PlatformException, an empty reply (no
// handler, not implemented) with MissingPluginException.
#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <string>

#include "toolkit/binary_messenger.h"
#include "toolkit/encodable_value.h"
#include "toolkit/method_call.h"

namespace toolkit::app {

class MethodChannel {
 public:
  // Returns the answer; throws PlatformException for an error answer and
  // MissingPluginException for an empty one.
  using CallHandler = std::function<EncodableValue(const MethodCall& call)>;

  MethodChannel(BinaryMessenger& messenger, QString name);

  const QString& name() const { return name_; }

  QFuture<EncodableValue> invokeMethod(const QString& method, const EncodableValue& arguments = EncodableValue()) const;
  // A null handler removes it; calls then get an empty answer.
  void setMethodCallHandler(CallHandler handler) const;

 private:
  BinaryMessenger& messenger_;
  QString name_;
  std::string channel_;
};

}  // namespace toolkit::app
