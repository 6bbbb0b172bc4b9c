// A fake education backend: HTTPS on loopback, every endpoint of the backend
// API over a small data set, the agreement site's pages, a record of each
// request, and failure modes.
#pragma once

#include "fake_backend_data.h"
#include "fake_https_server.h"
#include "hand_written_answer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <chrono>
#include <optional>

namespace kelvo::testing {

struct RecordedRequest {
  QString path;
  QList<QPair<QString, QString>> form;
  QByteArray cookie;
  QByteArray contentType;
  QByteArray body;

  std::optional<QString> field(const QString& key) const;
  QStringList fieldNames() const;
};

class FakeBackend : public QObject {
  Q_OBJECT
public:
  enum class Mode {
    normal,
    errnoNumber,         // errno as a JSON number (the given code)
    errnoText,           // errno as a JSON text (the given code)
    successWithoutData,  // errno 0 and no data
    httpStatus,          // an HTTP error status (the given code, 500 by default)
    notJson,             // a body that is not JSON
    silent,              // reads the request and never answers
    closed,              // reads the request and closes the connection without an answer
    held,                // answers normally once releaseHeld() is called
    rawBody,             // status 200 with `body` as it stands (broken JSON, say)
    padded,              // the normal reply padded to `bodySize` bytes, its length announced
    paddedUnannounced,   // the same in chunks without a length: only the bytes tell
    trickle,             // the normal reply, one byte every `trickleInterval`
  };
  struct Reply {
    Reply(Mode replyMode = Mode::normal, QString replyCode = {}, QString replyMessage = QStringLiteral("服务器错误"))
        : mode(replyMode), code(std::move(replyCode)), message(std::move(replyMessage)) {}
    static Reply raw(QByteArray body);
    static Reply paddedTo(qint64 bytes, bool announced = true);
    Mode mode;
    QString code;
    QString message;
    QByteArray body;
    qint64 bodySize = 0;
  };
  static constexpr std::chrono::milliseconds trickleInterval = kelvo::testing::trickleInterval;

  FakeBackend(QSslCertificate certificate, QSslKey key, QObject* parent = nullptr);
  // Null when a file cannot be read; `error` then says which and why.
  static FakeBackend* fromFiles(const QString& certificateFile, const QString& keyFile, QObject* parent = nullptr,
                                QString* error = nullptr);

  // False when the port cannot be had; listenError() says why.
  bool listenOnLoopback(quint16 port = 0);
  QString listenError() const { return _listenError; }
  // Receives "METHOD /path status" for every request served.
  void setRequestLog(std::function<void(const QString& line)> log) { _server->setRequestLog(std::move(log)); }
  // "https://localhost:<port>/api": the endpoints live below "/api".
  QString baseUrl() const;
  quint16 serverPort() const { return _server->port(); }
  static constexpr const char* basePath = "/api";

  // How the endpoint `path` (without "/api"; "*" for every path) is answered from now on.
  void setReply(const QString& path, Reply reply);
  // Replaces the data of one endpoint.
  void setData(const QString& path, Json data);
  // New connections are accepted but their TLS handshake never starts.
  void setStallHandshake(bool stall) { _server->setStallHandshake(stall); }

  // Answers the held requests of `path` in the order they came; later ones of
  // that path are answered at once.
  void releaseHeld(const QString& path);
  int heldCount() const { return int(_held.size()); }

  const QList<RecordedRequest>& requests() const { return _requests; }
  int connectionsAccepted() const { return _server->connectionsAccepted(); }
  void clearRecords() { _requests.clear(); }

Q_SIGNALS:
  void requestRecorded(const kelvo::testing::RecordedRequest& request);

private:
  std::optional<FakeHttpResponse> serve(const FakeHttpRequest& request);
  std::optional<FakeHttpResponse> answer(const QString& endpoint, const Reply& reply) const;
  // The envelope of the endpoint's data, padded up to `bytes` when asked.
  QByteArray envelopeOf(const QString& endpoint, qint64 bytes = 0) const;
  // Writes the answer of the modes that need the connection itself.
  void answerByHand(QPointer<QTcpSocket> connection, const QString& endpoint, const Reply& reply);

  struct HeldRequest {
    FakeHttpsServer::LaterAnswer answer;
    QString endpoint;
  };

  FakeHttpsServer* _server;  // a child
  QString _listenError;
  QHash<QString, Reply> _replies;
  QHash<QString, Json> _data;
  QList<RecordedRequest> _requests;
  QList<HeldRequest> _held;
};

}  // namespace kelvo::testing
