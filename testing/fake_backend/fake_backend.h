// A fake education backend: HTTPS on loopback, every endpoint of the backend
// API over a small data set, a record of each request, and failure modes.
#pragma once

#include "fake_backend_data.h"
#include "http_request_parser.h"

#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QPointer>
#include <QTcpServer>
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

class FakeBackend : public QTcpServer {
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
    held,                // answers normally once releaseHeld() is called
  };
  struct Reply {
    Reply(Mode replyMode = Mode::normal, QString replyCode = {}, QString replyMessage = QStringLiteral("服务器错误"))
        : mode(replyMode), code(std::move(replyCode)), message(std::move(replyMessage)) {}
    Mode mode;
    QString code;
    QString message;
  };

  FakeBackend(QSslCertificate certificate, QSslKey key, QObject* parent = nullptr);
  static FakeBackend* fromFiles(const QString& certificateFile, const QString& keyFile, QObject* parent = nullptr);

  bool listenOnLoopback(quint16 port = 0);
  // "https://localhost:<port>/api": the endpoints live below "/api".
  QString baseUrl() const;
  static constexpr const char* basePath = "/api";

  // How the endpoint `path` (without "/api"; "*" for every path) is answered from now on.
  void setReply(const QString& path, Reply reply);
  // Replaces the data of one endpoint.
  void setData(const QString& path, Json data);
  // New connections are accepted but their TLS handshake never starts.
  void setStallHandshake(bool stall) { _stallHandshake = stall; }

  // Answers the held requests of `path` in the order they came; later ones of
  // that path are answered at once.
  void releaseHeld(const QString& path);
  int heldCount() const { return int(_held.size()); }

  const QList<RecordedRequest>& requests() const { return _requests; }
  int connectionsAccepted() const { return _connections; }
  void clearRecords() { _requests.clear(); }

Q_SIGNALS:
  void requestRecorded(const kelvo::testing::RecordedRequest& request);

protected:
  void incomingConnection(qintptr descriptor) override;

private:
  void serve(QSslSocket* socket, const HttpRequest& request);
  void respond(QSslSocket* socket, const QString& endpoint, const Reply& reply);

  QSslCertificate _certificate;
  QSslKey _key;
  QHash<QString, Reply> _replies;
  QHash<QString, Json> _data;
  QList<RecordedRequest> _requests;
  QList<QPair<QPointer<QSslSocket>, QString>> _held;
  bool _stallHandshake = false;
  int _connections = 0;
};

}  // namespace kelvo::testing
