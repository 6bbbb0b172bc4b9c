/*
 * Sends the start-up call of the common plug-in as one method call with a map of arguments, and
 * returns the native reply undecoded for the caller to interpret.
 */
#include "core/services/vantro_common_plugin.h"

#include "core/services/app_channels.h"
#include "toolkit_qt/method_channel.h"
#include "toolkit_qt/value_conversion.h"

namespace kelvo {

QFuture<toolkit::EncodableValue> VantroCommonPlugin::coreOnAppStart(const QString& appId, const QString& appVersion,
                                                                    SDKLogLevel level, const toolkit::EncodableMap& ops) {
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(channelName));
  // The level is sent as its number, warn as 3, so reordering SDKLogLevel would change what the
  // native side receives.
  return channel.invokeMethod(QStringLiteral("coreOnAppStart"),
                              toolkit::EncodableMap{{"appId", appId.toStdString()},
                                                    {"appVer", appVersion.toStdString()},
                                                    {"logLevel", int32_t(level)},
                                                    {"ops", ops}});
}

}  // namespace kelvo
