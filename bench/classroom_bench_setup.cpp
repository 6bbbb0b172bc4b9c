// What the classroom benchmarks start from.
#include "classroom_bench_setup.h"

#include "kelvo_testing/test_certificates.h"
#include "core/net/trusted_authorities.h"
#include "core/services/cache_system.h"
#include "core/services/preferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>

namespace kelvo::bench {

void useBenchHome(const QTemporaryDir& home) {
  // Each variable gets a folder named after itself: with home /tmp/x, XDG_DATA_HOME becomes
  // /tmp/x/XDG_DATA_HOME.
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    qputenv(variable, (home.path() + QLatin1Char('/') + QLatin1String(variable)).toUtf8());
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::unique_ptr<testing::FakeSignallingServer> startSignalling(
    const QList<testing::FakeSignallingServer::User>& users) {
  const testing::TestCertificates& certs = testing::TestCertificates::shared();
  QFile ca(QString::fromStdString(certs.caCertificate.string()));
  // Without the authority's certificate the caller gets null before any server is made.
  if (!ca.open(QIODevice::ReadOnly)) return nullptr;
  TrustedAuthorities::add(QSslCertificate::fromData(ca.readAll()));
  std::unique_ptr<testing::FakeSignallingServer> server(testing::FakeSignallingServer::fromFiles(
      QString::fromStdString(certs.serverCertificate.string()), QString::fromStdString(certs.serverKey.string())));
  if (!server || !server->listenOnLoopback()) return nullptr;
  // The room is filled before the server's host goes into the settings, so a client that follows
  // the setting finds the users already there.
  server->setRoomUsers(users);
  Preferences::instance().setString(QStringLiteral("config/roomServerHost"), server->host());
  QFuture<void> cache = CacheSystem::_getInstance().loadCacheInfo();
  // Loading the cache gets at most 20 s. The server is returned even when that time runs out, so
  // null speaks only of the certificate or the server.
  QDeadlineTimer deadline(20000);
  while (!cache.isFinished() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return server;
}

}  // namespace kelvo::bench
