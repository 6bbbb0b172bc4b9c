/*
 * Plays the server side of a signalling room over secure WebSockets. LowDelayListener accepts a
 * connection and completes TLS, the QWebSocketServer upgrades it, and onNewConnection() hooks the
 * client up to onFrame(), which records what arrives and answers according to the mode. When
 * relaying is on, _userIds holds the clients that have joined and _contexts their latest context,
 * so that they see one another. The send functions are separate from this: they push frames to the
 * connected clients whatever the mode.
 */
#include "fake_signalling_server.h"

#include <QFile>
#include <QHostAddress>
#include <QSet>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

namespace kelvo::testing {

namespace {

// Text that is not a JSON object gives an empty object, so a malformed frame can still be recorded
// and its fields read as absent.
QJsonObject parseObject(const QString& text) {
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  return document.isObject() ? document.object() : QJsonObject();
}

QString compact(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject message(const char* subtype) {
  return {{QStringLiteral("type"), QStringLiteral("message")}, {QStringLiteral("subtype"), QLatin1String(subtype)}};
}

// Accepts TCP connections itself so that it can switch Nagle's algorithm off:
// with it, the server's handshake answer waits for the client's delayed
// acknowledgement and every connection starts some 40 ms late on loopback.
// After the TLS handshake the WebSocket server takes the connection over.
class LowDelayListener : public QTcpServer {
public:
  LowDelayListener(QWebSocketServer* webSockets, QObject* parent) : QTcpServer(parent), _webSockets(webSockets) {}
  // Sockets in the middle of a handshake have no parent, so nothing else would delete them.
  ~LowDelayListener() override { qDeleteAll(_handshaking); }

protected:
  void incomingConnection(qintptr descriptor) override {
    // Created without a parent because its ownership moves to the WebSocket server once TLS is up.
    auto* socket = new QSslSocket();
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSslConfiguration(_webSockets->sslConfiguration());
    // Until the handshake is done the socket is ours to drop.
    _handshaking.insert(socket);
    // Covers a client that goes away before encryption is ready. The connection is kept in
    // `dropped` so that it can be undone at the handover.
    const auto dropped = connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
      _handshaking.remove(socket);
      socket->deleteLater();
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket, dropped] {
      // Must come before the handover: left connected, this handler would delete a socket that by
      // then belongs to the WebSocket server.
      disconnect(dropped);
      _handshaking.remove(socket);
      _webSockets->handleConnection(socket);
    });
    // Aborting closes the connection, which leads to the disconnected handler above and so to the
    // socket's removal.
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
    // Started last, when the handlers for success, errors and loss are in place.
    socket->startServerEncryption();
  }

private:
  QWebSocketServer* _webSockets;
  QSet<QSslSocket*> _handshaking;
};

}  // namespace

// The WebSocket server does not listen itself. It is given sockets that are already encrypted, and
// the listener takes its TLS configuration for them, which is why the configuration is set on
// _server.
FakeSignallingServer::FakeSignallingServer(QSslCertificate certificate, QSslKey key, QObject* parent)
    : QObject(parent),
      _certificate(std::move(certificate)),
      _key(std::move(key)),
      _server(new QWebSocketServer(QStringLiteral("fake signalling"), QWebSocketServer::SecureMode, this)),
      _listener(new LowDelayListener(_server, this)) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(_certificate);
  tls.setPrivateKey(_key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
  _server->setSslConfiguration(tls);
  connect(_server, &QWebSocketServer::newConnection, this, &FakeSignallingServer::onNewConnection);
}

FakeSignallingServer::~FakeSignallingServer() {
  for (QWebSocket* client : _clients) client->abort();
}

