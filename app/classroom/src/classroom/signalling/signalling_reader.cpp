/*
 * Turns the bytes of a server frame into one IncomingFrame, keeping no state between frames.
 * readFrame parses the outer JSON, sorts out the null, error and non-object cases and then
 * branches on the subtype. Room contexts and host commands are JSON texts inside a string member,
 * and user contexts are JSON in Base64, so these are parsed a second time under the same nesting
 * bound. A value's kind is tested before the value is taken out, because the JSON library throws
 * on a mismatch.
 */
#include "classroom/signalling/signalling_reader.h"

#include "classroom/signalling/bounded_json.h"
#include "classroom/signalling/socket_key.h"
#include "core/log/log.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

namespace kelvo::classroom::signalling {

namespace {

using Json = nlohmann::json;

const QString tag = QStringLiteral("[SocketSystem] ");

Json parse(const QByteArray& text) { return parseBounded<Json>(text); }

// The value must be a JSON string, since get throws on another kind; callers test is_string first.
QString textOf(const Json& json) { return QString::fromStdString(json.get<std::string>()); }

// The member as text; `fallback` when it is absent or not text.
QString textMember(const Json& object, const char* key, const QString& fallback = QString()) {
  // On a value that is not an object find gives end, so that case yields the fallback too. An
  // empty text counts as present and is returned as it is.
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? textOf(*found) : fallback;
}

// The name and the stream type are required and their absence drops the entry; the kind and the
// relay name are optional.
std::optional<StreamModel> readStream(const Json& entry, const QString& userId, const QString& nickname,
                                      ClientRole role) {
  if (!entry.is_object()) return std::nullopt;
  const auto name = entry.find(SocketKey::sn);
  const auto kind = entry.find(SocketKey::type);
  const auto type = entry.find(SocketKey::streamType);
  if (name == entry.end() || !name->is_string()) return std::nullopt;
  // The wire carries the index plus one.
  if (type == entry.end() || !type->is_number_integer() || *type < 1 || *type > 4) return std::nullopt;
  // Wire value 1 gives index 0 and 4 gives index 3. The range test comes first, so no huge number
  // reaches the conversion or the subtraction.
  const auto streamType = enumFromIndex<StreamType>(type->get<long long>() - 1);
  if (!streamType) return std::nullopt;
  StreamModel stream;
  stream.userId = userId;
  stream.nickname = nickname;
  stream.streamName = textOf(*name);
  stream.clientRole = role;
  // "window" shares of others are shown like screens.
  const bool camera = kind != entry.end() && kind->is_string() && kind->get<std::string>() == SocketKey::camera;
  // An absent kind, or one that is not text, also counts as a screen.
  stream.streamMode = camera ? StreamMode::camera : StreamMode::screen;
  stream.streamType = *streamType;
  const auto relay = entry.find(SocketKey::relaySN);
  stream.relaySN = relay != entry.end() && relay->is_string() ? std::optional(textOf(*relay)) : std::nullopt;
  return stream;
}

// An absent or null role means guest. A role of another kind, or an integer that maps to no role,
// gives nothing, and readUserContext then refuses the whole user.
std::optional<ClientRole> readRole(const Json& context) {
  const auto role = context.find(SocketKey::role);
  if (role == context.end() || role->is_null()) return ClientRole::guest;
  if (!role->is_number_integer()) return std::nullopt;
  return enumFromIndex<ClientRole>(role->get<long long>());
}

// Serves both the entries of a join reply and a context frame, which hold the user id and the
// context under the same keys. A missing member becomes an empty text, which readUserContext
// answers with null.
RoomUserPtr readUser(const Json& object) {
  if (!object.is_object()) return nullptr;
  return readUserContext(textMember(object, SocketKey::userId), textMember(object, SocketKey::context));
}

// Only the integer 1 sets a flag: 0, 2, 1.0, a JSON true, the text "1" and an absent member all
// read as false.
bool isOne(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number_integer() && found->get<long long>() == 1;
}

// Fails only when the context is not text or does not parse to an object. Inside it each member
// falls back on its own, so one bad member does not cost the rest.
std::optional<RoomContext> readRoomContext(const Json& frame) {
  const auto text = frame.find(SocketKey::context);
  if (text == frame.end() || !text->is_string()) return std::nullopt;
  const Json json = parse(QByteArray::fromStdString(text->get<std::string>()));
  if (!json.is_object()) return std::nullopt;
  RoomContext context;
  context.host = textMember(json, SocketKey::host);
  // The host is read first because it stands in for a missing nickname.
  context.nickname = textMember(json, SocketKey::nickname, context.host);
  const auto created = json.find(SocketKey::createTime);
  context.createTime = created != json.end() && created->is_number_integer() ? created->get<qint64>() : 0;
  context.topic = textMember(json, SocketKey::topic);
  context.living = isOne(json, SocketKey::living);
  context.allAudioMute = isOne(json, SocketKey::allAudioMute);
  context.livePushAddr = textMember(json, SocketKey::livePushAddr);
  context.livePullAddr = textMember(json, SocketKey::livePullAddr);
  context.livePullFlvAddr = textMember(json, SocketKey::livePullFlvAddr);
  return context;
}

// Sender and addressee are set before the command is looked for, so a message without a readable
// command still carries both.
void readHostMessage(const Json& frame, IncomingFrame& result) {
  result.from = textMember(frame, SocketKey::from);
  result.to = textMember(frame, SocketKey::to);
  const QString message = textMember(frame, SocketKey::message);
  if (message.isEmpty()) return;
  const Json command = parse(message.toUtf8());
  // A host command is marked by a member whose key and value are the same text; the content member
  // then names the command.
  if (!command.is_object() || textMember(command, SocketKey::event) != QLatin1String(SocketKey::event)) return;
  const auto content = command.find(SocketKey::content);
  if (content != command.end() && content->is_string()) {
    result.command = hostCommandFromText(content->get<std::string>());
  }
}

// Takes any JSON number, fractions included. The join branch asks only whether there is one and
// does not compare its value.
std::optional<double> numericRetCode(const Json& frame) {
  const auto code = frame.find(SocketKey::retCode);
  if (code == frame.end() || !code->is_number()) return std::nullopt;
  return code->get<double>();
}

// A status code is a 32-bit integer; a fraction, an exponent form or a number
// beyond that range is no code a server meant.
std::optional<qint32> integerRetCode(const Json& frame) {
  const auto code = frame.find(SocketKey::retCode);
  if (code == frame.end()) return std::nullopt;
  // The library stores non-negative integers as unsigned, so 0 comes here and -1 goes to the
  // signed branch. This test must come first, because is_number_integer is also true for unsigned
  // values and the largest of them would turn negative as int64.
  if (code->is_number_unsigned()) {
    const auto value = code->get<std::uint64_t>();
    // Compared before narrowing: 4294967296 cut to 32 bits would be 0 and would pass for success.
    if (value > std::uint64_t(std::numeric_limits<qint32>::max())) return std::nullopt;
    return qint32(value);
  }
  if (!code->is_number_integer()) return std::nullopt;
  const auto value = code->get<std::int64_t>();
  if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) return std::nullopt;
  return qint32(value);
}

IncomingFrame invalid(QString problem) {
  // A new frame's kind is already invalid, so only the reason has to be set.
  IncomingFrame frame;
  frame.problem = std::move(problem);
  return frame;
}

}  // namespace

