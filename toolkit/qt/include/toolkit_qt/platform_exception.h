// The errors with which an application-side channel call fails.
//
//   channel.invokeMethod("play", args)
//       .then(this, [](const toolkit::EncodableValue&) { ... })
//       .onFailed(this, [](const toolkit::app::PlatformException& e) { log(e.code()); })
//       .onFailed(this, [](const toolkit::app::MissingPluginException& e) { ... });
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "toolkit/encodable_value.h"
#include "toolkit/standard_method_codec.h"

namespace toolkit::app {

// The native side answered with an error: code, message (null when none) and details.
class PlatformException : public std::exception {
 public:
  explicit PlatformException(QString code, QString message = QString(), EncodableValue details = EncodableValue());
  // The error of an error envelope.
  static PlatformException fromMethodError(const MethodError& error);
  // Bytes from the native side that do not decode; `what` says what they were.
  static PlatformException undecodable(const QString& what);

  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const EncodableValue& details() const { return details_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString code_;
  QString message_;
  EncodableValue details_;
  QByteArray what_;
};

// Nobody answered: no handler on the channel, or the method is not implemented there.
class MissingPluginException : public std::exception {
 public:
  MissingPluginException(const QString& channel, const QString& method);

  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

}  // namespace toolkit::app