// Null when either file cannot be read or the first holds no certificate; no reason is reported.
FakeSignallingServer* FakeSignallingServer::fromFiles(const QString& certificateFile, const QString& keyFile,
                                                      QObject* parent) {
  QFile cert(certificateFile);
  QFile key(keyFile);
  if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return nullptr;
  const auto chain = QSslCertificate::fromData(cert.readAll());
  if (chain.isEmpty()) return nullptr;
  return new FakeSignallingServer(chain.first(), QSslKey(key.readAll(), QSsl::Rsa), parent);
}

bool FakeSignallingServer::listenOnLoopback(quint16 port) {
  if (!_listener->listen(QHostAddress::LocalHost, port)) return false;
  // Kept because port 0 lets the system choose: host() needs the real number, and setMode() needs
  // it to open the same port again.
  _port = _listener->serverPort();
  return true;
}

QString FakeSignallingServer::host() const { return QStringLiteral("localhost:%1").arg(_port); }

// Refusing closes the listening socket, so new connections fail at TCP level while established
// ones stay up. Leaving that mode listens on the remembered port, which keeps host() valid for
// clients that try again.
void FakeSignallingServer::setMode(Mode mode) {
  if (mode == _mode) return;
  if (mode == Mode::refuse) {
    _listener->close();
  } else if (_mode == Mode::refuse) {
    _listener->listen(QHostAddress::LocalHost, _port);
  }
  _mode = mode;
}

void FakeSignallingServer::onNewConnection() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QWebSocket* client = _server->nextPendingConnection()) {
    // Numbered from 1 over the server's lifetime; the number goes into the recorded frames, so
    // those sent before and after a reconnect can be told apart.
    const int connection = ++_accepted;
    _clients.append(client);
    // Zero means that no size was set and Qt's default stays.
    if (_outgoingFrameSize > 0) client->setOutgoingFrameSize(_outgoingFrameSize);
    connect(client, &QWebSocket::textMessageReceived, this,
            [this, client, connection](const QString& text) { onFrame(client, connection, text); });
    connect(client, &QWebSocket::disconnected, this, [this, client] {
      _clients.removeAll(client);
      // A client that sent "leave" is no longer in _userIds, so the others are not told twice. The
      // id is read here, before the entries are removed below.
      if (_relay && _userIds.contains(client)) {
        QJsonObject left = message("leave");
        left.insert(QStringLiteral("userId"), _userIds.value(client));
        relay(client, compact(left));
      }
      _contexts.remove(client);
      _userIds.remove(client);
      client->deleteLater();
    });
  }
}

// The frame is recorded and signalled before the mode is looked at, so frames that get no answer
// can still be examined.
void FakeSignallingServer::onFrame(QWebSocket* client, int connection, const QString& text) {
  Frame frame{connection, text, parseObject(text)};
  _frames.append(frame);
  Q_EMIT frameReceived(frame);
  const QString subtype = frame.subtype();
  if (_mode == Mode::closeOnJoin && subtype == QLatin1String("join")) {
    client->close();
    return;
  }
  // In the remaining modes the server listens but stays silent.
  if (_mode != Mode::answer) return;
  if (subtype == QLatin1String("join")) {
    // The user id is remembered from the join, and later context and leave messages are relayed
    // under it, not under an id the later frame may carry.
    _userIds.insert(client, frame.json.value(QStringLiteral("userId")).toString());
    const QString reply = compact(joinReply(client));
    // The count makes it possible to send the reply several times, or not at all when it is 0.
    for (int i = 0; i < _joinReplies; ++i) client->sendTextMessage(reply);
    const std::chrono::milliseconds closeAfter = connection == 1 ? _closeFirstAfterJoin : _closeLaterAfterJoin;
    // A negative delay means the connection is not closed; 0 closes it on the next pass of the
    // event loop. With the client as context object, the timer is void once the client has been
    // deleted.
    if (closeAfter.count() >= 0) QTimer::singleShot(closeAfter, client, [client] { client->close(); });
  } else if (subtype == QLatin1String("context") && _relay) {
    QJsonObject context = message("context");
    context.insert(QStringLiteral("userId"), _userIds.value(client));
    context.insert(QStringLiteral("context"), frame.json.value(QStringLiteral("context")));
    // Stored in the form it is relayed in and replacing the client's earlier one, so joinReply()
    // can show the latest state to those who join later.
    _contexts.insert(client, context);
    relay(client, compact(context));
  } else if (subtype == QLatin1String("leave") && _relay) {
    QJsonObject left = message("leave");
    left.insert(QStringLiteral("userId"), _userIds.value(client));
    relay(client, compact(left));
    // Forgetting the client stops further relaying to it, although its connection stays open, and
    // prevents a second "leave" when it disconnects.
    _userIds.remove(client);
    _contexts.remove(client);
  }
}

