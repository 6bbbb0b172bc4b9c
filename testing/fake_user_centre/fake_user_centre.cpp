/*
 * Answers captcha and sign-in requests over HTTPS: serve() unpacks and records each request,
 * checks it, then passes it to a scripted reply or to the normal handling. captcha() stores the
 * latest code and token, and signIn() compares them with the request once demandCaptcha() has been
 * called, so a captcha has to be fetched before such a sign-in can succeed. Scripted replies wait
 * in two queues, one per method, and each request takes one from the front. Padded and trickled
 * replies start as a normal answer, which answerByHand() then writes to the connection itself.
 */
#include "fake_user_centre.h"

#include "captcha_picture.h"
#include "fake_backend_data.h"
#include "hand_written_answer.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>

namespace kelvo::testing {

namespace {

FakeHttpResponse jsonReply(const Json& json) {
  return FakeHttpResponse::json(QByteArray::fromStdString(json.dump()));
}

// Writes errno as a number; the refuseAsText mode builds its own reply because it needs text
// there.
FakeHttpResponse refusal(qint64 code, const QString& message) {
  return jsonReply(Json{{"errno", code}, {"errmsg", message.toStdString()}});
}

// The hex digits are lowercase and signIn() compares them exactly, so a digest sent in uppercase
// does not match.
QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace

FakeUserCentre::FakeUserCentre(FakeHttpsServer::Credentials credentials, UserCentreKeys keys, QObject* parent)
    : QObject(parent),
      _server(new FakeHttpsServer(std::move(credentials), [this](const FakeHttpRequest& r) { return serve(r); }, this)),
      _keys(std::move(keys)) {
  // The demo account is present from the start; addAccount() adds to it.
  _accounts.append(demoAccount());
}

FakeUserCentre* FakeUserCentre::fromFiles(const QString& certificateFile, const QString& keyFile, QObject* parent,
                                          QString* error) {
  auto credentials = FakeHttpsServer::loadCredentials(certificateFile, keyFile);
  if (const QString* reason = std::get_if<QString>(&credentials)) {
    if (error) *error = *reason;
    return nullptr;
  }
  return new FakeUserCentre(std::get<FakeHttpsServer::Credentials>(credentials), {}, parent);
}

bool FakeUserCentre::listenOnLoopback(quint16 port) {
  // The server reports a failure as text, so an empty text means success; it is kept for
  // listenError().
  _listenError = _server->listenOnLoopback(port);
  return _listenError.isEmpty();
}

QString FakeUserCentre::baseUrl() const { return QStringLiteral("https://localhost:%1").arg(_server->port()); }

FakeUserCentre::Account FakeUserCentre::demoAccount() {
  const Json account = fakeBackendAccount();
  return {QString::fromStdString(account["mobile"].get<std::string>()), QStringLiteral("kelvo-demo"),
          QString::fromStdString(account["n"].get<std::string>()), QString::fromStdString(account["t"].get<std::string>()),
          QString::fromStdString(account["nid"].get<std::string>())};
}

// Stays in force for later sign-ins; another call replaces the code and message.
void FakeUserCentre::demandCaptcha(qint64 code, QString message) { _captchaDemand = {code, std::move(message)}; }

void FakeUserCentre::scriptSignIns(QList<Reply> replies) {
  // Appended, so repeated calls extend the script instead of replacing it.
  for (Reply& reply : replies) _signInScript.push_back(std::move(reply));
}

void FakeUserCentre::scriptCaptchas(QList<Reply> replies) {
  for (Reply& reply : replies) _captchaScript.push_back(std::move(reply));
}

// An empty result means that no response is returned to the server: either answerByHand() has
// taken over the connection or the request is left unanswered.
std::optional<FakeHttpResponse> FakeUserCentre::serve(const FakeHttpRequest& request) {
  UserCentreRequest record;
  record.encodedQuery = request.query.query(QUrl::FullyEncoded).toLatin1();
  record.from = request.query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded);
  const QString parad = request.query.queryItemValue(QStringLiteral("parad"), QUrl::FullyDecoded);
  record.parameters = unpackParameters(parad, _keys.desKey);
  if (record.parameters) {
    record.method = record.parameters->value(QStringLiteral("method")).value_or(QString());
    record.signatureValid = signatureMatches(*record.parameters, _keys.salt);
  }
  // Recorded before the checks below, so requests() also holds the requests that are refused.
  _requests.append(record);

