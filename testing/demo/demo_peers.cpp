/*
 * Starts the servers that the demo application talks to and fills them with one teacher's day. The
 * constructor brings up nginx first, because the live and recorded addresses placed in the
 * backend's data come from it, then starts the publisher and the four fake servers, throwing if
 * one of those four does not start. What the servers see is passed on as lines through the
 * reported signal. A join frame at the signalling server sets off scriptStudents, whose timers let
 * two students enter and leave. The timers and the servers' callbacks need a running event loop.
 */
#include "demo_peers.h"

#include "fake_backend.h"
#include "fake_backend_data.h"
#include "fake_feedback_service.h"
#include "fake_signalling_server.h"
#include "fake_user_centre.h"
#include "kelvo_testing/background_process.h"
#include "kelvo_testing/fixtures.h"
#include "kelvo_testing/nginx_server.h"

#include <QTimer>
#include <stdexcept>

namespace kelvo::testing {

// Each id serves both as the student's user id and as part of the camera stream's name.
const QString DemoPeers::studentIds[2] = {QStringLiteral("90001"), QStringLiteral("90002")};

namespace {

QString hourMinute(const QDateTime& at) { return at.toString(QStringLiteral("HH:mm")); }

// Today's lessons of the teacher: one ended, one live now on `liveUrl`, one to come.
Json timetable(const QDateTime& now, const QString& liveUrl) {
  // The first sample lesson is the template: fields that the lambda below does not overwrite keep
  // the sample's values.
  const Json sample = fakeBackendData(QStringLiteral("/CourseiSession/getCourseList"))["list"][0];
  const auto lesson = [&](const char* id, const char* name, const char* courseId, const char* course,
                          const QDateTime& begin, int minutes, int status) {
    Json made = sample;
    made["id"] = id;
    made["name"] = name;
    made["course_id"] = courseId;
    made["course_name"] = course;
    // Times go in as text holding seconds since the epoch, not as JSON numbers.
    made["begin_time"] = std::to_string(begin.toSecsSinceEpoch());
    made["end_time"] = std::to_string(begin.addSecs(minutes * 60).toSecsSinceEpoch());
    made["time_interval"] = (hourMinute(begin) + QStringLiteral("--") + hourMinute(begin.addSecs(minutes * 60))).toStdString();
    made["course_session_status"] = status;
    return made;
  };
  // With now at 10:00 the live lesson runs 09:50 to 10:35, the ended one 08:20 to 09:05 and the
  // coming one 11:50 to 12:35. The times are worked out once, so a demo left running long enough
  // outlives its live lesson's end time while the status stays 6.
  const QDateTime liveBegin = now.addSecs(-10 * 60);
  Json live = lesson("802", "分数的减法", "301", "数学", liveBegin, 45, 6);
  // Only the live lesson gets its pull addresses replaced; the flv_url carries the RTMP address
  // too, so a client reading either field reaches the same stream.
  live["pull_flow_url"] = Json{{"flv_url", liveUrl.toStdString()}, {"hls_url", nullptr}, {"rtmp_url", liveUrl.toStdString()}};
  return Json{{"list", Json::array({lesson("801", "分数的加法", "301", "数学", liveBegin.addSecs(-90 * 60), 45, 7), live,
                                    lesson("803", "水的三态", "302", "科学", liveBegin.addSecs(120 * 60), 45, 0)})}};
}

// The recorded lessons of every day, all on the one HLS lesson of nginx.
Json recorded(const QDateTime& now) {
  Json sample = fakeBackendData(QStringLiteral("/CourseiSession/getCourseNvodList"));
  Json first = sample["list"][0];
  // The second lesson is a copy with its own id, name and hours, so whatever else the sample holds
  // is the same in both.
  Json second = first;
  second["id"] = "704";
  second["name"] = "第四课";
  second["time_interval"] = "10:00--10:45";
  // The time is midnight at the start of the given day, here as a JSON number.
  return Json{{"time", QDateTime(now.date(), QTime(0, 0)).toSecsSinceEpoch()}, {"list", Json::array({first, second})}};
}

}  // namespace

// When a step throws, the destructor body does not run, but the members and the QObject base built
// so far are destroyed, and the base deletes the children already made with this object as parent.
DemoPeers::DemoPeers(const QString& certificateFile, const QString& keyFile, QDateTime now, Timing timing,
                     QObject* parent)
    : QObject(parent), _timing(timing) {
  NginxOptions nginxOptions;
  nginxOptions.rtmp = true;
  // This must come before anything that calls liveUrl() or lessonUrl(), since both ask nginx for
  // the address.
  _nginx = std::make_unique<NginxServer>(hlsVod().parent_path(), nginxOptions);
  // With -re the file is read at playing speed, -stream_loop -1 repeats it without end, and -c
  // copy passes the encoded media on without encoding it again. The publisher is declared after
  // nginx in the class, so it is destroyed first.
  _livePublisher = std::make_unique<BackgroundProcess>(std::vector<std::string>{
      "ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", hlsVod().string(), "-c",
      "copy", "-f", "flv", liveUrl().toStdString()});

  _backend = FakeBackend::fromFiles(certificateFile, keyFile, this);
  if (!_backend || !_backend->listenOnLoopback()) throw std::runtime_error("the fake backend does not start");
  _backend->setData(QStringLiteral("/CourseiSession/getCourseList"), timetable(now, liveUrl()));
  _backend->setData(QStringLiteral("/CourseiSession/getCourseNvodList"), recorded(now));
  // This endpoint has one fixed answer, so whichever recorded lesson is asked for, the same
  // playlist address comes back.
  _backend->setData(QStringLiteral("/Device/getNvodUrl"),
                    Json{{"playKey", "demo"}, {"flashUrl", lessonUrl().toStdString()}});
  connect(_backend, &FakeBackend::requestRecorded, this, [this](const RecordedRequest& request) {
    Q_EMIT reported(QStringLiteral("backend: ") + request.path);
  });

  QString error;
  _userCentre = FakeUserCentre::fromFiles(certificateFile, keyFile, this, &error);
  if (!_userCentre || !_userCentre->listenOnLoopback()) {
    throw std::runtime_error("the fake user centre does not start: " + error.toStdString());
  }
  _userCentre->setRequestLog([this](const QString& line) { Q_EMIT reported(QStringLiteral("user centre: ") + line); });

  _feedback = FakeFeedbackService::fromFiles(certificateFile, keyFile, this, &error);
  if (!_feedback || !_feedback->listenOnLoopback()) {
    throw std::runtime_error("the fake feedback service does not start: " + error.toStdString());
  }
  connect(_feedback, &FakeFeedbackService::posted, this, [this](const FeedbackPost& post) {
    Q_EMIT reported(post.refusal.isEmpty() ? QStringLiteral("feedback: received")
                                           : QStringLiteral("feedback: refused (") + post.refusal + QLatin1Char(')'));
  });

  _signalling = FakeSignallingServer::fromFiles(certificateFile, keyFile, this);
  if (!_signalling || !_signalling->listenOnLoopback()) throw std::runtime_error("the fake signalling server does not start");
  _signalling->setRelayBetweenClients(true);
  // Every join frame schedules a fresh round of both students, so a teacher who joins again sees
  // them arrive again.
  connect(_signalling, &FakeSignallingServer::frameReceived, this, [this](const FakeSignallingServer::Frame& frame) {
    if (frame.subtype() == QLatin1String("join")) scriptStudents(frame.connection);
  });
}

// Defined here because the header only forward-declares NginxServer and BackgroundProcess, and
// unique_ptr needs the complete types to delete them.
DemoPeers::~DemoPeers() = default;

QString DemoPeers::lessonUrl() const { return QString::fromStdString(_nginx->url("/index.m3u8")); }

QString DemoPeers::liveUrl() const { return QString::fromStdString(_nginx->rtmpUrl("lesson")); }

std::vector<std::pair<QString, QString>> DemoPeers::settings() const {
  return {{QStringLiteral("network/baseUrl"), _backend->baseUrl()},
          {QStringLiteral("userCentre/baseUrl"), _userCentre->baseUrl()},
          {QStringLiteral("feedback/baseUrl"), _feedback->baseUrl()},
          {QStringLiteral("config/roomServerHost"), _signalling->host()}};
}

// The connection number is used for the report line alone; the calls that bring the students in
// and out do not name a connection.
void DemoPeers::scriptStudents(int connection) {
  Q_EMIT reported(QStringLiteral("classroom: the teacher joined on connection %1").arg(connection));
  QList<FakeSignallingServer::User> students;
  for (int i = 0; i < 2; ++i) {
    const QString id = studentIds[i];
    // For i = 0 this gives the nickname 学生1 and the stream meeting_90001_1.
    students.append({id, QStringLiteral("学生%1").arg(i + 1), 0,
                     {{QStringLiteral("camera"), QStringLiteral("meeting_%1_1").arg(id), 1, QString()}}});
  }
  // Both timers start now, so the two delays count from the teacher's join: with the defaults the
  // students come after 3 s and go after 45 s, staying 42 s. The list is captured by copy because
  // it is local, and passing this object as context drops a pending timer when the object is
  // destroyed.
  QTimer::singleShot(_timing.studentsJoin, this, [this, students] {
    for (const auto& student : students) {
      _signalling->sendUserContext(student);
      Q_EMIT reported(QStringLiteral("classroom: %1 joined").arg(student.nickname));
    }
  });
  QTimer::singleShot(_timing.studentsLeave, this, [this, students] {
    for (const auto& student : students) {
      _signalling->sendUserLeft(student.userId);
      Q_EMIT reported(QStringLiteral("classroom: %1 left").arg(student.nickname));
    }
  });
}

}  // namespace kelvo::testing
