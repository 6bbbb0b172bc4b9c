// The HTTPS GET of one request to the user centre's "/api.php": a fresh client
// per request, the trusted authorities, the backend client's bounds on a
// reply's size and time, and failures sorted into socket-level ones, broken
// bounds and the rest. The request address
// carries the password's hash: it never appears in a log line.
#pragma once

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
  // query components. Fails with UserCentreUnreachable or
  // UserCentreRequestFailed, or, for a reply that breaks the bounds of
  // ReplyBounds, with the backend client's ResponseData for it ("服务器响应异常"
  // for the size, "响应超时" for the deadline).
  QFuture<UserCentreReply> get(const QString& parad);

  // The request address for `parad` (tests compare its bytes).
  static QByteArray requestAddress(const QString& parad);
};

}  // namespace kelvo::account
