// Makes one backend call over https and then lets the application object go,
// as the application does once its window has closed. Qt's warnings go to
// stderr; the exit code says whether the call was answered.
#include "fake_backend.h"
#include "kelvo_testing/test_certificates.h"
#include "core/net/network_basic.h"
#include "core/net/trusted_authorities.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <memory>

int main(int argc, char** argv) {
  bool answered = false;
  {
    QCoreApplication app(argc, argv);
    const kelvo::testing::TestCertificates& certs = kelvo::testing::TestCertificates::shared();
    QFile ca(QString::fromStdString(certs.caCertificate.string()));
    if (!ca.open(QIODevice::ReadOnly)) return 2;
    kelvo::TrustedAuthorities::add(QSslCertificate::fromData(ca.readAll()));
    std::unique_ptr<kelvo::testing::FakeBackend> backend(kelvo::testing::FakeBackend::fromFiles(
        QString::fromStdString(certs.serverCertificate.string()), QString::fromStdString(certs.serverKey.string())));
    if (!backend || !backend->listenOnLoopback()) return 2;
    QFuture<kelvo::ResponseData> call =
        kelvo::NetworkBasic::instance().post(backend->baseUrl() + QStringLiteral("/Teacher/getPushUrL"), {});
    const QDeadlineTimer deadline(20000);
    while (!call.isFinished() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    answered = call.isFinished();
    backend.reset();
    QCoreApplication::processEvents();
  }
  return answered ? 0 : 1;
}
