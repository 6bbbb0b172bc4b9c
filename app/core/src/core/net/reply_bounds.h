// The bounds within which a reply from one of the services is read: its size
// (announced or received, after any decompression) and an overall deadline
// counted from the request, which a reply that keeps trickling in does not
// move. Shared by the backend's client and the user centre's.
#pragma once

#include "core/net/response_data.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;
class QObject;

namespace kelvo {

class Timer;

class ReplyBounds {
public:
  // The protocols' replies are small; a larger one is refused as abnormal.
  static constexpr qint64 maxBytes = 4 * 1024 * 1024;
  static constexpr std::chrono::milliseconds deadline{15000};

  // Watches `reply` from now on. When it breaks a bound, `onBreach` runs once,
  // while the reply is still unfinished, with the error the call ends with
  // (ClientError::badStatus for the size, receiveTimeout for the deadline);
  // ending the reply is left to the owner. Log lines carry `logTag`.
  ReplyBounds(QNetworkReply* reply, QString logTag, std::function<void(ClientError)> onBreach);
  ~ReplyBounds();

  // Ends the watch (the reply has finished).
  void stop();
  // Whether a finished body of `bytes` passes the cap; one that does not is logged.
  bool bodyFits(qint64 bytes) const;

private:
  void breach(ClientError error);

  QNetworkReply* _reply;
  QString _tag;
  QUrl _url;
  std::function<void(ClientError)> _onBreach;
  std::unique_ptr<QObject> _watch;  // ends the signal connections with the bounds
  std::unique_ptr<Timer> _deadline;
  bool _done = false;
};

}  // namespace kelvo
