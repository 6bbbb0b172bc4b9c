// The process-wide front of the user-centre sign-in that the form calls: the
// form checks, the loading indicator, the attempt, and the current captcha
// image as an observable value (empty: no captcha demanded).
#pragma once

#include "account/login/login_handler.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <functional>

namespace kelvo::account {

class LoginManager : public QObject {
  Q_OBJECT
public:
  using SuccessCallback = std::function<void(const QString& n, const QString& t, const QString& nid)>;

  static LoginManager& instance();

  // Completes when the attempt is over; every outcome goes through the callbacks.
  QFuture<void> login(const QString& phone, const QString& password, const QString& captchaText,
                      LoginHandler::ErrorCallback onError, SuccessCallback onSuccess);
  // Fetches a new captcha into the captcha image; a failure keeps the old one.
  QFuture<void> changeCaptcha();

  QByteArray captchaImage() const { return _captchaImage; }
  void setCaptchaImage(const QByteArray& image);
  LoginHandler* handler() const { return _handler; }

  // Forgets the handler and the captcha (tests start a new "process").
  void resetForTesting();

Q_SIGNALS:
  void captchaImageChanged(const QByteArray& image);

private:
  LoginManager();
  LoginHandler& ensureHandler();

  LoginHandler* _handler = nullptr;  // a child, made at the first attempt
  QByteArray _captchaImage;
};

}  // namespace kelvo::account
