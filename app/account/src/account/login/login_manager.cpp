/*
 * Runs the form's sign-in through a LoginHandler that is made on first use and kept. The form is
 * checked before anything is sent, then the handler's callback either delivers the three account
 * texts or replaces the captcha image. That image is shared state: login() reads it to decide
 * whether a captcha text is required, and changeCaptcha() replaces it.
 */
#include "account/login/login_manager.h"

#include "core/log/log.h"
#include "account/login/loading_barrier.h"
#include "account/login/login_form_check.h"

#include <QCoreApplication>

namespace kelvo::account {

// The application object must exist before the first call, because the constructor takes it as the
// parent.
LoginManager& LoginManager::instance() {
  // Owned by the application object, like the other services with network I/O.
  static LoginManager* manager = new LoginManager;
  return *manager;
}

LoginManager::LoginManager() : QObject(QCoreApplication::instance()) {}

void LoginManager::resetForTesting() {
  delete _handler;
  // ensureHandler() tests this pointer, so it has to be null for a new handler to be made.
  _handler = nullptr;
  setCaptchaImage({});
}

void LoginManager::setCaptchaImage(const QByteArray& image) {
  // An equal image emits no signal; clearing an already empty one is silent too.
  if (image == _captchaImage) return;
  _captchaImage = image;
  Q_EMIT captchaImageChanged(_captchaImage);
}

LoginHandler& LoginManager::ensureHandler() {
  if (!_handler) _handler = new LoginHandler(this);
  return *_handler;
}

QFuture<void> LoginManager::login(const QString& phone, const QString& password, const QString& captchaText,
                                  LoginHandler::ErrorCallback onError, SuccessCallback onSuccess) {
  // An image on hold means a captcha is demanded. A refusal reaches onError before login()
  // returns, and the loading indicator is not shown.
  if (const std::optional<QString> refusal = checkLoginForm(phone, password, captchaText, !_captchaImage.isEmpty())) {
    onError(*refusal);
    return QtFuture::makeReadyFuture();
  }
  LoginHandler& handler = ensureHandler();
  LoadingBarrier::instance().show();
  auto adapter = [this, onError, onSuccess](std::optional<QString> n, std::optional<QString> t,
                                            std::optional<QString> nid, std::optional<QByteArray> image) {
    // A missing text means no sign-in: the image that came instead becomes current, and without
    // one the captcha is cleared.
    if (!n || !t || !nid) {
      setCaptchaImage(image.value_or(QByteArray()));
      return;
    }
    onSuccess(*n, *t, *nid);
  };
  return handler.webLogin(phone, captchaText, onError, password, adapter);
}

// The handler that fetches the image also keeps its token, so the next login() must use the same
// one. A std::exception is logged and the returned future still finishes normally.
QFuture<void> LoginManager::changeCaptcha() {
  return ensureHandler()
      .refreshCaptcha()
      .then(this, [this](const QByteArray& image) { setCaptchaImage(image); })
      .onFailed(this, [](const std::exception& error) {
        logW(QStringLiteral("UserCentre"), QStringLiteral("captcha not changed: ") + QString::fromUtf8(error.what()));
      });
}

}  // namespace kelvo::account