// Goes to joined clients other than the sender; a connection that has not sent "join" yet receives
// nothing.
void FakeSignallingServer::relay(QWebSocket* from, const QString& text) {
  for (QWebSocket* client : _clients) {
    if (client != from && _userIds.contains(client)) client->sendTextMessage(text);
  }
}

// Lists the preset room users first, then the clients that have sent a context while relaying. A
// client that joined without sending one is therefore not listed.
QJsonObject FakeSignallingServer::joinReply(QWebSocket* joining) const {
  QJsonArray users;
  for (const User& user : _roomUsers) {
    users.append(QJsonObject{{QStringLiteral("userId"), user.userId}, {QStringLiteral("context"), contextOf(user)}});
  }
  for (auto it = _contexts.begin(); it != _contexts.end(); ++it) {
    // Matters when a client joins again on the same connection, since its earlier context is still
    // stored.
    if (it.key() == joining) continue;
    users.append(QJsonObject{{QStringLiteral("userId"), it.value().value(QStringLiteral("userId"))},
                             {QStringLiteral("context"), it.value().value(QStringLiteral("context"))}});
  }
  QJsonObject reply = message("join");
  reply.insert(QStringLiteral("retCode"), 0);
  reply.insert(QStringLiteral("users"), users);
  return reply;
}

// The context travels as a string: compact JSON in Base64, not a nested object. mergeTasks()
// unpacks the same kind of encoding in the other direction.
QString FakeSignallingServer::contextOf(const User& user) {
  QJsonArray streams;
  for (const Stream& stream : user.streams) {
    QJsonObject entry{{QStringLiteral("type"), stream.type},
                      {QStringLiteral("sn"), stream.sn},
                      {QStringLiteral("stream_type"), stream.streamType},
                      {QStringLiteral("create_time"), QStringLiteral("1683190000000")}};
    // A null relaySN leaves the key out, whereas an empty but non-null string is sent as an empty
    // value.
    if (!stream.relaySN.isNull()) entry.insert(QStringLiteral("relay_sn"), stream.relaySN);
    streams.append(entry);
  }
  const QJsonObject context{{QStringLiteral("platform"), QStringLiteral("android")},
                            {QStringLiteral("userId"), user.userId},
                            {QStringLiteral("nickname"), user.nickname},
                            {QStringLiteral("role"), user.role},
                            {QStringLiteral("sns"), streams}};
  return QString::fromLatin1(QJsonDocument(context).toJson(QJsonDocument::Compact).toBase64());
}

// Reaches every connected client, joined or not, unlike relay().
void FakeSignallingServer::sendText(const QString& text) {
  for (QWebSocket* client : _clients) client->sendTextMessage(text);
}

void FakeSignallingServer::sendBinary(const QByteArray& data) {
  for (QWebSocket* client : _clients) client->sendBinaryMessage(data);
}

// Remembered for connections still to come and applied to the present ones. A small size makes Qt
// split a long message into several WebSocket frames.
void FakeSignallingServer::setOutgoingFrameSize(quint64 bytes) {
  _outgoingFrameSize = bytes;
  for (QWebSocket* client : _clients) client->setOutgoingFrameSize(bytes);
}

