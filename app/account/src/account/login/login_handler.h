// The user centre's sign-in protocol: the signed and DES-packed parameter
// string, one sign-in attempt with its failure handling, and the captcha with
// its token.
#pragma once

#include "account/login/user_centre_client.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace kelvo::account {

// Request pairs in their order; a pair without a value is left out.
using LoginPairs = QList<QPair<QString, std::optional<QString>>>;

class LoginHandler : public QObject {
  Q_OBJECT
public:
  using ErrorCallback = std::function<void(const QString& message)>;
  // (n, t, nid, image): the three texts on success, or only the image bytes
  // of a new captcha.
  using Callback = std::function<void(std::optional<QString> n, std::optional<QString> t,
                                      std::optional<QString> nid, std::optional<QByteArray> image)>;

  explicit LoginHandler(QObject* parent = nullptr);

  // One sign-in attempt; every outcome goes through the two callbacks.
  QFuture<void> webLogin(const QString& phone, const QString& captchaText, ErrorCallback onError,
                         const QString& password, Callback callback);
  // Drops the token, fetches a new captcha, keeps its token and image.
  QFuture<QByteArray> refreshCaptcha();

  std::optional<QString> captchaToken() const { return _captchaToken; }
  std::optional<QByteArray> captchaImage() const { return _captchaImage; }

  // The sign-in pairs with "sig" last.
  static LoginPairs signInPairs(const QString& phone, const QString& password, const QString& captchaText,
                                const std::optional<QString>& token);
  static LoginPairs captchaPairs();
  // The parameter string packed: DES-CBC under the configured key, Base64.
  static QString encode(const QString& text);
  // The MD5 over the sorted "key=" + decoded value texts and the salt.
  static QString signMap2(const LoginPairs& pairs);
  // "key=value" of every pair with a value, joined by "&", nothing escaped.
  static QString toRequestBody2(const LoginPairs& pairs);

  static const QString networkFailureText;
  static const QString genericFailureText;

private:
  QFuture<UserCentreReply> send(const LoginPairs& pairs);
  QFuture<void> handleFailure(std::exception_ptr error, ErrorCallback onError, Callback callback);

  UserCentreClient* _client;  // a child
  std::optional<QString> _captchaToken;
  std::optional<QByteArray> _captchaImage;
};

}  // namespace kelvo::account
