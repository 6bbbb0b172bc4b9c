// A fake room signalling server: secure WebSockets on loopback with a test
// certificate, a record of every frame the clients send, and replies from a
// script. It answers joins with the room's users, relays contexts and leaves
// between the clients of a room, and can also close every connection, refuse
// new ones, accept them and stay silent, close each one as its join arrives,
// drop each one a while after answering its join, answer a join twice, and
// send what no real server sends (binary frames, huge or fragmented messages,
// any text).
//
//   auto* server = FakeSignallingServer::fromFiles(cert, key);
//   server->listenOnLoopback();                       // host() is "localhost:<port>"
//   server->setRoomUsers({{"u2", "学生", 0, {{"camera", "cam-u2", 1, "rtc://u2"}}}});
//   ... the client joins; server->frames() holds {"subtype": "join", ...}
//   server->sendMessage("host", "me", "kickout");    // a host command
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <chrono>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

namespace kelvo::testing {

class FakeSignallingServer : public QObject {
  Q_OBJECT
public:
  struct Stream {
    QString type;        // "camera", "screen" or "window"
    QString sn;
    int streamType = 1;  // 1 audio and video, 2 audio, 3 video, 4 neither
    QString relaySN;
  };
  struct User {
    QString userId;
    QString nickname;
    int role = 0;  // 0 guest, 1 compere
    QList<Stream> streams;
  };
  struct Frame {
    int connection = 0;
    QString text;
    QJsonObject json;  // empty when the text is not a JSON object
    QString subtype() const { return json.value(QStringLiteral("subtype")).toString(); }
  };
  enum class Mode {
    answer,  // accepts and answers joins
    silent,  // accepts, records, never answers
    refuse,  // stops listening: new connections are refused
    closeOnJoin,  // accepts, and closes a connection as soon as its join arrives
  };

  FakeSignallingServer(QSslCertificate certificate, QSslKey key, QObject* parent = nullptr);
  ~FakeSignallingServer() override;
  static FakeSignallingServer* fromFiles(const QString& certificateFile, const QString& keyFile,
                                         QObject* parent = nullptr);

  bool listenOnLoopback(quint16 port = 0);
  quint16 port() const { return _port; }
  // "localhost:<port>", the room server's host as the application's settings hold it.
  QString host() const;

  void setMode(Mode mode);
  Mode mode() const { return _mode; }
  // The users that a join reply lists (besides the clients already in the room).
  void setRoomUsers(QList<User> users) { _roomUsers = std::move(users); }
  // Sends contexts and leaves of a client to the other clients of its room.
  void setRelayBetweenClients(bool relay) { _relay = relay; }
  // How many join replies answer one join, written back to back.
  void setJoinRepliesPerJoin(int count) { _joinReplies = count; }
  // Closes each connection this long (real time) after its join reply: the
  // first connection after `first`, every later one after `later`; a negative
  // time keeps the connection. A server that drops every rejoin.
  void setCloseAfterJoinReply(std::chrono::milliseconds first, std::chrono::milliseconds later) {
    _closeFirstAfterJoin = first;
    _closeLaterAfterJoin = later;
  }
  // Messages to clients are split into frames of at most this many bytes.
  void setOutgoingFrameSize(quint64 bytes);

  // Frames to every connected client.
  void sendText(const QString& text);
  void sendBinary(const QByteArray& data);
  // Contexts of `count` new users "<prefix>1" ... with a camera each, back to back.
  void sendContextFlood(const QString& prefix, int count);
  void send(const QJsonObject& frame);
  void sendCreate(int retCode);
  void sendJoinReply(const QList<User>& users);
  void sendUserLeft(const QString& userId);
  void sendUserContext(const User& user);
  void sendRoomContext(const QJsonObject& context);
  void sendMessage(const QString& from, const QString& to, const QString& content);
  void sendKeepAlive();
  // Closes every connection from the server's side.
  void closeConnections();

  // A user's context as a client sends it: Base64 of its JSON.
  static QString contextOf(const User& user);

  const QList<Frame>& frames() const { return _frames; }
  QList<Frame> framesOf(const QString& subtype) const;
  // The merge tasks received, decoded; an empty object for a stop.
  QList<QJsonObject> mergeTasks() const;
  void clearFrames() { _frames.clear(); }
  int openConnections() const { return static_cast<int>(_clients.size()); }
  int connectionsAccepted() const { return _accepted; }

Q_SIGNALS:
  void frameReceived(const kelvo::testing::FakeSignallingServer::Frame& frame);

private:
  void onNewConnection();
  void onFrame(QWebSocket* client, int connection, const QString& text);
  void relay(QWebSocket* from, const QString& text);
  QJsonObject joinReply(QWebSocket* joining) const;

  QSslCertificate _certificate;
  QSslKey _key;
  QWebSocketServer* _server;
  QTcpServer* _listener;
  quint16 _port = 0;
  Mode _mode = Mode::answer;
  bool _relay = false;
  int _joinReplies = 1;
  std::chrono::milliseconds _closeFirstAfterJoin{-1};
  std::chrono::milliseconds _closeLaterAfterJoin{-1};
  quint64 _outgoingFrameSize = 0;
  QList<User> _roomUsers;
  QList<Frame> _frames;
  QList<QWebSocket*> _clients;
  QHash<QWebSocket*, QJsonObject> _contexts;  // the last context frame of each client
  QHash<QWebSocket*, QString> _userIds;
  int _accepted = 0;
};

}  // namespace kelvo::testing
