// Reads the frames that the signalling server sends. Frames come from the
// network and are untrusted: whatever they hold, reading never throws; a frame
// that cannot be read says why.
#pragma once

#include "classroom/models/room_user_model.h"
#include "classroom/signalling/host_command.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kelvo::classroom::signalling {

// A room context as another participant shares it.
struct RoomContext {
  QString host;
  QString nickname;
  qint64 createTime = 0;
  QString topic;
  bool living = false;
  bool allAudioMute = false;
  QString livePushAddr;
  QString livePullAddr;
  QString livePullFlvAddr;
};

struct IncomingFrame {
  enum class Kind {
    invalid,       // not a JSON object, or a member of the wrong kind: `problem` says which
    nullMessage,   // JSON null
    errorMessage,  // an "error" member that is not null
    keepAlive,
    create,
    join,
    leave,
    context,
    roomContext,
    message,
    other,  // a subtype the classroom does not act on
  };

  Kind kind = Kind::invalid;
  QString problem;
  // create: "retCode" is 0. A create reply counts only with a 32-bit integer
  // "retCode", a join reply only with a numeric one and a user list; without,
  // the frame is invalid.
  bool created = false;
  // join: the users whose contexts could be read, in order.
  std::vector<RoomUserPtr> users;
  // leave: the user who left.
  QString userId;
  // context: the user, or null when the context reads to nothing.
  RoomUserPtr user;
  std::optional<RoomContext> roomContext;
  // message: sender, addressee and the host command it carries, if any.
  QString from;
  QString to;
  std::optional<HostCommand> command;
};

IncomingFrame readFrame(const QByteArray& text);

// A user's context: "userId" and the Base64 "context" JSON of the user's
// streams. Null when it reads to nothing (empty, undecodable, no user id, a
// role or stream list of the wrong kind); a stream entry that cannot be read
// is left out.
RoomUserPtr readUserContext(const QString& userId, const QString& contextBase64);

}  // namespace kelvo::classroom::signalling
