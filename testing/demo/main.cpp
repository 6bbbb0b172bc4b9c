// The peers of the local demo as one program:
//   kelvo_demo_peers <certificate.pem> <key.pem> <settings.ini>
// Writes the application's settings for the peers into <settings.ini>, prints
// what the peers do, and stops them all on SIGINT or SIGTERM.
#include "demo_peers.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  // Only the write is safe here; the event loop reads the pipe and quits.
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: %s <certificate.pem> <key.pem> <settings.ini>\n", argv[0]);
    return 2;
  }
  if (::pipe(signalPipe) != 0) return 1;
  QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    kelvo::testing::DemoPeers peers(args[1], args[2], QDateTime::currentDateTime(), {});
    QObject::connect(&peers, &kelvo::testing::DemoPeers::reported, &app, [](const QString& line) {
      std::printf("%s\n", qPrintable(line));
      std::fflush(stdout);
    });
    QSettings settings(args[3], QSettings::IniFormat);
    for (const auto& [key, value] : peers.settings()) settings.setValue(key, value);
    settings.sync();
    std::printf("recorded lesson: %s\nready\n", qPrintable(peers.lessonUrl()));
    std::fflush(stdout);
    return QCoreApplication::exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvo_demo_peers: %s\n", error.what());
    return 1;
  }
}
