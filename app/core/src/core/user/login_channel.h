// Client of "login_channel": the native sign-in and password change of the
// mobile editions.
#pragma once

#include "core/models/json_fields.h"

#include <QFuture>

namespace kelvo {

class LoginChannel {
public:
  static constexpr const char* channelName = "login_channel";
  // The error code of a sign-in that the user gave up in the native window.
  static constexpr const char* cancelledCode = "cancelled";
  // Waits one second, then asks the native side for the account map.
  static QFuture<Json> login();
  // A non-null reply means the password was changed.
  static QFuture<Json> password();
};

}  // namespace kelvo
