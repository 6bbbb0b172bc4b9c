// Qt's HTTP server behind a TLS listener on 127.0.0.1, shared by the fake
// peers: each request goes to one handler whose answer (or silence) is sent
// back, and each request can be logged as method, path and status.
#pragma once

#include "fake_http_exchange.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <variant>

class QSslServer;

namespace kelvo::testing {

class FakeHttpsServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  // The answer to a request; nullopt leaves it unanswered (the connection stays open).
  using Handler = std::function<std::optional<FakeHttpResponse>(const FakeHttpRequest&)>;

  struct Credentials {
    QSslCertificate certificate;
    QSslKey key;
  };
  // The first certificate and the private key of two PEM files, or a text
  // that names the file and what is wrong with it.
  static std::variant<Credentials, QString> loadCredentials(const QString& certificateFile, const QString& keyFile);

  FakeHttpsServer(Credentials credentials, Handler handler, QObject* parent = nullptr);
  ~FakeHttpsServer() override;

  // Listens on 127.0.0.1 (port 0: any free port). Empty on success, else why not.
  QString listenOnLoopback(quint16 port = 0);
  quint16 port() const;

  // New connections are accepted but their TLS handshake never starts.
  void setStallHandshake(bool stall) { _stallHandshake = stall; }
  int connectionsAccepted() const { return _connections; }
  // Answers the request being handled later: call it only from inside the
  // handler (which then returns nullopt); the returned function sends the
  // answer, and does nothing once the connection has gone.
  using LaterAnswer = std::function<void(const FakeHttpResponse& answer)>;
  LaterAnswer answerLater();
  // The connection of the request being handled, for an answer written by
  // hand (in parts, slowly, without a length): call it only from inside the
  // handler, which then returns nullopt.
  QPointer<QTcpSocket> currentConnection() const;

  // Receives "METHOD /path status" (or "no answer") for every request; never a query or body.
  void setRequestLog(std::function<void(const QString& line)> log) { _log = std::move(log); }

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  class TlsListener;
  static void write(QHttpServerResponder& responder, const FakeHttpResponse& answer);

  Credentials _credentials;
  Handler _handler;
  TlsListener* _listener = nullptr;  // a child once listening
  std::function<void(const QString&)> _log;
  const QHttpServerRequest* _currentRequest = nullptr;  // while the handler runs
  QTcpSocket* _currentSocket = nullptr;
  bool _stallHandshake = false;
  int _connections = 0;
};

}  // namespace kelvo::testing
