/*
 * Runs Qt's HTTP server on a TLS listener and passes requests to a single handler. Connections
 * enter through TlsListener, which counts them and can hold them back; handleRequest() turns a Qt
 * request into a FakeHttpRequest, calls the handler, logs the outcome and writes the answer. While
 * the handler runs, _currentRequest and _currentSocket point at the request in hand, which is what
 * answerLater() and currentConnection() depend on.
 */
#include "fake_https_server.h"

#include <QPointer>
#include <memory>

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

namespace kelvo::testing {

// Counts connections and, when asked, holds them without a handshake.
class FakeHttpsServer::TlsListener : public QSslServer {
public:
  explicit TlsListener(FakeHttpsServer& owner) : QSslServer(&owner), _owner(owner) {}

protected:
  void incomingConnection(qintptr descriptor) override {
    // Counted before the stall check, so held connections are included.
    ++_owner._connections;
    if (_owner._stallHandshake) {
      // The client waits for a handshake that never comes; the socket is
      // closed with the listener.
      auto* held = new QTcpSocket(this);
      // Once the descriptor is set the socket owns it, and as a child of the listener it stays
      // open until the listener goes.
      if (!held->setSocketDescriptor(descriptor)) delete held;
      return;
    }
    QSslServer::incomingConnection(descriptor);
  }

private:
  FakeHttpsServer& _owner;
};

namespace {

// The enum key is spelled like "Post", so it is raised to "POST". valueToKey() gives null for a
// value that has no single key.
QString methodName(QHttpServerRequest::Method method) {
  const char* key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
  return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("UNKNOWN");
}

// Copies what the handler needs and lowers the header names, as FakeHttpRequest::header()
// requires.
FakeHttpRequest toFakeRequest(const QHttpServerRequest& request) {
  FakeHttpRequest fake;
  fake.method = methodName(request.method()).toLatin1();
  fake.path = request.url().path();
  fake.query = request.query();
  for (const auto& [name, value] : request.headers()) fake.headers.append({name.toLower(), value});
  fake.body = request.body();
  return fake;
}

}  // namespace

// Any failure comes back as the QString alternative, so callers test for that one first.
std::variant<FakeHttpsServer::Credentials, QString> FakeHttpsServer::loadCredentials(const QString& certificateFile,
                                                                                     const QString& keyFile) {
  QFile certificate(certificateFile);
  if (!certificate.open(QIODevice::ReadOnly)) {
    return QStringLiteral("cannot read the certificate file %1: %2").arg(certificateFile, certificate.errorString());
  }
  const QList<QSslCertificate> chain = QSslCertificate::fromData(certificate.readAll(), QSsl::Pem);
  if (chain.isEmpty()) return QStringLiteral("no PEM certificate in %1").arg(certificateFile);
  QFile key(keyFile);
  if (!key.open(QIODevice::ReadOnly)) {
    return QStringLiteral("cannot read the key file %1: %2").arg(keyFile, key.errorString());
  }
  const QByteArray keyPem = key.readAll();
  // QSslKey must be told the algorithm and is null when the PEM text does not match it, hence the
  // second try with EC.
  QSslKey privateKey(keyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
  if (privateKey.isNull()) privateKey = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
  if (privateKey.isNull()) return QStringLiteral("no RSA or EC private key in %1").arg(keyFile);
  return Credentials{chain.first(), privateKey};
}

FakeHttpsServer::FakeHttpsServer(Credentials credentials, Handler handler, QObject* parent)
    : QAbstractHttpServer(parent), _credentials(std::move(credentials)), _handler(std::move(handler)) {}

FakeHttpsServer::~FakeHttpsServer() = default;

QString FakeHttpsServer::listenOnLoopback(quint16 port) {
  auto* listener = new TlsListener(*this);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(_credentials.certificate);
  tls.setPrivateKey(_credentials.key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
  listener->setSslConfiguration(tls);
  if (!listener->listen(QHostAddress::LocalHost, port)) {
    // The reason is put together before the listener is deleted, since it reads the listener's
    // error.
    const QString reason = listener->serverError() == QAbstractSocket::AddressInUseError
                               ? QStringLiteral("port %1 on 127.0.0.1 is in use").arg(port)
                               : QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(listener->errorString());
    delete listener;
    return reason;
  }
  // Hands the listening server over to QAbstractHttpServer, which then reads requests from its
  // connections.
  bind(listener);
  // Set after success, so port() goes on returning 0 when listening has failed.
  _listener = listener;
  return {};
}

quint16 FakeHttpsServer::port() const { return _listener ? _listener->serverPort() : 0; }

// Returns true in every case, which tells Qt that the request has been dealt with, even when the
// handler gave no answer and the connection is left waiting.
bool FakeHttpsServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  const FakeHttpRequest fake = toFakeRequest(request);
  _currentRequest = &request;
  _currentSocket = socket;
  const std::optional<FakeHttpResponse> answer = _handler(fake);
  // Both pointers are valid for this one call; cleared, they make the asserts in answerLater() and
  // currentConnection() catch a use outside the handler in debug builds.
  _currentRequest = nullptr;
  _currentSocket = nullptr;
  if (_log) {
    _log(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(fake.method), fake.path,
                                        answer ? QString::number(answer->status) : QStringLiteral("no answer")));
  }
  if (!answer) return true;
  QHttpServerResponder responder = makeResponder(request, socket);
  write(responder, *answer);
  return true;
}

FakeHttpsServer::LaterAnswer FakeHttpsServer::answerLater() {
  Q_ASSERT(_currentRequest && _currentSocket);
  // The responder is made now, because the request will be gone when the answer is sent. It cannot
  // be copied but a std::function must be, so it is held by a shared pointer.
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(*_currentRequest, _currentSocket));
  QPointer<QTcpSocket> socket(_currentSocket);
  return [responder, socket](const FakeHttpResponse& answer) {
    // The QPointer turns null when the socket is deleted; the state check covers a socket that
    // still exists but is closing or closed.
    if (socket && socket->state() == QAbstractSocket::ConnectedState) write(*responder, answer);
  };
}

QPointer<QTcpSocket> FakeHttpsServer::currentConnection() const {
  Q_ASSERT(_currentSocket);
  return _currentSocket;
}

void FakeHttpsServer::write(QHttpServerResponder& responder, const FakeHttpResponse& answer) {
  responder.writeStatusLine(QHttpServerResponder::StatusCode(answer.status));
  for (const auto& [name, value] : answer.headers) responder.writeHeader(name, value);
  // The length is added here from the body, so an answer's own headers should not contain one.
  responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
  responder.writeBody(answer.body);
}

void FakeHttpsServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace kelvo::testing