RoomUserPtr readUserContext(const QString& userId, const QString& contextBase64) {
  if (contextBase64.isEmpty() || userId.isEmpty()) return nullptr;
  // Strict decoding: by default Qt skips characters that are not Base64 and would return other
  // bytes. A character outside Latin-1 becomes "?", which is refused here as well.
  const auto decoded =
      QByteArray::fromBase64Encoding(contextBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return nullptr;
  const Json context = parse(*decoded);
  // An empty object means no context and gives null without a warning, unlike the wrong role or
  // stream list below.
  if (!context.is_object() || context.empty()) return nullptr;
  const auto role = readRole(context);
  const auto streams = context.find(SocketKey::sns);
  if (!role || streams == context.end() || !streams->is_array()) {
    logW(tag, QStringLiteral("unreadable context of user ") + userId);
    return nullptr;
  }
  auto user = std::make_shared<RoomUserModel>();
  user->userId = userId;
  user->nickname = textMember(context, SocketKey::nickname);
  for (const Json& entry : *streams) {
    auto stream = readStream(entry, userId, user->nickname, *role);
    if (!stream) {
      logW(tag, QStringLiteral("unreadable stream in the context of user ") + userId);
      // A bad entry costs only itself; a user left without streams is still returned, not null.
      continue;
    }
    user->streams.push_back(makeStreamRef(std::move(*stream)));
  }
  return user;
}

IncomingFrame readFrame(const QByteArray& text) {
  JsonProblem problem = JsonProblem::none;
  const Json frame = parseBounded<Json>(text, &problem);
  // Must come before the test for a discarded value, since text that nests too deep is discarded
  // as well and would be reported as not JSON.
  if (problem == JsonProblem::tooDeep) {
    return invalid(QStringLiteral("nested deeper than %1 levels").arg(maxNestingDepth));
  }
  if (frame.is_discarded()) return invalid(QStringLiteral("not JSON"));
  // JSON null is a kind of its own, so it is picked out before the object test would call it
  // invalid.
  if (frame.is_null()) {
    IncomingFrame result;
    result.kind = IncomingFrame::Kind::nullMessage;
    return result;
  }
  if (!frame.is_object()) return invalid(QStringLiteral("not a JSON object"));
  IncomingFrame result;
  // Tested before the subtype, so an error wins over whatever else the frame holds; "error": null
  // lets the frame go on.
  if (const auto error = frame.find(SocketKey::error); error != frame.end() && !error->is_null()) {
    result.kind = IncomingFrame::Kind::errorMessage;
    return result;
  }
  const QString subtype = textMember(frame, SocketKey::subtype);
  if (subtype == QLatin1String(SocketKey::keepalive)) {
    result.kind = IncomingFrame::Kind::keepAlive;
  } else if (subtype == QLatin1String(SocketKey::create)) {
    const auto code = integerRetCode(frame);
    if (!code) return invalid(QStringLiteral("a create reply without a 32-bit integer retCode"));
    result.kind = IncomingFrame::Kind::create;
    // A code such as 5 still makes a create frame, with created false, which keeps a refusal apart
    // from an unreadable reply.
    result.created = *code == 0;
  } else if (subtype == QLatin1String(SocketKey::join)) {
    // The server answers a join once: a frame that only looks like the
    // answer must not take the place of the real one.
    if (!numericRetCode(frame)) return invalid(QStringLiteral("a join reply without a numeric retCode"));
    const auto users = frame.find(SocketKey::users);
    if (users == frame.end() || !users->is_array()) return invalid(QStringLiteral("a join reply without a user list"));
    result.kind = IncomingFrame::Kind::join;
    for (const Json& entry : *users) {
      // A user who reads to nothing is skipped and does not fail the join.
      if (RoomUserPtr user = readUser(entry)) result.users.push_back(std::move(user));
    }
  } else if (subtype == QLatin1String(SocketKey::leave)) {
    const auto user = frame.find(SocketKey::userId);
    if (user == frame.end() || !user->is_string()) return invalid(QStringLiteral("a leave without a user id"));
    result.kind = IncomingFrame::Kind::leave;
    result.userId = textOf(*user);
  } else if (subtype == QLatin1String(SocketKey::context)) {
    result.kind = IncomingFrame::Kind::context;
    // A null user leaves the frame valid, so whoever handles a context frame has to test for it.
    result.user = readUser(frame);
  } else if (subtype == QLatin1String(SocketKey::roomContext)) {
    result.roomContext = readRoomContext(frame);
    if (!result.roomContext) return invalid(QStringLiteral("a room context that is not a JSON object"));
    result.kind = IncomingFrame::Kind::roomContext;
  } else if (subtype == QLatin1String(SocketKey::message)) {
    result.kind = IncomingFrame::Kind::message;
    readHostMessage(frame, result);
  } else {
    // An unknown subtype is not an error: the kind is other and the problem stays empty.
    result.kind = IncomingFrame::Kind::other;
  }
  return result;
}

}  // namespace kelvo::classroom::signalling
