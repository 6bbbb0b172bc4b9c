/*
 * Sends one GET and settles its future from the reply's finished signal. The size and time bounds
 * run beside the request; when one breaks, they record the reason in shared state and abort the
 * reply, which leads to the same finished handler. That handler tests in a fixed order: broken
 * bound, no HTTP status, status outside 200 to 299, body size. Only then is the body read.
 */
#include "account/login/user_centre_client.h"

#include "core/log/log.h"
#include "account/login/user_centre_settings.h"
#include "core/net/address_log_form.h"
#include "core/net/reply_bounds.h"
#include "core/net/trusted_authorities.h"
#include "core/services/futures.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace kelvo::account {

namespace {

const QString tag = QStringLiteral("UserCentre");

// Asked only when no HTTP status arrived. Errors not listed, such as a failed TLS handshake, count
// as a failed request and not as an unreachable user centre.
bool isSocketLevel(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The same message is kept twice: as UTF-8 for what() and as a QString for text().
UserCentreReplyOutOfBounds::UserCentreReplyOutOfBounds(ClientError error)
    : std::runtime_error(responseFor(error).msg.toStdString()), _text(responseFor(error).msg) {}

// Base64 can contain "+", "/" and "=", which become %2B, %2F and %3D; a bare "+" in a query is
// often read as a space.
QByteArray UserCentreClient::requestAddress(const QString& parad) {
  return UserCentreSettings::baseAddress().toUtf8() + "/api.php?parad=" + QUrl::toPercentEncoding(parad) +
         "&from=" + QUrl::toPercentEncoding(UserCentreSettings::clientTag());
}

QFuture<UserCentreReply> UserCentreClient::get(const QString& parad) {
  auto promise = startedPromise<UserCentreReply>();
  QFuture<UserCentreReply> future = promise->future();
  // The address is already percent-encoded, so it is parsed as encoded bytes and not escaped a
  // second time.
  const QUrl address = QUrl::fromEncoded(requestAddress(parad), QUrl::StrictMode);
  const QString logged = addressLogForm(address);

  // A fresh client for every request: a user centre that went silent on one
  // connection gets a new one next time.
  auto* manager = new QNetworkAccessManager(this);
  // A redirect is not followed: a 302 reaches the finished handler as a status outside 200 to 299
  // and fails.
  manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  QNetworkRequest request(address);
  request.setSslConfiguration(TrustedAuthorities::sslConfiguration());
  // Cookies are neither sent nor stored automatically.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  QNetworkReply* reply = manager->get(request);

  // A silent, a trickling and an oversized reply end like the backend's.
  auto breach = std::make_shared<std::optional<ClientError>>();
  auto bounds = std::make_shared<ReplyBounds>(reply, tag, [reply, breach](ClientError error) {
    *breach = error;
    // abort() emits finished at once, so the breach has to be recorded before it.
    reply->abort();
  });

  connect(reply, &QNetworkReply::finished, this, [promise, reply, manager, bounds, breach, logged] {
    bounds->stop();
    // The reply is the manager's child; the deferred deletion keeps it readable for the rest of
    // this handler and then frees both.
    manager->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested first because an aborted reply may or may not have a status already, and would
    // otherwise be taken for another kind of failure.
    if (*breach) return fail(*promise, std::make_exception_ptr(UserCentreReplyOutOfBounds(**breach)));
    if (!status.isValid()) {
      logW(tag, QStringLiteral("request to ") + logged + QStringLiteral(" failed: ") + reply->errorString());
      const std::string reason = reply->errorString().toStdString();
      if (isSocketLevel(reply->error())) return fail(*promise, std::make_exception_ptr(UserCentreUnreachable(reason)));
      return fail(*promise, std::make_exception_ptr(UserCentreRequestFailed(reason)));
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) {
      logW(tag, QStringLiteral("%1 answered HTTP %2").arg(logged).arg(code));
      return fail(*promise, std::make_exception_ptr(UserCentreRequestFailed("HTTP status " + std::to_string(code))));
    }
    if (!bounds->bodyFits(reply->bytesAvailable())) {
      return fail(*promise, std::make_exception_ptr(UserCentreReplyOutOfBounds(ClientError::badStatus)));
    }
    UserCentreReply result;
    result.body = reply->readAll();
    // Qt joins repeated headers with commas, so "a1, b2" gives "a1". Without the header the token
    // stays unset.
    if (reply->hasRawHeader("sc")) result.captchaToken = reply->rawHeader("sc").split(',').first().trimmed();
    fulfil(*promise, std::move(result));
  });
  return future;
}

}  // namespace kelvo::account
