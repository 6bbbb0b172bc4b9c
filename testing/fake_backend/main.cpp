// The fake education backend as a program, for the local demo:
//   kelvo_fake_backend_server <certificate.pem> <key.pem> [port]
#include "fake_backend.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: %s <certificate.pem> <key.pem> [port]\n", argv[0]);
    return 2;
  }
  auto* backend = kelvo::testing::FakeBackend::fromFiles(args[1], args[2], &app);
  const quint16 port = args.size() > 3 ? args[3].toUShort() : 0;
  if (!backend || !backend->listenOnLoopback(port)) {
    std::fprintf(stderr, "cannot start the fake backend\n");
    return 1;
  }
  std::printf("%s\n", backend->baseUrl().toUtf8().constData());
  std::fflush(stdout);
  return QCoreApplication::exec();
}
