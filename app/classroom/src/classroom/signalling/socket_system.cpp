/*
 * Runs one WebSocket connection to the room server and turns its frames into listener events. open
 * has to come before joinRoom, because sendMsg drops frames while the status is closed; frames
 * sent while connecting wait in _unsent until onConnected flushes them. The first text frame makes
 * the status connectSuccess, and onData then passes usable frames through act to tell. The connect
 * timer, onError and onClose all end in fail, which reports one failure per client. close stops
 * the traffic, and dispose also deletes the object once the socket is done.
 */
#include "classroom/signalling/socket_system.h"

#include "classroom/models/cached_settings.h"
#include "classroom/signalling/frame_log_form.h"
#include "classroom/signalling/socket_key.h"
#include "core/log/log.h"
#include "core/net/address_log_form.h"
#include "core/net/trusted_authorities.h"
#include "core/services/app_config.h"
#include "core/services/clock.h"

#include <QMetaEnum>
#include <QUrl>
#include <QWebSocket>

namespace kelvo::classroom {

namespace {

const QString tag = QStringLiteral("[SocketSystem] ");
constexpr std::chrono::seconds keepAliveInterval{2};
constexpr std::chrono::seconds connectTimeout{30};
// How long a disposed client waits for its connection to end before dropping it.
constexpr std::chrono::seconds closingGrace{5};

// A plain int without a lock, so clients have to be made and destroyed on one thread.
int liveClients = 0;

}  // namespace

// The socket is a child of this object and is deleted with it. The signals are connected here,
// before open can cause any of them.
SocketSystem::SocketSystem() : _channel(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)) {
  ++liveClients;
  connect(_channel, &QWebSocket::connected, this, &SocketSystem::onConnected);
  // Both limits are needed: a message may be split over several frames, so a limit on the frame
  // alone would not bound the whole message.
  _channel->setMaxAllowedIncomingFrameSize(maxIncomingBytes);
  _channel->setMaxAllowedIncomingMessageSize(maxIncomingBytes);
  connect(_channel, &QWebSocket::textMessageReceived, this, &SocketSystem::onData);
  connect(_channel, &QWebSocket::binaryMessageReceived, this, &SocketSystem::onBinaryData);
  connect(_channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &SocketSystem::onError);
  connect(_channel, &QWebSocket::disconnected, this, &SocketSystem::onClose);
}

SocketSystem::~SocketSystem() { --liveClients; }

int SocketSystem::instanceCount() { return liveClients; }

bool SocketSystem::isConnected() const {
  // Neither test is enough alone. The socket is connected before the server has answered, and the
  // status can still say connectSuccess while the socket is already closing.
  return _status == SocketStatus::connectSuccess && _channel->state() == QAbstractSocket::ConnectedState;
}

QString SocketSystem::serverAddress() {
  // Environments other than test use the online server.
  return cachedSettings().debugParam.environment == EnvironmentType::test ? AppConfig::testRoomServer()
                                                                          : AppConfig::onlineRoomServer();
}

void SocketSystem::open() {
  // Set before the socket opens, so that sendMsg accepts frames from now on and onError takes an
  // early error as a failed connection.
  _status = SocketStatus::connecting;
  const QString address = serverAddress();
  logI(tag, QStringLiteral("open websocket, url: ") + addressLogForm(address));
  // Has to precede open, since the TLS handshake uses the configuration set at that time.
  _channel->setSslConfiguration(TrustedAuthorities::sslConfiguration());
  _channel->open(QUrl(address));
}

