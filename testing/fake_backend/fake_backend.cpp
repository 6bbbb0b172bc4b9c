/*
 * Answers the education API over HTTPS with canned data and, on demand, with chosen failures. The
 * HTTPS server hands each request to serve, which records it, tries the agreement pages, strips
 * the base path and looks up the reply set for that endpoint. Ordinary modes return a response
 * through answer, while held, closed and hand-written modes return nothing and deal with the
 * connection themselves. Data set for an endpoint takes the place of the built-in sample in both
 * ways of answering. Held requests wait in a list until releaseHeld answers them.
 */
#include "fake_backend.h"

#include "hand_written_answer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace kelvo::testing {

// The first field of that name wins when a form repeats it. No value means the field was absent,
// which differs from a field sent empty.
std::optional<QString> RecordedRequest::field(const QString& key) const {
  for (const auto& [name, value] : form) {
    if (name == key) return value;
  }
  return std::nullopt;
}

QStringList RecordedRequest::fieldNames() const {
  QStringList names;
  for (const auto& field : form) names << field.first;
  return names;
}

FakeBackend::Reply FakeBackend::Reply::raw(QByteArray body) {
  Reply reply(Mode::rawBody);
  reply.body = std::move(body);
  return reply;
}

// The size is that of the whole JSON body, not of the padding; envelopeOf works out the
// difference.
FakeBackend::Reply FakeBackend::Reply::paddedTo(qint64 bytes, bool announced) {
  Reply reply(announced ? Mode::padded : Mode::paddedUnannounced);
  reply.bodySize = bytes;
  return reply;
}

FakeBackend::FakeBackend(QSslCertificate certificate, QSslKey key, QObject* parent)
    : QObject(parent),
      _server(new FakeHttpsServer({std::move(certificate), std::move(key)},
                                  [this](const FakeHttpRequest& request) { return serve(request); }, this)) {}

FakeBackend* FakeBackend::fromFiles(const QString& certificateFile, const QString& keyFile, QObject* parent,
                                    QString* error) {
  auto credentials = FakeHttpsServer::loadCredentials(certificateFile, keyFile);
  if (const QString* reason = std::get_if<QString>(&credentials)) {
    if (error) *error = *reason;
    return nullptr;
  }
  auto& loaded = std::get<FakeHttpsServer::Credentials>(credentials);
  return new FakeBackend(loaded.certificate, loaded.key, parent);
}

// An empty error text from the server means success. baseUrl() contains the server's port, so read
// it after this call.
bool FakeBackend::listenOnLoopback(quint16 port) {
  _listenError = _server->listenOnLoopback(port);
  return _listenError.isEmpty();
}

QString FakeBackend::baseUrl() const {
  return QStringLiteral("https://localhost:%1").arg(_server->port()) + QLatin1String(basePath);
}

void FakeBackend::setReply(const QString& path, Reply reply) { _replies.insert(path, std::move(reply)); }

void FakeBackend::setData(const QString& path, Json data) { _data.insert(path, std::move(data)); }

std::optional<FakeHttpResponse> FakeBackend::serve(const FakeHttpRequest& request) {
  RecordedRequest record{request.path, request.form(), request.header("cookie"), request.header("content-type"),
                         request.body};
  // Recording comes first, so requests that are held, closed or never answered are in the list
  // too. The signal goes out before the reply is looked up: a directly connected slot can still
  // call setReply for this very request.
  _requests.append(record);
  Q_EMIT requestRecorded(record);

  // Agreement pages are matched on the full path and take precedence, so setReply does not affect
  // them.
  const QByteArray page = fakeAgreementPage(request.path);
  if (!page.isEmpty()) return FakeHttpResponse{200, {{"Content-Type", "text/html; charset=utf-8"}}, page};

  QString endpoint = request.path;
  // Only the base path goes and its following slash stays: "/api/Device/getNvodUrl" becomes
  // "/Device/getNvodUrl". A path such as "/apix" is left whole.
  if (endpoint.startsWith(QLatin1String(basePath) + QLatin1Char('/'))) endpoint.remove(0, qsizetype(strlen(basePath)));
  // The endpoint's own reply comes first, then the one for "*", then a default Reply, which is the
  // normal mode.
  const Reply reply = _replies.value(endpoint, _replies.value(QStringLiteral("*")));
  switch (reply.mode) {
    case Mode::held:
      // The means to answer is taken now, while this request is the server's current one, and kept
      // with the endpoint for releaseHeld.
      _held.append({_server->answerLater(), endpoint});
      return std::nullopt;
    case Mode::closed: {
      // In a later turn, once the server is done with the request.
      QPointer<QTcpSocket> connection = _server->currentConnection();
      // The QPointer turns null if the socket is deleted before the queued call runs, so the abort
      // is then skipped.
      QMetaObject::invokeMethod(this, [connection] { if (connection) connection->abort(); }, Qt::QueuedConnection);
      return std::nullopt;
    }
    case Mode::padded:
    case Mode::paddedUnannounced:
    case Mode::trickle:
      answerByHand(_server->currentConnection(), endpoint, reply);
      return std::nullopt;
    default:
      return answer(endpoint, reply);
  }
}

