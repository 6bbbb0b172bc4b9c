/*
 * Carries out a sign-in against the user centre. The parameters are collected as ordered pairs,
 * signed, joined to a query text, encrypted and sent. A good reply goes to the callback as account
 * values; any failure goes through handleFailure, which picks the text to show and may fetch a
 * captcha. The captcha token is the state that links one attempt to the next: refreshCaptcha
 * stores it, the next sign-in sends it, and success clears it.
 */
#include "account/login/login_handler.h"

#include "core/log/log.h"
#include "account/login/des_cbc_cipher.h"
#include "account/login/full_uri.h"
#include "account/login/loading_barrier.h"
#include "account/login/md5_hex.h"
#include "account/login/pelm_login_exception.h"
#include "account/login/sign_in_reply.h"
#include "account/login/user_centre_settings.h"
#include "core/services/futures.h"
#include "core/services/preferences.h"

#include <algorithm>

namespace kelvo::account {

namespace {

const QString tag = QStringLiteral("UserCentre");

LoginPairs withSignature(LoginPairs pairs) {
  // The signature is computed before "sig" is appended, so it does not cover itself. Pairs added
  // after this call would go out unsigned.
  pairs.append({QStringLiteral("sig"), LoginHandler::signMap2(pairs)});
  return pairs;
}

}  // namespace

const QString LoginHandler::networkFailureText = QStringLiteral("网络连接失败，请检查网络");
const QString LoginHandler::genericFailureText = QStringLiteral("登录失败,请重试");

LoginHandler::LoginHandler(QObject* parent) : QObject(parent), _client(new UserCentreClient(this)) {}

LoginPairs LoginHandler::signInPairs(const QString& phone, const QString& password, const QString& captchaText,
                                     const std::optional<QString>& token) {
  LoginPairs pairs{
      {QStringLiteral("method"), QStringLiteral("UserIntf.login")},
      {QStringLiteral("username"), encodeFullUri(phone)},
      {QStringLiteral("password"), md5Hex(password.toUtf8())},
      {QStringLiteral("head_type"), QStringLiteral("n")},
      {QStringLiteral("is_keep_alive"), QStringLiteral("1")},
      {QStringLiteral("v"), QStringLiteral("1.1")},
      {QStringLiteral("format"), QStringLiteral("json")},
  };
  // Token and answer travel together or not at all.
  if (token && !captchaText.isEmpty()) {
    pairs.append({QStringLiteral("sc"), *token});
    pairs.append({QStringLiteral("uc"), encodeFullUri(captchaText)});
  }
  return withSignature(pairs);
}

LoginPairs LoginHandler::captchaPairs() {
  return withSignature({
      {QStringLiteral("method"), QStringLiteral("UserIntf.getCaptcha")},
      {QStringLiteral("v"), QStringLiteral("1.1")},
      {QStringLiteral("format"), QStringLiteral("json")},
  });
}

QString LoginHandler::encode(const QString& text) {
  // The same bytes serve as key and IV, so the setting must hold exactly 8, or encrypt throws. The
  // text goes through Latin-1, which is why free text such as the phone and the captcha answer is
  // percent-encoded beforehand.
  const QByteArray key = UserCentreSettings::desKey();
  return QString::fromLatin1(DesCbcCipher::encrypt(text.toLatin1(), key, key).toBase64());
}

// For the captcha request the joined text is "format=jsonmethod=UserIntf.getCaptchav=1.1" followed
// by the salt. Values are decoded first, so the signature covers the plain text while the body
// carries the escaped one.
QString LoginHandler::signMap2(const LoginPairs& pairs) {
  QStringList texts;
  for (const auto& [key, value] : pairs) {
    if (value && !value->isEmpty()) texts << key + QLatin1Char('=') + decodeFullUri(*value);
  }
  // Ascending by UTF-16 code units, like a plain string comparison.
  std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return md5Hex((texts.join(QString()) + UserCentreSettings::signingSalt()).toUtf8());
}

QString LoginHandler::toRequestBody2(const LoginPairs& pairs) {
  QStringList pieces;
  for (const auto& [key, value] : pairs) {
    // Unlike the signature, the body keeps empty values and the order of the pairs; only absent
    // values are left out.
    if (value) pieces << key + QLatin1Char('=') + *value;
  }
  return pieces.join(QLatin1Char('&'));
}

QFuture<UserCentreReply> LoginHandler::send(const LoginPairs& pairs) {
  try {
    return _client->get(encode(toRequestBody2(pairs)));
  } catch (const std::exception& error) {
    // Encryption can throw before anything is sent. Turning that into a failed future gives
    // callers a single path for failures.
    logE(tag, QStringLiteral("request not sent: ") + QString::fromUtf8(error.what()));
    return failedFuture<UserCentreReply>(std::current_exception());
  }
}

QFuture<void> LoginHandler::webLogin(const QString& phone, const QString& captchaText, ErrorCallback onError,
                                     const QString& password, Callback callback) {
  QFuture<UserCentreReply> sent = send(signInPairs(phone, password, captchaText, _captchaToken));
  return sent
      .then(this, [this, phone, onError, callback](QFuture<UserCentreReply> reply) -> QFuture<void> {
        try {
          // result() rethrows a failed request, so transport, decoding and callback errors all end
          // in the handler below.
          const UserCentreAccount account = decodeSignInReply(reply.result().body);
          callback(account.n, account.t, account.nid, std::nullopt);
          Preferences::instance().setString(QStringLiteral("userAccount"), phone);
          // The token is used up; a later sign-in starts without one.
          _captchaToken.reset();
          return QtFuture::makeReadyFuture();
        } catch (...) {
          return handleFailure(std::current_exception(), onError, callback);
        }
      })
      .unwrap();
}

QFuture<void> LoginHandler::handleFailure(std::exception_ptr error, ErrorCallback onError, Callback callback) {
  // Lowered before any notice, so the form takes input again whatever the failure was.
  LoadingBarrier::instance().dismiss();
  std::optional<PelmLoginException> refusal;
  QString message = genericFailureText;
  try {
    std::rethrow_exception(error);
  } catch (const UserCentreUnreachable&) {
    // Without a reply there is no code to look at, so this ends here.
    onError(networkFailureText);
    return QtFuture::makeReadyFuture();
  } catch (const UserCentreReplyOutOfBounds& bounded) {
    // A reply out of bounds reads as it does from the backend.
    message = bounded.text();
  } catch (const PelmLoginException& pelm) {
    refusal = pelm;
    const std::optional<QString> text = pelm.message();
    // This code and text together are shown as a wrong account or password; the same code with
    // another text shows that text.
    if (pelm.code() == 5012 && text == QStringLiteral("无效的请求")) {
      message = QStringLiteral("账号或密码错误");
    } else if (text && !text->isEmpty()) {
      message = *text;
    }
    logW(tag, QStringLiteral("sign-in refused with code %1").arg(pelm.code() ? QString::number(*pelm.code()) : QStringLiteral("none")));
  } catch (const std::exception& other) {
    logW(tag, QStringLiteral("sign-in failed: ") + QString::fromUtf8(other.what()));
  } catch (...) {
    logW(tag, QStringLiteral("sign-in failed"));
  }
  onError(message);
  // Only a refusal carries a code that can ask for a captcha.
  if (!refusal) return QtFuture::makeReadyFuture();

  const std::optional<qint64> code = refusal->code();
  // Codes 5010 and 5011 fetch a new image in any case, 5009 only once an image has been fetched
  // before.
  const bool newCaptcha = code == 5010 || code == 5011 || (code == 5009 && _captchaImage.has_value());
  if (!newCaptcha) return QtFuture::makeReadyFuture();
  if (code == 5010) LoadingBarrier::instance().dismiss();
  return refreshCaptcha()
      .then(this, [code, onError, callback](const QByteArray& image) {
        // Empty account values with an image tell the caller to show the captcha, not that the
        // sign-in worked.
        callback(std::nullopt, std::nullopt, std::nullopt, image);
        if (code == 5010) onError(QStringLiteral("请输入验证码"));
      })
      .onFailed(this, [](const std::exception& failure) {
        // The user has already seen the notice, so this is only logged and the returned future
        // completes normally.
        logW(tag, QStringLiteral("captcha not fetched: ") + QString::fromUtf8(failure.what()));
      });
}

QFuture<QByteArray> LoginHandler::refreshCaptcha() {
  // Dropped before the request, so an answer to the new image is never sent with the old token. If
  // the fetch fails or brings no token, the next sign-in goes out without captcha fields.
  _captchaToken.reset();
  return send(captchaPairs()).then(this, [this](const UserCentreReply& reply) {
    if (reply.captchaToken) _captchaToken = QString::fromLatin1(*reply.captchaToken);
    _captchaImage = reply.body;
    return reply.body;
  });
}

}  // namespace kelvo::account