void SocketSystem::joinRoom(const RoomModel& room) {
  logI(tag, QStringLiteral("joinRoom, roomId: ") + room.roomId);
  // The client keeps this room for later: the context messages are built from it, and host
  // commands are checked against its host and user id.
  _roomModel = room;
  _joinAnswered = false;
  _createAnswered = false;
  // If the socket is still connecting, this goes to _unsent and leaves with the flush in
  // onConnected.
  sendMsg(signalling::joinMessage(room.userId, room.roomId));
  // Assigning a new timer destroys an earlier one, so a second join starts the 30 seconds afresh.
  // The first text frame in onData normally removes the timer before it fires.
  _connectTimer = Clock::instance().createTimer();
  _connectTimer->setSingleShot(true);
  _connectTimer->setCallback([this] {
    if (_status != SocketStatus::connectSuccess) {
      logW(tag, QStringLiteral("no answer from the room server"));
      fail();
    }
  });
  _connectTimer->start(connectTimeout);
}

void SocketSystem::leaveRoom() {
  logI(tag, QStringLiteral("leaveRoom, roomId: ") + (_roomModel ? _roomModel->roomId : QString()));
  // Set before the leave is sent, so that onClose takes the server's close as expected. Nothing
  // sets it back, so it holds for the rest of this client's life.
  _isClosedByUser = true;
  sendMsg(signalling::leaveMessage());
}

void SocketSystem::close() {
  logI(tag, QStringLiteral("close"));
  // Set before the socket closes: onClose then reports no failure, and sendMsg drops whatever is
  // still offered.
  _status = SocketStatus::closed;
  // Frames that never went out are discarded, including a leave queued while the socket was still
  // connecting.
  _unsent.clear();
  _channel->close();
  _keepAliveTimer.reset();
  _connectTimer.reset();
}

void SocketSystem::dispose() {
  // Cleared first, so that nothing that happens during the shutdown reaches the listener.
  _listener = nullptr;
  if (_status != SocketStatus::closed) close();
  // A second call ends here, so the deletion is arranged only once.
  if (_disposing) return;
  _disposing = true;
  // An unconnected socket will send no disconnected signal, so waiting for one would leave the
  // object alive.
  if (_channel->state() == QAbstractSocket::UnconnectedState) {
    deleteLater();
    return;
  }
  // The leave frame and the close must reach the server: the socket goes once they have.
  connect(_channel, &QWebSocket::disconnected, this, &QObject::deleteLater);
  // Fallback for a server that doesn't finish the close: after five seconds the connection is cut.
  // Both paths may call deleteLater, and Qt still deletes the object only once.
  Clock::instance().singleShot(closingGrace, this, [this] {
    _channel->abort();
    deleteLater();
  });
}

void SocketSystem::sendUserStreamContext(const StreamModel* camera, const StreamModel* share) {
  // Before joinRoom there is no room to describe, so the call does nothing.
  if (!_roomModel) return;
  sendMsg(signalling::userContextMessage(*_roomModel, camera, share));
}

void SocketSystem::updateRoomInfo() {
  if (!_roomModel) return;
  logI(tag, QStringLiteral("updateRoomInfo, roomId: ") + _roomModel->roomId);
  sendMsg(signalling::roomContextMessage(*_roomModel));
}

void SocketSystem::sendMergeContext(const MergeTaskInput& input, bool isLeaving) {
  sendMsg(LiveSystem::instance().updateMergeStreamTask(input, isLeaving));
}

void SocketSystem::stopMergeContext() {
  logI(tag, QStringLiteral("stop live merge context"));
  sendMsg(signalling::mergeMessage(QByteArray()));
}

void SocketSystem::stopUserMic(const QString& userId) { sendHostCommand("stopUserMic", userId, HostCommand::stopMic); }
void SocketSystem::stopUserCamera(const QString& userId) {
  sendHostCommand("stopUserCamera", userId, HostCommand::stopCamera);
}
void SocketSystem::stopUserShare(const QString& userId) {
  sendHostCommand("stopUserShare", userId, HostCommand::stopShare);
}
void SocketSystem::kickoutUser(const QString& userId) { sendHostCommand("kickoutUser", userId, HostCommand::kickout); }

// The operation text is used only for the log; the command decides what is sent.
void SocketSystem::sendHostCommand(const char* operation, const QString& userId, HostCommand command) {
  logI(tag, QLatin1String(operation) + QStringLiteral(", userId: ") + userId);
  sendMsg(signalling::commandMessage(userId, command));
}

