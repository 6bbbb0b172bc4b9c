// The client of the room's signalling server: one secure WebSocket per join
// attempt carrying JSON text frames. It joins and leaves the room, keeps the
// connection alive, announces the teacher's streams, the room information and
// the live merge task, sends host commands, and reports the other users, their
// streams and the host commands addressed to the teacher to its one listener.
#pragma once

#include "classroom/live/live_system.h"
#include "classroom/models/room_enums.h"
#include "classroom/models/room_model.h"
#include "classroom/models/room_user_model.h"
#include "classroom/signalling/host_command.h"
#include "classroom/signalling/signalling_reader.h"
#include "classroom/signalling/signalling_writer.h"
#include "classroom/signalling/socket_status.h"
#include "core/services/timer.h"

#include <QAbstractSocket>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QWebSocket;

namespace kelvo::classroom {

// error: nothing, or `connectFailed` when the server closed the connection;
// createRoom: the reply's success; joinRoom: the users of the reply;
// userLeaveRoom: the user id; updateUserInfo: the user, or null.
using SocketEventPayload =
    std::variant<std::monostate, SocketStatus, bool, std::vector<RoomUserPtr>, QString, RoomUserPtr>;

class SocketSystem : public QObject {
public:
  using Listener = std::function<void(SocketListenerType type, const SocketEventPayload& payload)>;

  SocketSystem();
  ~SocketSystem() override;

  void setListener(Listener listener) { _listener = std::move(listener); }
  SocketStatus status() const { return _status; }
  // The server has answered and the connection stands.
  bool isConnected() const;

  // The largest frame, and the largest message, taken from the server; the
  // protocol's messages are far smaller. A larger one closes the connection
  // as a failed one.
  static constexpr quint64 maxIncomingBytes = 1024 * 1024;

  // "wss://" + the room server of the cached environment + "/rtc".
  static QString serverAddress();

  // Connects; frames sent before the connection stands go out once it does.
  void open();
  // Sends the join and arms the 30 s connection timer. Its first reply is
  // handed on; later ones are logged and dropped. So is a create reply (the
  // room made for this join), but only one that comes before the join reply.
  void joinRoom(const RoomModel& room);
  // Sends the leave; the server's close that follows is expected.
  void leaveRoom();
  // Closes the outgoing side and stops both timers.
  void close();
  // Closes, and deletes this client once its connection has ended; never
  // inside the call, so a listener may dispose of the client that tells it.
  void dispose();

  void sendUserStreamContext(const StreamModel* camera, const StreamModel* share);
  void updateRoomInfo();
  void sendMergeContext(const MergeTaskInput& input, bool isLeaving);
  void stopMergeContext();
  void stopUserMic(const QString& userId);
  void stopUserCamera(const QString& userId);
  void stopUserShare(const QString& userId);
  void kickoutUser(const QString& userId);

  // Clients alive in the process (made and not yet deleted).
  static int instanceCount();

private:
  void sendMsg(const signalling::Message& message);
  void sendHostCommand(const char* operation, const QString& userId, HostCommand command);
  void onConnected();
  void onData(const QString& text);
  void onBinaryData(const QByteArray& data);
  void onError(QAbstractSocket::SocketError error);
  void onClose();
  // Tells the listener of a failed connection once; later failures of the same
  // connection are only logged.
  void fail(const SocketEventPayload& payload = {});
  void act(const signalling::IncomingFrame& frame, const QByteArray& bytes);
  void actOnHostMessage(const signalling::IncomingFrame& frame);
  void tell(SocketListenerType type, const SocketEventPayload& payload = {});
  void startKeepAlive();

  SocketStatus _status = SocketStatus::closed;
  QWebSocket* _channel;
  std::optional<RoomModel> _roomModel;
  Listener _listener;
  std::unique_ptr<Timer> _keepAliveTimer;
  std::unique_ptr<Timer> _connectTimer;
  bool _isClosedByUser = false;
  bool _joinAnswered = false;
  bool _createAnswered = false;
  bool _failureReported = false;
  bool _disposing = false;
  QStringList _unsent;
};

}  // namespace kelvo::classroom
