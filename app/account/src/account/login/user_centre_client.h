// The HTTPS GET of one request to the user centre's "/api.php": a fresh client
// per request, the trusted authorities, the backend client's bounds on a
// reply's size and time, and failures sorted into socket-level ones, broken
// bounds and the rest. The request address
// carries the password's hash: it never appears in a log line.
#pragma once

#include "core/net/response_data.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <optional>
#include <stdexcept>

namespace kelvo::account {

struct UserCentreReply {
  QByteArray body;
  // The first value of the response header "sc", when present.
  std::optional<QByteArray> captchaToken;
};

// No reply at all: no connection, a connection refused or broken.
class UserCentreUnreachable : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A reply that broke the bounds of ReplyBounds (core/net/reply_bounds.h): too
// large or not whole by the deadline. Its text is the backend client's for the
// same case ("服务器响应异常", "响应超时").
class UserCentreReplyOutOfBounds : public std::runtime_error {
public:
  explicit UserCentreReplyOutOfBounds(ClientError error);
  const QString& text() const { return _text; }

private:
  QString _text;
};

// Any other failed request: a TLS failure, an HTTP error status.
class UserCentreRequestFailed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class UserCentreClient : public QObject {
  Q_OBJECT
public:
  explicit UserCentreClient(QObject* parent = nullptr) : QObject(parent) {}

  // GET {base}/api.php?parad=…&from=… with both values percent-encoded as
  // query components. Fails with UserCentreUnreachable,
  // UserCentreReplyOutOfBounds or UserCentreRequestFailed.
  QFuture<UserCentreReply> get(const QString& parad);

  // The request address for `parad` (tests compare its bytes).
  static QByteArray requestAddress(const QString& parad);
};

}  // namespace kelvo::account