QByteArray FakeBackend::envelopeOf(const QString& endpoint, qint64 bytes) const {
  // Unlike answer, this makes no 404 for an endpoint without data; the envelope then carries null.
  const Json data = _data.contains(endpoint) ? _data.value(endpoint) : fakeBackendData(endpoint);
  Json envelope{{"errno", 0}, {"errmsg", "success"}, {"data", data}};
  if (bytes <= 0) return QByteArray::fromStdString(envelope.dump());
  envelope["padding"] = "";
  // The bare size already includes the empty padding field, and each 'x' adds exactly one byte.
  // With a bare size of 100 and 1000 bytes wanted, 900 are added. A target below the bare size
  // adds none, so the body is then longer than asked.
  const qint64 bare = qint64(envelope.dump().size());
  envelope["padding"] = std::string(size_t(std::max<qint64>(0, bytes - bare)), 'x');
  return QByteArray::fromStdString(envelope.dump());
}

void FakeBackend::answerByHand(QPointer<QTcpSocket> connection, const QString& endpoint, const Reply& reply) {
  const QByteArray body = envelopeOf(endpoint, reply.mode == Mode::trickle ? 0 : reply.bodySize);
  const HandDelivery how = reply.mode == Mode::paddedUnannounced ? HandDelivery::chunked
                           : reply.mode == Mode::padded          ? HandDelivery::announced
                                                                 : HandDelivery::trickle;
  writeByHand(connection, "application/json", body, how);
}

// Requests held through the "*" reply are stored under their own endpoints, so they are released
// by those paths, not by "*".
void FakeBackend::releaseHeld(const QString& path) {
  _replies.insert(path, Reply(Mode::normal));
  // The list is emptied before the loop because requests for other paths are appended to it again,
  // which also keeps their order.
  const QList<HeldRequest> held = std::exchange(_held, {});
  for (const HeldRequest& request : held) {
    if (request.endpoint != path) {
      _held.append(request);
    } else if (const std::optional<FakeHttpResponse> normal = answer(request.endpoint, Reply(Mode::normal))) {
      request.answer(*normal);
    }
  }
}

std::optional<FakeHttpResponse> FakeBackend::answer(const QString& endpoint, const Reply& reply) const {
  const Json data = _data.contains(endpoint) ? _data.value(endpoint) : fakeBackendData(endpoint);
  auto envelope = [](const Json& json, int status = 200) {
    return FakeHttpResponse::json(QByteArray::fromStdString(json.dump()), status);
  };
  switch (reply.mode) {
    case Mode::normal:
      // Only the normal mode turns missing data into a 404; the failure modes below answer for
      // unknown endpoints as well.
      if (data.is_null()) return FakeHttpResponse{404, {{"Content-Type", "text/plain"}}, "not found"};
      return envelope(Json{{"errno", 0}, {"errmsg", "success"}, {"data", data}});
    case Mode::errnoNumber:
      // A code that is not a number becomes 0 here, which is the success value, so this mode needs
      // a numeric code.
      return envelope(Json{{"errno", reply.code.toLongLong()}, {"errmsg", reply.message.toStdString()}, {"data", nullptr}});
    case Mode::errnoText:
      return envelope(
          Json{{"errno", reply.code.toStdString()}, {"errmsg", reply.message.toStdString()}, {"data", Json::object()}});
    case Mode::successWithoutData:
      return envelope(Json{{"errno", "0"}, {"errmsg", "ok"}});
    case Mode::httpStatus:
      // The body still reports success and carries the data, so the HTTP status alone marks the
      // failure.
      return envelope(Json{{"errno", 0}, {"errmsg", "ok"}, {"data", data}}, reply.code.isEmpty() ? 500 : reply.code.toInt());
    case Mode::notJson:
      return FakeHttpResponse{200, {{"Content-Type", "text/html"}}, "<html>gateway</html>"};
    case Mode::rawBody:
      return FakeHttpResponse::json(reply.body);
    // Of these modes only silent arrives here from serve, and returning nothing leaves the request
    // unanswered. The others are dealt with in serve before answer is called.
    case Mode::silent:
    case Mode::closed:
    case Mode::held:
    case Mode::padded:
    case Mode::paddedUnannounced:
    case Mode::trickle:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kelvo::testing
