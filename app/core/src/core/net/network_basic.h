// The one HTTP client of the education backend: form-encoded POSTs, the
// signed-in user's credentials for the backend's own origin, the reply
// envelope, server-side sign-out, the client error codes, and the bounds on a
// reply's time and size.
#pragma once

#include "core/net/form_data.h"
#include "core/net/reply_bounds.h"
#include "core/net/response_data.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kelvo {

class NetworkBasic : public QObject {
  Q_OBJECT
public:
  static NetworkBasic& instance();

  // Completes with a ResponseData of code "0"; fails with a ResponseData for
  // backend and client errors, with BackendFormatError for a body that is not
  // the envelope. A sign-out code shows the sign-out's notice and fails the
  // call, after the sign-out has started, with an error without a msg, so
  // that the caller learns the call ended and does not show the notice again.
  QFuture<ResponseData> post(const QString& url, const FormData& form,
                             const QHash<QByteArray, QByteArray>& headers = {});

  // Leaving the classroom on a server-side sign-out belongs to the room systems.
  void setLeaveRoomHandler(std::function<void()> handler) { _leaveRoom = std::move(handler); }

  static constexpr std::chrono::milliseconds connectTimeout{5000};
  static constexpr std::chrono::milliseconds receiveTimeout{5000};
  // A reply that keeps trickling in restarts the receive time-out with every
  // byte; the bounds' deadline ends it all the same.
  static constexpr std::chrono::milliseconds requestDeadline = ReplyBounds::deadline;
  static constexpr qint64 maxReplyBytes = ReplyBounds::maxBytes;
  // Requests whose bytes have been sent and that wait for their reply.
  int awaitingReply() const { return _awaitingReply; }
  // Drops idle and half-open connections (after a sign-out, and in tests).
  void clearConnections();
  // Requests that have not finished yet.
  int inFlight() const { return _inFlight; }

private:
  NetworkBasic();
  struct Call;
  void finish(const std::shared_ptr<Call>& call);
  // Ends a call that the client gives up on; it then fails with `reason`.
  static void endAs(const std::shared_ptr<Call>& call, ClientError reason);
  void handleEnvelope(const std::shared_ptr<Call>& call, const QByteArray& body, bool backend);

  QNetworkAccessManager* _manager;
  std::function<void()> _leaveRoom;
  int _awaitingReply = 0;
  int _inFlight = 0;
};

}  // namespace kelvo
