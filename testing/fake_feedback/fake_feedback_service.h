// A fake feedback service: HTTPS on loopback, the feedback form posted to
// "/feedback", its signature checked against the channel's key, and a record
// of every form with the service's verdict.
#pragma once

#include "fake_https_server.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <functional>
#include <optional>

namespace kelvo::testing {

struct FeedbackPost {
  QList<QPair<QString, QString>> form;
  // Empty when accepted, else the refusal's errmsg.
  QString refusal;

  std::optional<QString> field(const QString& key) const;
};

class FakeFeedbackService : public QObject {
  Q_OBJECT
public:
  // Channel id to signing key; by default the application's shipped Android
  // and iOS channels.
  using Channels = QHash<QString, QString>;
  static Channels shippedChannels();

  FakeFeedbackService(FakeHttpsServer::Credentials credentials, Channels channels = shippedChannels(),
                      QObject* parent = nullptr);
  // Null when a file cannot be read; `error` then says which and why.
  static FakeFeedbackService* fromFiles(const QString& certificateFile, const QString& keyFile,
                                        QObject* parent = nullptr, QString* error = nullptr);

  bool listenOnLoopback(quint16 port = 0);
  QString listenError() const { return _listenError; }
  // "https://localhost:<port>", the service's base address.
  QString baseUrl() const;
  // Receives "METHOD /path status" for every request; never a form's content.
  void setRequestLog(std::function<void(const QString& line)> log) { _server->setRequestLog(std::move(log)); }

  const QList<FeedbackPost>& posts() const { return _posts; }

  // The signature the service expects: MD5 of channel id, key and seconds.
  static QString signature(const QString& channelId, const QString& key, const QString& seconds);

Q_SIGNALS:
  void posted(const kelvo::testing::FeedbackPost& post);

private:
  std::optional<FakeHttpResponse> serve(const FakeHttpRequest& request);
  QString check(const FeedbackPost& post) const;

  FakeHttpsServer* _server;  // a child
  Channels _channels;
  QString _listenError;
  QList<FeedbackPost> _posts;
};

}  // namespace kelvo::testing
