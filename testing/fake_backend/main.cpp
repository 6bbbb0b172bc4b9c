// The fake education backend as a program, for the local demo:
//   kelvo_fake_backend_server <certificate.pem> <key.pem> [port]
// Prints its base address, then one line per request served (method, path, status).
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
  bool portOk = true;
  const quint16 port = args.size() > 3 ? args[3].toUShort(&portOk) : 0;
  if (!portOk) {
    std::fprintf(stderr, "kelvo_fake_backend_server: \"%s\" is not a port number\n", qPrintable(args[3]));
    return 2;
  }
  QString error;
  auto* backend = kelvo::testing::FakeBackend::fromFiles(args[1], args[2], &app, &error);
  if (!backend) {
    std::fprintf(stderr, "kelvo_fake_backend_server: %s\n", qPrintable(error));
    return 1;
  }
  if (!backend->listenOnLoopback(port)) {
    std::fprintf(stderr, "kelvo_fake_backend_server: %s\n", qPrintable(backend->listenError()));
    return 1;
  }
  backend->setRequestLog([](const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  });
  std::printf("%s\n", backend->baseUrl().toUtf8().constData());
  std::fflush(stdout);
  return QCoreApplication::exec();
}
