/*
 * Splits a backend reply body into its three fields and throws when the body does not parse as
 * JSON or is not an object.
 */
#include "core/net/reply_envelope.h"

#include "core/models/json_text.h"
#include "core/net/response_data.h"

namespace kelvo {

ReplyEnvelope ReplyEnvelope::parse(const QByteArray& body) {
  // The last argument turns parser exceptions off; malformed text comes back as a discarded value
  // instead.
  const Json envelope = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
  if (envelope.is_discarded()) throw BackendFormatError("reply is not JSON");
  if (!envelope.is_object()) throw BackendFormatError("reply is not a JSON object");
  // Reading a missing key of a const object with [] is undefined, hence the test first.
  const auto field = [&](const char* key) { return envelope.contains(key) ? envelope[key] : Json(nullptr); };
  return {displayText(field("errno")), displayText(field("errmsg")), field("data")};
}

}  // namespace kelvo
