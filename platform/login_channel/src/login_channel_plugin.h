// The native side of "login_channel" for the mobile layout on Linux: "login"
// answers the account that the sign-in window signed in, "password" shows
// where the password is changed. Every caller waiting while a window is open
// gets that window's outcome.
#pragma once

#include "password_notice.h"
#include "sign_in_dialog.h"
#include "toolkit/method_call.h"
#include "toolkit/method_channel.h"
#include "toolkit/method_result.h"
#include "toolkit/plugin.h"
#include "toolkit/plugin_registrar.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

namespace login_channel_stand_in {

class LoginChannelPlugin final : public toolkit::Plugin {
public:
  explicit LoginChannelPlugin(toolkit::PluginRegistrar* registrar);
  ~LoginChannelPlugin() override;
  LoginChannelPlugin(const LoginChannelPlugin&) = delete;
  LoginChannelPlugin& operator=(const LoginChannelPlugin&) = delete;

  // The open windows, or null (tests drive them).
  SignInDialog* signInDialog() const { return _signIn; }
  PasswordNotice* passwordNotice() const { return _password; }

  static constexpr const char* cancelledCode = "cancelled";
  static constexpr const char* closedCode = "closed";

private:
  using Waiting = std::vector<std::unique_ptr<toolkit::MethodResult>>;

  void handle(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);
  void signIn(std::unique_ptr<toolkit::MethodResult> result);
  void changePassword(std::unique_ptr<toolkit::MethodResult> result);

  toolkit::MethodChannel _channel;
  QPointer<SignInDialog> _signIn;
  Waiting _signInWaiting;
  QPointer<PasswordNotice> _password;
  Waiting _passwordWaiting;
  QString _lastPhone;
};

}  // namespace login_channel_stand_in
