/*
 * Watches one network reply and tells its owner, at most once, that the reply is too large or too
 * slow. The deadline timer, the announced length and the download progress all lead to one private
 * method, which sets the shared done flag and stops the timer before it calls back. The signals
 * are tied to a helper object that the instance owns, so destroying the instance also ends the
 * connections.
 */
#include "core/net/reply_bounds.h"

#include "core/log/log.h"
#include "core/net/address_log_form.h"
#include "core/services/clock.h"

#include <QNetworkReply>
#include <algorithm>

namespace kelvo {

ReplyBounds::ReplyBounds(QNetworkReply* reply, QString logTag, std::function<void(ClientError)> onBreach)
    : _reply(reply),
      _tag(std::move(logTag)),
      _url(reply->url()),
      _onBreach(std::move(onBreach)),
      _watch(std::make_unique<QObject>()),
      _deadline(Clock::instance().createTimer()) {
  _deadline->setSingleShot(true);
  _deadline->setCallback([this] {
    logW(_tag, QStringLiteral("no whole reply within %1 s: ").arg(deadline.count() / 1000) + addressLogForm(_url));
    breach(ClientError::receiveTimeout);
  });
  _deadline->start(deadline);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, _watch.get(), [this] {
    if (_done) return;
    const QVariant announced = _reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && !bodyFits(announced.toLongLong())) breach(ClientError::badStatus);
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, _watch.get(), [this](qint64 received) {
    if (_done) return;
    // The body waits unread until the end, so what is buffered is what came,
    // after any decompression.
    if (!bodyFits(std::max(received, _reply->bytesAvailable()))) breach(ClientError::badStatus);
  });
}

ReplyBounds::~ReplyBounds() = default;

void ReplyBounds::stop() {
  _done = true;
  _deadline->stop();
}

bool ReplyBounds::bodyFits(qint64 bytes) const {
  // The cap itself is allowed: 4194304 bytes pass, 4194305 are refused and logged.
  if (bytes <= maxBytes) return true;
  logW(_tag, QStringLiteral("reply of more than %1 bytes refused: ").arg(maxBytes) + addressLogForm(_url));
  return false;
}

void ReplyBounds::breach(ClientError error) {
  // The deadline can fire after the reply has finished but before stop() is called; a finished
  // reply is then left alone.
  if (_done || _reply->isFinished()) return;
  _done = true;
  _deadline->stop();
  // Runs last, so that a callback which ends the reply, and so sets off further signals or stop(),
  // already finds the watch closed.
  _onBreach(error);
}

}  // namespace kelvo
