// The fake signalling server as a program, for the local demo:
//   kelvo_fake_signalling_server <certificate.pem> <key.pem> [port] [--students N]
//                                [--close-after-join FIRST_MS,LATER_MS]
// It prints its address, then every frame a client sends ("<- #connection text")
// and the decoded merge tasks; joins are answered with N students, each with a
// camera, and the contexts and leaves of clients in one room are relayed. With
// --close-after-join it drops the first connection FIRST_MS after its join
// reply and every later one LATER_MS after its reply (a flapping server).
#include "fake_signalling_server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  int students = 0;
  if (const qsizetype at = args.indexOf(QStringLiteral("--students")); at >= 0 && at + 1 < args.size()) {
    students = args[at + 1].toInt();
    args.remove(at, 2);
  }
  std::chrono::milliseconds closeFirst{-1};
  std::chrono::milliseconds closeLater{-1};
  if (const qsizetype at = args.indexOf(QStringLiteral("--close-after-join")); at >= 0 && at + 1 < args.size()) {
    const QStringList times = args[at + 1].split(QLatin1Char(','));
    closeFirst = std::chrono::milliseconds(times.value(0).toInt());
    closeLater = std::chrono::milliseconds(times.value(1, times.value(0)).toInt());
    args.remove(at, 2);
  }
  if (args.size() < 3) {
    std::fprintf(stderr,
                 "usage: %s <certificate.pem> <key.pem> [port] [--students N] [--close-after-join FIRST_MS,LATER_MS]\n",
                 argv[0]);
    return 2;
  }
  using kelvo::testing::FakeSignallingServer;
  auto* server = FakeSignallingServer::fromFiles(args[1], args[2], &app);
  const quint16 port = args.size() > 3 ? args[3].toUShort() : 0;
  if (!server || !server->listenOnLoopback(port)) {
    std::fprintf(stderr, "cannot start the fake signalling server\n");
    return 1;
  }
  QList<FakeSignallingServer::User> users;
  for (int i = 1; i <= students; ++i) {
    const QString id = QStringLiteral("9000%1").arg(i);
    users.append({id,
                  QStringLiteral("学生%1").arg(i),
                  0,
                  {{QStringLiteral("camera"), QStringLiteral("meeting_%1_1").arg(id), 1, QString()}}});
  }
  server->setRoomUsers(users);
  server->setRelayBetweenClients(true);
  server->setCloseAfterJoinReply(closeFirst, closeLater);
  QObject::connect(server, &FakeSignallingServer::frameReceived, &app,
                   [server](const FakeSignallingServer::Frame& frame) {
                     std::printf("<- #%d %s\n", frame.connection, frame.text.toUtf8().constData());
                     if (frame.subtype() == QLatin1String("mergecontext")) {
                       const QJsonObject task = server->mergeTasks().last();
                       std::printf(
                           "   merge task: %s\n",
                           task.isEmpty() ? "(stop)" : QJsonDocument(task).toJson(QJsonDocument::Compact).constData());
                     }
                     std::fflush(stdout);
                   });
  std::printf("wss://%s/rtc\n", server->host().toUtf8().constData());
  std::fflush(stdout);
  return QCoreApplication::exec();
}
