/*
 * Rewrites a frame for the log: it parses the frame, replaces the merge task and the addresses
 * inside a room context, dumps the result and cuts it last. Text that does not parse to an object
 * skips the rewriting and is only cut.
 */
#include "classroom/signalling/frame_log_form.h"

#include "classroom/signalling/bounded_json.h"
#include "classroom/signalling/socket_key.h"
#include "core/net/address_log_form.h"

#include <nlohmann/json.hpp>

namespace kelvo::classroom::signalling {

namespace {

using Json = nlohmann::ordered_json;

// Json is the ordered kind here, so the dump keeps the members in the order in which they arrived.
Json parse(const QByteArray& text) { return parseBounded<Json>(text); }

// The default error handler throws on invalid UTF-8; this one writes a replacement character.
std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

void addressesInLogForm(Json& context) {
  for (const char* key : {SocketKey::livePushAddr, SocketKey::livePullAddr, SocketKey::livePullFlvAddr}) {
    const auto found = context.find(key);
    if (found != context.end() && found->is_string()) {
      *found = addressLogForm(QString::fromStdString(found->get<std::string>())).toStdString();
    }
  }
}

QString bounded(const QString& text, qsizetype frameBytes) {
  if (text.size() <= maxLoggedCharacters) return text;
  // The size is that of the received frame, not of the text being cut: a long form of a 5000-byte
  // frame ends in "... (5000 bytes)".
  return text.left(maxLoggedCharacters) + QStringLiteral("... (%1 bytes)").arg(frameBytes);
}

QString readableForm(const QByteArray& frame) {
  Json json = parse(frame);
  if (!json.is_object()) return QString::fromUtf8(frame);
  if (const auto task = json.find(SocketKey::mergecontext); task != json.end() && task->is_string() && !task->empty()) {
    *task = "(merge task, " + std::to_string(task->get<std::string>().size()) + " Base64 characters)";
  }
  const auto context = json.find(SocketKey::context);
  const auto subtype = json.find(SocketKey::subtype);
  if (context != json.end() && context->is_string() && subtype != json.end() &&
      *subtype == SocketKey::roomContext) {
    // The room context is JSON text inside a JSON string, so it is parsed, changed and dumped back
    // into its member before the outer dump.
    Json roomContext = parse(QByteArray::fromStdString(context->get<std::string>()));
    if (roomContext.is_object()) {
      addressesInLogForm(roomContext);
      *context = dump(roomContext);
    }
  }
  return QString::fromStdString(dump(json));
}

}  // namespace

QString frameLogForm(const QByteArray& frame) { return bounded(readableForm(frame), frame.size()); }

}  // namespace kelvo::classroom::signalling
