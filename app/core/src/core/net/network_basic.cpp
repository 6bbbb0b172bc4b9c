#include "core/net/network_basic.h"

#include "core/log/log.h"
#include "core/models/json_text.h"
#include "core/net/connections_end.h"
#include "core/net/reply_bounds.h"
#include "core/net/reply_envelope.h"
#include "core/net/trusted_authorities.h"
#include "core/net/url_helper.h"
#include "core/services/clock.h"
#include "core/services/futures.h"
#include "core/user/user_manager.h"
#include "core/views/toast.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("NetworkBasic");
const QStringList signOutCodes = {"500", "600", "700006", "900004", "1000001"};

// The text a failed call shows: the backend's errmsg, unless that says the
// call went well ("ok" beside an errno that is not "0"), which would be shown
// as an error; the client's own text for an abnormal reply stands instead.
QString failureText(const QString& errmsg) {
  if (errmsg.trimmed().compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) return errmsg;
  logW(tag, QStringLiteral("a failed call's errmsg says \"") + errmsg + QStringLiteral("\""));
  return responseFor(ClientError::badStatus).msg;
}

}  // namespace

struct NetworkBasic::Call {
  QPromise<ResponseData> promise;
  QNetworkReply* reply = nullptr;
  QUrl url;
  std::unique_ptr<Timer> connectTimer;
  std::unique_ptr<Timer> receiveTimer;
  std::unique_ptr<ReplyBounds> bounds;
  std::optional<ClientError> abortedAs;  // set when the client itself ended the call
  bool sent = false;
};

NetworkBasic& NetworkBasic::instance() {
  // Owned by the application object, so that its connections end with the
  // event loop's threads rather than at process exit.
  static NetworkBasic* basic = new NetworkBasic;
  return *basic;
}

NetworkBasic::NetworkBasic() : QObject(QCoreApplication::instance()), _manager(new QNetworkAccessManager(this)) {
  _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  endConnectionsWithTheApplication(_manager);
}

void NetworkBasic::clearConnections() { _manager->clearConnectionCache(); }

QFuture<ResponseData> NetworkBasic::post(const QString& address, const FormData& callerForm,
                                         const QHash<QByteArray, QByteArray>& headers) {
  auto call = std::make_shared<Call>();
  call->promise.start();
  QFuture<ResponseData> future = call->promise.future();
  call->url = QUrl(address);

  QNetworkRequest request(call->url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setSslConfiguration(TrustedAuthorities::sslConfiguration());
  for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) request.setRawHeader(it.key(), it.value());

  // Credentials go only to the backend's own https origin.
  FormData form = callerForm;
  UserManager& users = UserManager::instance();
  if (UrlHelper::isBackendOrigin(call->url) && users.isLogin()) {
    const std::optional<UserInfo> user = users.userInfo();
    if (user) {
      const QString cookie = QStringLiteral("N=") + user->userTarn.n.value_or(QString()) + QStringLiteral(";T=") +
                             user->userTarn.t.value_or(QString()) + QLatin1Char(';');
      request.setRawHeader("Cookie", cookie.toUtf8());
      if (!form.isEmpty() && user->selectUserEdu) form.set(QStringLiteral("school_id"), user->selectUserEdu->schoolId.value_or(QString()));
    }
  }

  call->reply = _manager->post(request, form.encode());
  ++_inFlight;
  call->connectTimer = Clock::instance().createTimer();
  call->receiveTimer = Clock::instance().createTimer();
  for (Timer* timer : {call->connectTimer.get(), call->receiveTimer.get()}) timer->setSingleShot(true);
  std::weak_ptr<Call> weak = call;
  auto expire = [weak](ClientError kind) {
    if (auto c = weak.lock()) endAs(c, kind);
  };
  call->connectTimer->setCallback([expire] { expire(ClientError::connectTimeout); });
  call->receiveTimer->setCallback([expire] { expire(ClientError::receiveTimeout); });
  call->connectTimer->start(connectTimeout);
  call->bounds = std::make_unique<ReplyBounds>(call->reply, tag, expire);

  QNetworkReply* reply = call->reply;
  connect(reply, &QNetworkReply::requestSent, this, [this, weak] {
    auto c = weak.lock();
    // A call that has already finished is no longer waiting for anything.
    if (!c || c->sent || !c->reply) return;
    c->sent = true;
    ++_awaitingReply;
    c->connectTimer->stop();
    c->receiveTimer->start(receiveTimeout);
  });
  connect(reply, &QNetworkReply::downloadProgress, this, [weak] {
    auto c = weak.lock();
    if (c && c->reply && c->sent) c->receiveTimer->start(receiveTimeout);
  });
  connect(reply, &QNetworkReply::finished, this, [this, call] { finish(call); });
  return future;
}

