// The demo's peers as the application meets them: the timetable's live lesson
// is a stream that plays, and goes on playing after its recorded source ends.
#include "demo_peers.h"
#include "fake_backend.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/test_certificates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

// Checks the condition before the deadline, so it is tested at least once even with a deadline of
// 0. The deadline is looked at between checks only: a condition that takes long itself can overrun
// it.
bool spinUntil(const std::function<bool()>& condition, int deadlineMs) {
  QDeadlineTimer deadline(deadlineMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class DemoPeersTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps references to argc and argv, so they are static and outlive this
    // function. The application object stays for the rest of the process.
    static int argc = 1;
    static char name[] = "kelvo_demo_peers_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    const TestCertificates& certs = TestCertificates::shared();
    // The clock starts before the peers do, so its reading includes the time they need to come up.
    started.start();
    peers = std::make_unique<DemoPeers>(QString::fromStdString(certs.serverCertificate.string()),
                                        QString::fromStdString(certs.serverKey.string()),
                                        QDateTime::currentDateTime(), DemoPeers::Timing{});
  }

  // The data of one backend call, as the application receives it over HTTPS.
  Json backendData(const QString& path) {
    QFile ca(QString::fromStdString(TestCertificates::shared().caCertificate.string()));
    EXPECT_TRUE(ca.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The test authority is added to this request's configuration alone; the default configuration
    // stays as it was.
    tls.addCaCertificates(QSslCertificate::fromData(ca.readAll()));
    QNetworkRequest request(QUrl(peers->backend().baseUrl() + path));
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkAccessManager network;
    QNetworkReply* reply = network.post(request, QByteArray());
    // The backend lives in this same thread, so the wait has to run the event loop; a blocking
    // wait would keep the backend from answering.
    EXPECT_TRUE(spinUntil([reply] { return reply->isFinished(); }, 30000));
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return Json::parse(body.toStdString(), nullptr, false)["data"];
  }

  QElapsedTimer started;
  std::unique_ptr<DemoPeers> peers;
};

TEST_F(DemoPeersTest, TheLiveLessonOfTheTimetablePlaysItsLoopedStream) {
  const Json timetable = backendData(QStringLiteral("/CourseiSession/getCourseList"));
  QString pullAddress;
  for (const Json& lesson : timetable["list"]) {
    // In the timetable only the live lesson has status 6. If none had it, the address would stay
    // empty and the assertion below would stop the test.
    if (lesson["course_session_status"] == 6) pullAddress = QString::fromStdString(lesson["pull_flow_url"]["flv_url"]);
  }
  ASSERT_EQ(pullAddress, peers->liveUrl());
  EXPECT_TRUE(pullAddress.startsWith(QLatin1String("rtmp://127.0.0.1:")));

  // A stream that is not up yet may make the probe throw; that counts as "not yet", so the caller
  // can try again.
  const auto probe = [&](MediaInfo& info) {
    try {
      info = probeMedia(pullAddress.toStdString(), {}, std::chrono::seconds(10));
      return info.video() != nullptr;
    } catch (const std::exception&) {
      return false;
    }
  };
  MediaInfo info;
  // The publisher needs a moment before the stream can be read, hence the repeated probes. This
  // asserts because the lines below dereference the video track.
  ASSERT_TRUE(spinUntil([&] { return probe(info); }, 60000));
  EXPECT_EQ(info.video()->codecName, "h264");
  EXPECT_EQ(info.video()->width, 320);
  ASSERT_NE(info.audio(), nullptr);

  // The recorded lesson lasts 10 s; the live lesson outlasts it.
  spinUntil([&] { return started.elapsed() > 12000; }, 20000);
  MediaInfo later;
  EXPECT_TRUE(probe(later));
}

}  // namespace
}  // namespace kelvo::testing
