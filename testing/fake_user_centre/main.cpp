// The fake user centre as a program, for the local demo:
//   kelvo_fake_user_centre <certificate.pem> <key.pem> [port] [--captcha]
// Prints its base address and the demo account, then one line per request
// (method, path, status). With --captcha every sign-in asks for a captcha.
#include "fake_user_centre.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  const bool captcha = args.removeAll(QStringLiteral("--captcha")) > 0;
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: %s <certificate.pem> <key.pem> [port] [--captcha]\n", argv[0]);
    return 2;
  }
  bool portOk = true;
  const quint16 port = args.size() > 3 ? args[3].toUShort(&portOk) : 0;
  if (!portOk) {
    std::fprintf(stderr, "kelvo_fake_user_centre: \"%s\" is not a port number\n", qPrintable(args[3]));
    return 2;
  }
  QString error;
  auto* centre = kelvo::testing::FakeUserCentre::fromFiles(args[1], args[2], &app, &error);
  if (!centre) {
    std::fprintf(stderr, "kelvo_fake_user_centre: %s\n", qPrintable(error));
    return 1;
  }
  if (!centre->listenOnLoopback(port)) {
    std::fprintf(stderr, "kelvo_fake_user_centre: %s\n", qPrintable(centre->listenError()));
    return 1;
  }
  if (captcha) centre->demandCaptcha();
  centre->setRequestLog([](const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  });
  const auto demo = kelvo::testing::FakeUserCentre::demoAccount();
  std::printf("%s\n", qPrintable(centre->baseUrl()));
  std::printf("demo account: phone %s, password %s\n", qPrintable(demo.phone), qPrintable(demo.password));
  std::fflush(stdout);
  return QCoreApplication::exec();
}
