#include "fake_backend.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <cstring>
#include <memory>
#include <utility>

namespace kelvo::testing {

std::optional<QString> RecordedRequest::field(const QString& key) const {
  for (const auto& [name, value] : form) {
    if (name == key) return value;
  }
  return std::nullopt;
}

QStringList RecordedRequest::fieldNames() const {
  QStringList names;
  for (const auto& field : form) names << field.first;
  return names;
}

FakeBackend::FakeBackend(QSslCertificate certificate, QSslKey key, QObject* parent)
    : QTcpServer(parent), _certificate(std::move(certificate)), _key(std::move(key)) {}

FakeBackend* FakeBackend::fromFiles(const QString& certificateFile, const QString& keyFile, QObject* parent) {
  QFile cert(certificateFile);
  QFile key(keyFile);
  if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return nullptr;
  const auto chain = QSslCertificate::fromData(cert.readAll());
  if (chain.isEmpty()) return nullptr;
  return new FakeBackend(chain.first(), QSslKey(key.readAll(), QSsl::Rsa), parent);
}

bool FakeBackend::listenOnLoopback(quint16 port) { return listen(QHostAddress::LocalHost, port); }

QString FakeBackend::baseUrl() const {
  return QStringLiteral("https://localhost:%1").arg(serverPort()) + QLatin1String(basePath);
}

void FakeBackend::setReply(const QString& path, Reply reply) { _replies.insert(path, std::move(reply)); }

void FakeBackend::setData(const QString& path, Json data) { _data.insert(path, std::move(data)); }

void FakeBackend::incomingConnection(qintptr descriptor) {
  ++_connections;
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  if (_stallHandshake) return;  // the client waits for a handshake that never comes
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(_certificate);
  tls.setPrivateKey(_key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
  socket->setSslConfiguration(tls);
  auto parser = std::make_shared<HttpRequestParser>();
  connect(socket, &QSslSocket::readyRead, this, [this, socket, parser] {
    switch (parser->feed(socket->readAll())) {
      case HttpRequestParser::State::incomplete: return;
      case HttpRequestParser::State::invalid: socket->disconnectFromHost(); return;
      case HttpRequestParser::State::complete: serve(socket, parser->request()); return;
    }
  });
  connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->disconnectFromHost(); });
  socket->startServerEncryption();
}

void FakeBackend::serve(QSslSocket* socket, const HttpRequest& request) {
  RecordedRequest record{request.path, request.form, request.headers.value("cookie"),
                         request.headers.value("content-type"), request.body};
  _requests.append(record);
  Q_EMIT requestRecorded(record);

  QString endpoint = request.path;
  if (endpoint.startsWith(QLatin1String(basePath) + QLatin1Char('/'))) endpoint.remove(0, qsizetype(strlen(basePath)));
  const Reply reply = _replies.value(endpoint, _replies.value(QStringLiteral("*")));
  if (reply.mode == Mode::held) {
    _held.append({QPointer<QSslSocket>(socket), endpoint});
    return;
  }
  respond(socket, endpoint, reply);
}

void FakeBackend::releaseHeld(const QString& path) {
  _replies.insert(path, Reply(Mode::normal));
  const auto held = std::exchange(_held, {});
  for (const auto& [socket, endpoint] : held) {
    if (endpoint != path) {
      _held.append({socket, endpoint});
    } else if (socket) {
      respond(socket, endpoint, Reply(Mode::normal));
    }
  }
}

void FakeBackend::respond(QSslSocket* socket, const QString& endpoint, const Reply& reply) {
  if (reply.mode == Mode::silent) return;

  int status = 200;
  QByteArray body;
  const Json data = _data.contains(endpoint) ? _data.value(endpoint) : fakeBackendData(endpoint);
  switch (reply.mode) {
    case Mode::normal:
      if (data.is_null()) {
        status = 404;
        body = "not found";
      } else {
        body = QByteArray::fromStdString(Json{{"errno", 0}, {"errmsg", "success"}, {"data", data}}.dump());
      }
      break;
    case Mode::errnoNumber:
      body = QByteArray::fromStdString(
          Json{{"errno", reply.code.toLongLong()}, {"errmsg", reply.message.toStdString()}, {"data", nullptr}}.dump());
      break;
    case Mode::errnoText:
      body = QByteArray::fromStdString(
          Json{{"errno", reply.code.toStdString()}, {"errmsg", reply.message.toStdString()}, {"data", Json::object()}}.dump());
      break;
    case Mode::successWithoutData:
      body = QByteArray::fromStdString(Json{{"errno", "0"}, {"errmsg", "ok"}}.dump());
      break;
    case Mode::httpStatus:
      status = reply.code.isEmpty() ? 500 : reply.code.toInt();
      body = QByteArray::fromStdString(Json{{"errno", 0}, {"errmsg", "ok"}, {"data", data}}.dump());
      break;
    case Mode::notJson:
      body = "<html>gateway</html>";
      break;
    case Mode::silent:
    case Mode::held:
      return;
  }
  QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
  response += "Content-Type: " + QByteArray(reply.mode == Mode::notJson ? "text/html" : "application/json") + "\r\n";
  response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  socket->write(response);
  socket->disconnectFromHost();
}

}  // namespace kelvo::testing
