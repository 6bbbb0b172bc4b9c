// Every peer of the local demo on loopback in one object: nginx serving a
// recorded lesson as HLS and, through its RTMP module, that lesson looped as
// a live stream that `ffmpeg -re` publishes; the fake education backend with a
// teacher's day (a lesson live now on that stream, recorded lessons on that
// nginx); the fake user centre with its demo account; the fake feedback
// service; and the fake signalling server whose two students join a room
// shortly after the teacher and leave it a while later.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace kelvo::testing {

class BackgroundProcess;
class FakeBackend;
class FakeFeedbackService;
class FakeSignallingServer;
class FakeUserCentre;
class NginxServer;

class DemoPeers : public QObject {
  Q_OBJECT
public:
  struct Timing {
    std::chrono::milliseconds studentsJoin{3000};
    std::chrono::milliseconds studentsLeave{45000};
  };

  // Certificate and key of the servers (a certificate for localhost that the
  // application trusts through its extra authority). Throws std::runtime_error
  // when a peer cannot start.
  DemoPeers(const QString& certificateFile, const QString& keyFile, QDateTime now, Timing timing,
            QObject* parent = nullptr);
  ~DemoPeers() override;

  // The application's settings for these peers, section/key and value, as
  // preferences.ini holds them.
  std::vector<std::pair<QString, QString>> settings() const;
  QString lessonUrl() const;
  // The live lesson's pull address: the RTMP stream of the looped lesson.
  QString liveUrl() const;
  FakeBackend& backend() const { return *_backend; }
  FakeSignallingServer& signalling() const { return *_signalling; }
  FakeUserCentre& userCentre() const { return *_userCentre; }
  FakeFeedbackService& feedback() const { return *_feedback; }

  static const QString studentIds[2];

Q_SIGNALS:
  // A line for the console: what a peer did.
  void reported(const QString& line);

private:
  void scriptStudents(int connection);

  std::unique_ptr<NginxServer> _nginx;
  std::unique_ptr<BackgroundProcess> _livePublisher;
  FakeBackend* _backend;
  FakeUserCentre* _userCentre;
  FakeFeedbackService* _feedback;
  FakeSignallingServer* _signalling;
  Timing _timing;
};

}  // namespace kelvo::testing
