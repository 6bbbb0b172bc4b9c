// The HTTPS GET of one request to the user centre's "/api.php": a fresh client
// per request, the trusted authorities, a time-out for a silent user centre,
// and failures sorted into socket-level ones and the rest. The request address
// carries the password's hash: it never appears in a log line.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace kelvo::account {

struct UserCentreReply {
  QByteArray body;
  // The first value of the response header "sc", when present.
  std::optional<QByteArray> captchaToken;
};

// No reply at all: no connection, a connection refused or broken, or no
// answer within the time-out.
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
  // query components. Fails with UserCentreUnreachable or UserCentreRequestFailed.
  QFuture<UserCentreReply> get(const QString& parad);

  // The request address for `parad` (tests compare its bytes).
  static QByteArray requestAddress(const QString& parad);

  // A user centre that accepts the connection and then stays silent must not
  // keep the form locked: the attempt ends after this long.
  static constexpr std::chrono::milliseconds replyTimeout{15000};
};

}  // namespace kelvo::account