void NetworkBasic::endAs(const std::shared_ptr<Call>& call, ClientError reason) {
  // A reply that has finished already has its finished signal queued: aborting
  // it would report it a second time.
  if (!call->reply || call->reply->isFinished() || call->abortedAs) return;
  call->abortedAs = reason;
  call->reply->abort();
}

void NetworkBasic::finish(const std::shared_ptr<Call>& call) {
  QNetworkReply* reply = call->reply;
  if (!reply) return;  // each call is answered once
  call->reply = nullptr;
  call->connectTimer->stop();
  call->receiveTimer->stop();
  call->bounds->stop();
  if (call->sent) --_awaitingReply;
  --_inFlight;
  reply->deleteLater();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  auto failWith = [&](ClientError kind) {
    call->promise.setException(std::make_exception_ptr(responseFor(kind)));
    call->promise.finish();
  };
  if (call->abortedAs) return failWith(*call->abortedAs);
  if (status.isValid()) {
    const int code = status.toInt();
    if (code < 200 || code > 299) return failWith(ClientError::badStatus);
    if (!call->bounds->bodyFits(reply->bytesAvailable())) return failWith(ClientError::badStatus);
    return handleEnvelope(call, reply->readAll(), UrlHelper::isBackendOrigin(call->url));
  }
  if (reply->error() == QNetworkReply::OperationCanceledError) return failWith(ClientError::cancelled);
  logW(tag, QStringLiteral("request failed: ") + reply->errorString());
  failWith(ClientError::other);
}

void NetworkBasic::handleEnvelope(const std::shared_ptr<Call>& call, const QByteArray& body, bool backend) {
  ReplyEnvelope envelope;
  try {
    envelope = ReplyEnvelope::parse(body);
  } catch (const BackendFormatError& error) {
    logW(tag, QString::fromUtf8(error.what()));
    call->promise.setException(std::current_exception());
    call->promise.finish();
    return;
  }
  const QString& code = envelope.code;
  const QString& msg = envelope.msg;
  const Json& data = envelope.data;

  // Only the backend itself can end the user's session.
  if (backend && signOutCodes.contains(code)) {
    const QString notice = code == QLatin1String("700006") ? QStringLiteral("登录凭证已过期，请重新登录") : msg;
    UserManager::instance().logout();
    if (_leaveRoom) _leaveRoom();
    Toast::show(notice);
    // The sign-out event takes the user away, but the caller may be a page
    // that does not follow it (the sign-in page): it must learn that its call
    // ended, so that its loading indicator comes down. The notice has been
    // shown: the error carries no text of its own, so that a page showing its
    // failed call shows nothing more.
    call->promise.setException(std::make_exception_ptr(ResponseData{QString(), code, data}));
    call->promise.finish();
    return;
  }
  if (code == QLatin1String("0") && !data.is_null()) {
    fulfil(call->promise, ResponseData{msg, code, data});
    return;
  }
  ResponseData error = code == QLatin1String("0") ? ResponseData{QStringLiteral("msg"), code, Json::object()}
                                                   : ResponseData{failureText(msg), code, data};
  call->promise.setException(std::make_exception_ptr(error));
  call->promise.finish();
}

}  // namespace kelvo
