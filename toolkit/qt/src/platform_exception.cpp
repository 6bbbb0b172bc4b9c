// Texts of the channel errors.
#include "toolkit_qt/platform_exception.h"

namespace toolkit::app {

// what_ is built from the members, as the parameters have been moved from by then; it must stay
// declared last. Keeping the bytes in a member lets what() return a pointer that lives as long as
// the exception.
PlatformException::PlatformException(QString code, QString message, EncodableValue details)
    : code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)),
      what_(QStringLiteral("PlatformException(%1, %2)").arg(code_, message_).toUtf8()) {}

// A missing message becomes a null QString, which isNull() tells apart from an empty text.
PlatformException PlatformException::fromMethodError(const MethodError& error) {
  return PlatformException(QString::fromStdString(error.code),
                           error.message ? QString::fromStdString(*error.message) : QString(), error.details);
}

PlatformException PlatformException::undecodable(const QString& what) {
  return PlatformException(QStringLiteral("toolkit.decode"), QStringLiteral("undecodable %1").arg(what));
}

MissingPluginException::MissingPluginException(const QString& channel, const QString& method)
    : message_(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel)),
      what_(QStringLiteral("MissingPluginException(%1)").arg(message_).toUtf8()) {}

}  // namespace toolkit::app
