#include "classroom/signalling/frame_log_form.h"

#include "classroom/signalling/socket_key.h"
#include "core/net/address_log_form.h"

#include <nlohmann/json.hpp>

namespace kelvo::classroom::signalling {

namespace {

using Json = nlohmann::ordered_json;

Json parse(const std::string& text) { return Json::parse(text, nullptr, false); }

std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

void addressesInLogForm(Json& context) {
  for (const char* key : {SocketKey::livePushAddr, SocketKey::livePullAddr, SocketKey::livePullFlvAddr}) {
    const auto found = context.find(key);
    if (found != context.end() && found->is_string()) {
      *found = addressLogForm(QString::fromStdString(found->get<std::string>())).toStdString();
    }
  }
}

}  // namespace

QString frameLogForm(const QByteArray& frame) {
  Json json = parse(frame.toStdString());
  if (!json.is_object()) return QString::fromUtf8(frame);
  if (const auto task = json.find(SocketKey::mergecontext); task != json.end() && task->is_string() && !task->empty()) {
    *task = "(merge task, " + std::to_string(task->get<std::string>().size()) + " Base64 characters)";
  }
  const auto context = json.find(SocketKey::context);
  const auto subtype = json.find(SocketKey::subtype);
  if (context != json.end() && context->is_string() && subtype != json.end() &&
      *subtype == SocketKey::roomContext) {
    Json roomContext = parse(context->get<std::string>());
    if (roomContext.is_object()) {
      addressesInLogForm(roomContext);
      *context = dump(roomContext);
    }
  }
  return QString::fromStdString(dump(json));
}

}  // namespace kelvo::classroom::signalling