// Prefix "u" and count 2 send two context frames, for users "u1" and "u2", with camera streams
// "cam-u1" and "cam-u2". The null string at the end keeps relay_sn out of them.
void FakeSignallingServer::sendContextFlood(const QString& prefix, int count) {
  for (int i = 1; i <= count; ++i) {
    const QString id = prefix + QString::number(i);
    sendUserContext({id, id, 0, {{QStringLiteral("camera"), QStringLiteral("cam-") + id, 1, QString()}}});
  }
}

void FakeSignallingServer::send(const QJsonObject& frame) { sendText(compact(frame)); }

void FakeSignallingServer::sendCreate(int retCode) {
  QJsonObject frame = message("create");
  frame.insert(QStringLiteral("retCode"), retCode);
  send(frame);
}

// Sends a join reply nobody asked for, with just the given users; the preset room users and stored
// contexts play no part and are not changed.
void FakeSignallingServer::sendJoinReply(const QList<User>& users) {
  QJsonArray list;
  for (const User& user : users) {
    list.append(QJsonObject{{QStringLiteral("userId"), user.userId}, {QStringLiteral("context"), contextOf(user)}});
  }
  QJsonObject frame = message("join");
  frame.insert(QStringLiteral("retCode"), 0);
  frame.insert(QStringLiteral("users"), list);
  send(frame);
}

void FakeSignallingServer::sendUserLeft(const QString& userId) {
  QJsonObject frame = message("leave");
  frame.insert(QStringLiteral("userId"), userId);
  send(frame);
}

void FakeSignallingServer::sendUserContext(const User& user) {
  QJsonObject frame = message("context");
  frame.insert(QStringLiteral("userId"), user.userId);
  frame.insert(QStringLiteral("context"), contextOf(user));
  send(frame);
}

// The sender is taken from the context's own "host"; if that is missing, the undefined value
// leaves userId out of the frame. The context is sent as plain JSON text here, not in Base64 as in
// contextOf().
void FakeSignallingServer::sendRoomContext(const QJsonObject& context) {
  QJsonObject frame = message("roomcontext");
  frame.insert(QStringLiteral("userId"), context.value(QStringLiteral("host")));
  frame.insert(QStringLiteral("context"), compact(context));
  send(frame);
}

void FakeSignallingServer::sendMessage(const QString& from, const QString& to, const QString& content) {
  QJsonObject frame = message("message");
  frame.insert(QStringLiteral("from"), from);
  frame.insert(QStringLiteral("to"), to);
  // The inner message is itself JSON turned into a string, so the receiver has to parse twice.
  frame.insert(QStringLiteral("message"),
               compact(QJsonObject{{QStringLiteral("event"), QStringLiteral("event")},
                                   {QStringLiteral("content"), content}}));
  send(frame);
}

void FakeSignallingServer::sendKeepAlive() { send(message("keepalive")); }

void FakeSignallingServer::closeConnections() {
  // Loops over a copy, because the disconnected handler removes clients from _clients and could do
  // so during the loop.
  for (QWebSocket* client : QList<QWebSocket*>(_clients)) client->close();
}

QList<FakeSignallingServer::Frame> FakeSignallingServer::framesOf(const QString& subtype) const {
  QList<Frame> matching;
  for (const Frame& frame : _frames) {
    if (frame.subtype() == subtype) matching.append(frame);
  }
  return matching;
}

// Gives one entry per "mergecontext" frame, in order of arrival. A frame whose task is missing,
// empty or not a JSON object yields an empty object instead of being skipped, so positions match
// those of framesOf().
QList<QJsonObject> FakeSignallingServer::mergeTasks() const {
  QList<QJsonObject> tasks;
  for (const Frame& frame : framesOf(QStringLiteral("mergecontext"))) {
    const QByteArray task =
        QByteArray::fromBase64(frame.json.value(QStringLiteral("mergecontext")).toString().toLatin1());
    tasks.append(task.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(task).object());
  }
  return tasks;
}

}  // namespace kelvo::testing
