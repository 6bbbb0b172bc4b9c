// Client of the common channel: hands the application's identity, log level
// and log folder to the common plug-in at start-up.
#pragma once

#include "toolkit/encodable_value.h"

#include <QFuture>
#include <QString>

namespace kelvo {

// Log levels of the native plug-ins; the index is what is sent.
enum class SDKLogLevel { trace = 0, debug = 1, info = 2, warn = 3, error = 4, alarm = 5, fatal = 6, none = 7 };

class VantroCommonPlugin {
public:
  static constexpr const char* channelName = "com.zevocast.common";
  static QFuture<toolkit::EncodableValue> coreOnAppStart(const QString& appId, const QString& appVersion,
                                                         SDKLogLevel level, const toolkit::EncodableMap& ops);
};

}  // namespace kelvo
