/*
 * Builds the outgoing signalling messages as JSON objects and turns them into bytes. The functions
 * keep no state: each one fills an envelope with a type and a subtype, and the user context, room
 * context, merge task and host command travel inside it as one string member. Message is an
 * ordered_json, which keeps insertion order, so the order of the assignments is the order of the
 * members on the wire. encode serves both steps, first for an inner payload and then for the whole
 * frame when it is sent.
 */
#include "classroom/signalling/signalling_writer.h"

#include "classroom/signalling/socket_key.h"
#include "core/services/platform.h"

namespace kelvo::classroom::signalling {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// A missing text becomes JSON null, so its key still appears in the message. streamEntry treats a
// missing value differently and sends empty text.
Message optionalText(const std::optional<QString>& text) { return text ? Message(utf8(*text)) : Message(nullptr); }

const char* streamKind(const StreamModel& stream) {
  // A mode other than camera and window is reported as a screen.
  if (stream.streamMode == StreamMode::camera) return SocketKey::camera;
  return stream.streamMode == StreamMode::window ? SocketKey::window : SocketKey::screen;
}

Message streamEntry(const StreamModel& stream) {
  Message entry = Message::object();
  entry[SocketKey::type] = streamKind(stream);
  entry[SocketKey::sn] = utf8(stream.streamName);
  // The wire number is one above the enum's own value: an enumerator with value 0 goes out as 1.
  entry[SocketKey::streamType] = static_cast<int>(stream.streamType) + 1;
  entry[SocketKey::createTime] = utf8(stream.createTime.value_or(QString()));
  entry[SocketKey::relaySN] = utf8(stream.relaySN.value_or(QString()));
  return entry;
}

}  // namespace

Message joinMessage(const QString& userId, const QString& roomId) {
  Message message = Message::object();
  message[SocketKey::type] = SocketKey::message;
  message[SocketKey::subtype] = SocketKey::join;
  message[SocketKey::userId] = utf8(userId);
  message[SocketKey::roomId] = utf8(roomId);
  return message;
}

Message leaveMessage() {
  Message message = Message::object();
  message[SocketKey::type] = SocketKey::message;
  message[SocketKey::subtype] = SocketKey::leave;
  return message;
}

Message keepAliveMessage() {
  Message message = Message::object();
  message[SocketKey::type] = SocketKey::message;
  message[SocketKey::subtype] = SocketKey::keepalive;
  return message;
}

Message userContextJson(const RoomModel& room, const StreamModel* camera, const StreamModel* share) {
  Message streams = Message::array();
  // Either pointer may be null. If neither stream belongs to the room's user, the list goes out as
  // an empty array and its key is still present.
  if (camera && camera->userId == room.userId) streams.push_back(streamEntry(*camera));
  if (share && share->userId == room.userId) streams.push_back(streamEntry(*share));
  Message context = Message::object();
  context[SocketKey::platform] = utf8(Platform::operatingSystemName());
  context[SocketKey::userId] = utf8(room.userId);
  context[SocketKey::nickname] = utf8(room.nickname);
  // The role is fixed to compere and is sent as the enum's number, whatever the room model holds.
  context[SocketKey::role] = static_cast<int>(ClientRole::compere);
  context[SocketKey::sns] = std::move(streams);
  return context;
}

Message userContextMessage(const RoomModel& room, const StreamModel* camera, const StreamModel* share) {
  Message message = Message::object();
  message[SocketKey::type] = SocketKey::message;
  message[SocketKey::subtype] = SocketKey::context;
  // The inner object is dumped first and its bytes are then Base64-encoded, so the outer frame
  // holds a string and not a nested object. For example {"a":1} would travel as eyJhIjoxfQ==.
  message[SocketKey::context] = encode(userContextJson(room, camera, share)).toBase64().toStdString();
  return message;
}

Message roomContextJson(const RoomModel& room) {
  // roomInfo must be set before this is called, because it is dereferenced at once.
  const RoomInfoModel& info = *room.roomInfo;
  Message context = Message::object();
  context[SocketKey::host] = utf8(room.userId);
  context[SocketKey::nickname] = utf8(info.nickname);
  context[SocketKey::createTime] = info.createTime;
  context[SocketKey::topic] = utf8(info.topic);
  // These two flags must hold a value here. Unlike the addresses below, they have no null form for
  // a missing one.
  context[SocketKey::living] = info.living.value();
  context[SocketKey::allAudioMute] = info.allAudioMute.value();
  context[SocketKey::livePushAddr] = optionalText(info.livePushAddr);
  context[SocketKey::livePullAddr] = optionalText(info.livePullAddr);
  context[SocketKey::livePullFlvAddr] = optionalText(info.livePullFlvAddr);
  return context;
}

Message roomContextMessage(const RoomModel& room) {
  Message message = Message::object();
  message[SocketKey::type] = SocketKey::message;
  message[SocketKey::subtype] = SocketKey::roomContext;
  message[SocketKey::userId] = utf8(room.userId);
  // The payload is a string of plain JSON here, not Base64 as in the user context, so its quotes
  // are escaped when the whole frame is dumped: {"host":"u1"} becomes "{\"host\":\"u1\"}".
  message[SocketKey::context] = encode(roomContextJson(room)).toStdString();
  return message;
}

Message mergeMessage(const QByteArray& taskJson) {
  Message message = Message::object();
  // The type is mergecontext as well, where the other builders here use message. The same word
  // also names the member that carries the task.
  message[SocketKey::type] = SocketKey::mergecontext;
  message[SocketKey::subtype] = SocketKey::mergecontext;
  message[SocketKey::mergecontext] = taskJson.toBase64().toStdString();
  return message;
}

Message commandMessage(const QString& toUserId, HostCommand command) {
  Message content = Message::object();
  // The word event is both the key and its value; the command itself stands under content.
  content[SocketKey::event] = SocketKey::event;
  content[SocketKey::content] = hostCommandText(command);
  Message message = Message::object();
  message[SocketKey::type] = SocketKey::message;
  message[SocketKey::subtype] = SocketKey::message;
  message[SocketKey::to] = utf8(toUserId);
  // The content is dumped to text before it goes in, so a receiver has to parse twice: the frame,
  // then this member.
  message[SocketKey::message] = encode(content).toStdString();
  return message;
}

QByteArray encode(const Message& message) {
  // Replacing ill-formed UTF-8 keeps a damaged name from throwing out of the encoder.
  return QByteArray::fromStdString(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace kelvo::classroom::signalling
