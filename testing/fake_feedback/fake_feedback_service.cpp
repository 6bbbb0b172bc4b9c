/*
 * Answers feedback posts over a FakeHttpsServer whose handler is serve(). A post to the right path
 * is decoded, judged by check(), stored with its verdict and announced through posted() before the
 * reply is built. Accepted and refused posts alike get HTTP status 200; the errno in the JSON
 * envelope tells them apart.
 */
#include "fake_feedback_service.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace kelvo::testing {

namespace {

// errno is sent as text, "0" or "1", not as a number. A nullptr passed as `data` becomes a JSON
// null.
FakeHttpResponse envelope(const char* code, const QString& message, const nlohmann::json& data) {
  const nlohmann::json reply{{"errno", code}, {"errmsg", message.toStdString()}, {"data", data}};
  return FakeHttpResponse::json(QByteArray::fromStdString(reply.dump()));
}

}  // namespace

// The first field of that name wins. An absent field gives nullopt, while one sent without a value
// gives an empty string.
std::optional<QString> FeedbackPost::field(const QString& key) const {
  for (const auto& [name, value] : form) {
    if (name == key) return value;
  }
  return std::nullopt;
}

FakeFeedbackService::Channels FakeFeedbackService::shippedChannels() {
  return {{QStringLiteral("8b21e4d09c7f3a56"), QStringLiteral("A7F03D52-1B8E-4C96-9E2D-6F41B0C8D753")},
          {QStringLiteral("3f9a0c7e12b45d68"), QStringLiteral("5C1E9A3B-7D24-4F60-8B1A-2E9D4C7F0A36")}};
}

// The handler captures `this` before _channels is set, which works because it is not called until
// the server listens and a request comes in.
FakeFeedbackService::FakeFeedbackService(FakeHttpsServer::Credentials credentials, Channels channels, QObject* parent)
    : QObject(parent),
      _server(new FakeHttpsServer(std::move(credentials), [this](const FakeHttpRequest& r) { return serve(r); }, this)),
      _channels(std::move(channels)) {}

FakeFeedbackService* FakeFeedbackService::fromFiles(const QString& certificateFile, const QString& keyFile,
                                                    QObject* parent, QString* error) {
  auto credentials = FakeHttpsServer::loadCredentials(certificateFile, keyFile);
  if (const QString* reason = std::get_if<QString>(&credentials)) {
    if (error) *error = *reason;
    return nullptr;
  }
  return new FakeFeedbackService(std::get<FakeHttpsServer::Credentials>(credentials), shippedChannels(), parent);
}

bool FakeFeedbackService::listenOnLoopback(quint16 port) {
  _listenError = _server->listenOnLoopback(port);
  return _listenError.isEmpty();
}

QString FakeFeedbackService::baseUrl() const { return QStringLiteral("https://localhost:%1").arg(_server->port()); }

// The parts are joined without a separator: channel "c", key "k" and seconds "10" hash the text
// "ck10". The result is lower-case hex, and check() compares it case-sensitively.
QString FakeFeedbackService::signature(const QString& channelId, const QString& key, const QString& seconds) {
  return QString::fromLatin1(
      QCryptographicHash::hash((channelId + key + seconds).toUtf8(), QCryptographicHash::Md5).toHex());
}

// Returns the first failure, or an empty string when the post is acceptable. The channel must be
// known before its key can be looked up for the signature, and content is judged last, so a
// wrongly signed empty post is refused for its signature.
QString FakeFeedbackService::check(const FeedbackPost& post) const {
  if (post.field(QStringLiteral("tag")) != QLatin1String("feedback")) return QStringLiteral("参数错误");
  const QString channel = post.field(QStringLiteral("channel_id")).value_or(QString());
  if (!_channels.contains(channel)) return QStringLiteral("渠道不存在");
  const QString seconds = post.field(QStringLiteral("unix_time")).value_or(QString());
  bool isNumber = false;
  seconds.toLongLong(&isNumber);
  if (!isNumber) return QStringLiteral("参数错误");
  // A missing sign is nullopt, which equals no string, so it fails here like a wrong one.
  if (post.field(QStringLiteral("sign")) != signature(channel, _channels.value(channel), seconds)) {
    return QStringLiteral("签名错误");
  }
  if (post.field(QStringLiteral("content")).value_or(QString()).isEmpty() ||
      post.field(QStringLiteral("contact")).value_or(QString()).isEmpty()) {
    return QStringLiteral("反馈内容不能为空");
  }
  return {};
}

// Requests with another path or method are turned away before anything is recorded or signalled.
std::optional<FakeHttpResponse> FakeFeedbackService::serve(const FakeHttpRequest& request) {
  if (request.path != QLatin1String("/feedback")) return FakeHttpResponse{404, {{"Content-Type", "text/plain"}}, "not found"};
  if (request.method != "POST") return FakeHttpResponse{405, {{"Content-Type", "text/plain"}}, "method not allowed"};
  FeedbackPost post{request.form(), {}};
  post.refusal = check(post);
  _posts.append(post);
  Q_EMIT posted(post);
  if (!post.refusal.isEmpty()) return envelope("1", post.refusal, nullptr);
  // The id is the number of posts so far, refused ones included: an accepted post after one
  // refusal gets "2".
  return envelope("0", QString(), nlohmann::json{{"id", std::to_string(_posts.size())}});
}

}  // namespace kelvo::testing
