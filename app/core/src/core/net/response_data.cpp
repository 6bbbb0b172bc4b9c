/*
 * Writes a call's outcome as text and turns the client's own failures into outcomes of the same
 * shape as backend replies. These carry codes from -900 to -905 and an empty object as data, so
 * callers can handle both kinds alike.
 */
#include "core/net/response_data.h"

#include "core/models/json_text.h"

namespace kelvo {

QString ResponseData::toString() const {
  return QStringLiteral("ResponseData{msg: ") + msg + QStringLiteral(", code: ") + code +
         QStringLiteral(", data: ") + displayText(data) + QLatin1Char('}');
}

ResponseData responseFor(ClientError error) {
  const auto make = [](const char* code, const char* msg) {
    return ResponseData{QString::fromUtf8(msg), QString::fromLatin1(code), Json::object()};
  };
  switch (error) {
    case ClientError::connectTimeout: return make("-901", "连接超时");
    case ClientError::sendTimeout: return make("-902", "发送超时");
    case ClientError::badStatus: return make("-903", "服务器响应异常");
    case ClientError::cancelled: return make("-904", "请求被取消");
    case ClientError::receiveTimeout: return make("-905", "响应超时");
    // Leaves the switch for the general -900 answer, which also covers a value outside the
    // enumerators.
    case ClientError::other: break;
  }
  return make("-900", "网络不可用");
}

}  // namespace kelvo