void SocketSystem::sendMsg(const signalling::Message& message) {
  // Frames for a closed or failed connection are dropped without a log line; they are not queued
  // for a later open.
  if (_status == SocketStatus::closed || _status == SocketStatus::connectFailed) return;
  const QByteArray text = signalling::encode(message);
  const auto subtype = message.find(SocketKey::subtype);
  // Keep-alives are left out of the log, where one every two seconds would bury the rest. A
  // message without a subtype is logged.
  if (subtype == message.end() || *subtype != SocketKey::keepalive) {
    logI(tag, QStringLiteral("send msg: ") + signalling::frameLogForm(text));
  }
  // The socket's own state decides here, not _status, which stays at connecting until the server's
  // first frame even though the socket can already send.
  if (_channel->state() == QAbstractSocket::ConnectedState) {
    _channel->sendTextMessage(QString::fromUtf8(text));
  } else {
    _unsent.append(QString::fromUtf8(text));
  }
}

void SocketSystem::onConnected() {
  // The queue is emptied before sending, and the frames leave in the order in which they were
  // queued.
  const QStringList unsent = std::exchange(_unsent, {});
  for (const QString& frame : unsent) _channel->sendTextMessage(frame);
}

void SocketSystem::onData(const QString& text) {
  // Frames that arrive after the client closed belong to nobody.
  if (_status == SocketStatus::closed) return;
  // Set before the frame is read, so even an error or an unreadable frame counts as the server's
  // answer and stops the connect timer.
  _status = SocketStatus::connectSuccess;
  _connectTimer.reset();
  const QByteArray bytes = text.toUtf8();
  const signalling::IncomingFrame frame = signalling::readFrame(bytes);
  using Kind = signalling::IncomingFrame::Kind;
  switch (frame.kind) {
    case Kind::nullMessage:
      logE(tag, QStringLiteral("receive null message: ") + signalling::frameLogForm(bytes));
      return;
    case Kind::errorMessage:
      logE(tag, QStringLiteral("receive error message: ") + signalling::frameLogForm(bytes));
      return;
    case Kind::invalid:
      logW(tag, QStringLiteral("dropped frame (") + frame.problem + QStringLiteral("): ") +
                    signalling::frameLogForm(bytes));
      return;
    // Not logged, but still passed on to act, whose default case ignores it.
    case Kind::keepAlive: break;
    default: logI(tag, QStringLiteral("onData: ") + signalling::frameLogForm(bytes)); break;
  }
  // Without a listener a frame has no effect beyond the status: even a join reply would not start
  // the keep-alive.
  if (!_listener) return;
  act(frame, bytes);
}

void SocketSystem::act(const signalling::IncomingFrame& frame, const QByteArray& bytes) {
  using Kind = signalling::IncomingFrame::Kind;
  switch (frame.kind) {
    case Kind::create:
      // The client sends no create message: the server makes the room for
      // the join, so a create reply answers the join under way, once.
      if (!_roomModel || _joinAnswered || _createAnswered) {
        logW(tag, QStringLiteral("a create reply that answers no join of ours, ignored: ") +
                      signalling::frameLogForm(bytes));
        break;
      }
      _createAnswered = true;
      tell(SocketListenerType::createRoom, frame.created);
      break;
    case Kind::join:
      if (_joinAnswered) {
        logW(tag, QStringLiteral("a further join reply, ignored"));
        break;
      }
      _joinAnswered = true;
      // Has to come before the listener is told. A listener that closes or disposes of the client
      // stops this timer; in the opposite order it would be started again afterwards.
      startKeepAlive();
      tell(SocketListenerType::joinRoom, frame.users);
      break;
    case Kind::leave: tell(SocketListenerType::userLeaveRoom, frame.userId); break;
    case Kind::context: tell(SocketListenerType::updateUserInfo, frame.user); break;
    case Kind::roomContext:
      // Room information from others is not taken over: the room keeps what
      // this client itself announced.
      logD(tag, QStringLiteral("room context of host ") + frame.roomContext->host + QStringLiteral(" not applied"));
      break;
    case Kind::message: actOnHostMessage(frame); break;
    default: break;
  }
}