  if (request.method != "GET" || request.path != QLatin1String("/api.php")) {
    return FakeHttpResponse{404, {{"Content-Type", "text/plain"}}, "not found"};
  }
  // Unreadable parameters are reported before a wrong signature, because signatureValid stays
  // false when nothing could be unpacked.
  if (!record.parameters || record.from != QLatin1String("pcw_eduDabri")) return refusal(1001, QStringLiteral("参数错误"));
  if (!record.signatureValid) return refusal(1002, QStringLiteral("签名错误"));
  if (record.method == QLatin1String("UserIntf.getCaptcha")) {
    if (!_captchaScript.empty()) {
      const Reply reply = _captchaScript.front();
      _captchaScript.pop_front();
      if (byHand(reply.mode)) {
        // captcha() still renews the code and token here, so a padded or trickled picture can be
        // answered like a normal one.
        answerByHand(*captcha(), reply);
        return std::nullopt;
      }
      return scripted(reply);
    }
    return captcha();
  }
  if (record.method == QLatin1String("UserIntf.login")) {
    if (!_signInScript.empty()) {
      const Reply reply = _signInScript.front();
      _signInScript.pop_front();
      if (reply.mode == Mode::textSuccess) return signIn(*record.parameters, true);
      if (byHand(reply.mode)) {
        answerByHand(*signIn(*record.parameters, false), reply);
        return std::nullopt;
      }
      // A normal entry uses up its place in the script and falls through to signIn(), so refuse,
      // normal, refuse lets the second request be decided by the accounts.
      if (reply.mode != Mode::normal) return scripted(reply);
    }
    return signIn(*record.parameters, false);
  }
  return refusal(1003, QStringLiteral("未知方法"));
}

std::optional<FakeHttpResponse> FakeUserCentre::scripted(const Reply& reply) {
  switch (reply.mode) {
    case Mode::normal:
    case Mode::textSuccess:
    case Mode::padded:
    case Mode::paddedChunked:
    case Mode::trickle:
      // The sign-in path handles these five modes before calling here; a normal or textSuccess
      // entry in the captcha script does arrive and gets the 500 below.
      break;
    case Mode::refuse:
      return refusal(reply.code, reply.message);
    case Mode::refuseAsText:
      return jsonReply(Json{{"errno", std::to_string(reply.code)}, {"errmsg", reply.message.toStdString()}});
    case Mode::noAccount:
      return jsonReply(Json{{"errno", 0}, {"errmsg", ""}, {"user", {{"n", "n-value"}, {"nid", "1"}}}});
    case Mode::malformedJson:
      return FakeHttpResponse{200, {{"Content-Type", "application/json"}}, "{\"errno\":0,\"user\":"};
    case Mode::httpStatus:
      return FakeHttpResponse{int(reply.code), {{"Content-Type", "text/plain"}}, "error"};
    case Mode::silent:
      return std::nullopt;
  }
  return FakeHttpResponse{500, {}, {}};
}

std::optional<FakeHttpResponse> FakeUserCentre::captcha() {
  QRandomGenerator* random = QRandomGenerator::global();
  // Padded with zeros to four digits: 42 becomes "0042".
  _captchaCode = QStringLiteral("%1").arg(random->bounded(10000), 4, 10, QLatin1Char('0'));
  _captchaToken = QString::number(random->generate64(), 16);
  return FakeHttpResponse{200, {{"Content-Type", "image/png"}, {"sc", _captchaToken.toLatin1()}},
                          captchaPicture(_captchaCode)};
}

std::optional<FakeHttpResponse> FakeUserCentre::signIn(const UnpackedParameters& parameters, bool errnoAsText) {
  if (_captchaDemand) {
    const std::optional<QString> token = parameters.value(QStringLiteral("sc"));
    // The empty check matters once a token is used up: the stored one is then empty, and an empty
    // "sc" would otherwise equal it.
    if (!token || _captchaToken.isEmpty() || *token != _captchaToken) {
      return refusal(_captchaDemand->first, _captchaDemand->second);
    }
    const QString answer =
        QString::fromUtf8(QByteArray::fromPercentEncoding(parameters.value(QStringLiteral("uc")).value_or(QString()).toUtf8()));
    // A token answers one attempt only.
    _captchaToken.clear();
    // The token is already gone, so after a wrong answer, or a wrong password further down, the
    // client needs a new captcha; repeating the old token gets the demanded code, not 5011.
    if (answer != _captchaCode) return refusal(5011, QStringLiteral("验证码错误"));
  }
  const QString phone = QString::fromUtf8(
      QByteArray::fromPercentEncoding(parameters.value(QStringLiteral("username")).value_or(QString()).toUtf8()));
  const QString password = parameters.value(QStringLiteral("password")).value_or(QString());
  for (const Account& account : _accounts) {
    // The client sends the MD5 digest of the password, so the stored plain text is hashed for the
    // comparison.
    if (account.phone == phone && md5(account.password) == password) {
      return jsonReply(Json{{"errno", errnoAsText ? Json("0") : Json(0)},
                            {"errmsg", ""},
                            {"user",
                             {{"n", account.n.toStdString()},
                              {"t", account.t.toStdString()},
                              {"nid", account.nid.toStdString()}}}});
    }
  }
  // An unknown phone and a wrong password get the same reply.
  return refusal(5012, QStringLiteral("无效的请求"));
}

void FakeUserCentre::answerByHand(const FakeHttpResponse& normal, const Reply& reply) {
  QByteArray contentType = "application/json";
  for (const auto& [name, value] : normal.headers) {
    if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) contentType = value;
  }
  QByteArray body = normal.body;
  if (reply.mode != Mode::trickle && contentType == "application/json") {
    // The answer's object gets a "padding" member that brings it to the size.
    const qint64 room = std::max<qint64>(0, reply.code - body.size() - qint64(sizeof(",\"padding\":\"\"") - 1));
    // Removes the closing brace, so the body must be a JSON object with at least one member, or
    // the added comma would be invalid.
    body.chop(1);
    body += ",\"padding\":\"" + QByteArray(qsizetype(room), 'x') + "\"}";
  } else if (reply.mode != Mode::trickle) {
    // Other types, such as the captcha's PNG, get zero bytes after their content.
    body += QByteArray(qsizetype(std::max<qint64>(0, reply.code - body.size())), '\0');
  }
  const HandDelivery how = reply.mode == Mode::padded ? HandDelivery::announced
                           : reply.mode == Mode::paddedChunked ? HandDelivery::chunked
                                                               : HandDelivery::trickle;
  // Writes to the server's current connection, so this has to run while serve() is handling the
  // request.
  writeByHand(_server->currentConnection(), contentType, body, how);
}

}  // namespace kelvo::testing