void SocketSystem::actOnHostMessage(const signalling::IncomingFrame& frame) {
  // A host command counts only from the room's known host and only when it is
  // addressed to this user; while no host is known, none counts.
  const QString host = _roomModel ? _roomModel->roomInfo->host : QString();
  // Without the test for an empty host, a frame with an empty sender would equal the unknown host
  // and pass as the host's command.
  const bool fromHost = !host.isEmpty() && frame.from == host;
  const bool toMe = _roomModel && frame.to == _roomModel->userId;
  if (!fromHost || !toMe || !frame.command) {
    logI(tag, QStringLiteral("收到自定义消息"));
    return;
  }
  switch (*frame.command) {
    case HostCommand::stopShare: tell(SocketListenerType::onStopUserShare); break;
    case HostCommand::stopCamera: tell(SocketListenerType::onStopUserCamera); break;
    case HostCommand::stopMic: tell(SocketListenerType::onStopUserMic); break;
    case HostCommand::kickout: tell(SocketListenerType::onUserKickout); break;
  }
}

void SocketSystem::startKeepAlive() {
  // A second join reply restarts the keep-alive instead of adding another.
  _keepAliveTimer = Clock::instance().createTimer();
  // Goes through sendMsg, so a tick after the connection failed or closed sends nothing.
  _keepAliveTimer->setCallback([this] { sendMsg(signalling::keepAliveMessage()); });
  _keepAliveTimer->start(keepAliveInterval);
}

void SocketSystem::onError(QAbstractSocket::SocketError error) {
  logD(tag, QStringLiteral("onError: ") +
                QString::fromLatin1(QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error)));
  logD(tag, QStringLiteral("onError detail: ") + _channel->errorString());
  // An error on a connection that already stands is only logged here; onClose reports it when the
  // socket disconnects.
  if (_status != SocketStatus::connecting) return;
  _status = SocketStatus::connectFailed;
  _connectTimer.reset();
  // Sent without a payload, which tells this failure from a close by the server, where onClose
  // passes connectFailed.
  fail();
}

// A binary frame touches neither the status nor the connect timer, so it doesn't count as the
// server's answer.
void SocketSystem::onBinaryData(const QByteArray& data) {
  logW(tag, QStringLiteral("binary frame of %1 bytes not supported, dropped").arg(data.size()));
}

void SocketSystem::onClose() {
  logD(tag, QStringLiteral("onClose"));
  _connectTimer.reset();
  _keepAliveTimer.reset();
  // Qt closes with this code when a message passes the limit set in the constructor, 1024 * 1024 =
  // 1048576 bytes.
  if (_channel->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
    logW(tag, QStringLiteral("refused a message of more than %1 bytes (%2); the connection is closed")
                  .arg(maxIncomingBytes)
                  .arg(_channel->closeReason()));
  }
  // A close after leaveRoom or close is expected and ends quietly. Any other close is a failure,
  // even before the join was answered.
  if (_isClosedByUser || _status == SocketStatus::closed) {
    _status = SocketStatus::closed;
    return;
  }
  _status = SocketStatus::connectFailed;
  fail(SocketStatus::connectFailed);
}

void SocketSystem::fail(const SocketEventPayload& payload) {
  if (_failureReported) {
    logD(tag, QStringLiteral("connection already reported as failed"));
    return;
  }
  // Set before the listener is told, so a failure that arises inside the listener is not reported
  // again.
  _failureReported = true;
  tell(SocketListenerType::error, payload);
}

void SocketSystem::tell(SocketListenerType type, const SocketEventPayload& payload) {
  // A copy: the listener may dispose of this client, which clears it.
  const Listener listener = _listener;
  if (listener) listener(type, payload);
}

}  // namespace kelvo::classroom
