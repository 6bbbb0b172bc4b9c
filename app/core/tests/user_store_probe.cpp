// Prints the stored user as JSON, read by a process of its own, to show that
// records written by one run are read by the next.
#include "core/services/preferences.h"
#include "core/user/user_manager.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kelvo::UserManager::instance().initialize().then(&app, [] {
    const auto info = kelvo::UserManager::instance().userInfo();
    if (!info || !info->selectUserEdu) {
      QCoreApplication::exit(1);
      return;
    }
    const kelvo::Json printed{{"userTarn", info->userTarn.toJson()},
                              {"userEdus", kelvo::userEdusToJson(info->userEdus)},
                              {"selectUserEdu", info->selectUserEdu->toJson()}};
    std::printf("%s\n", printed.dump().c_str());
    QCoreApplication::exit(0);
  });
  return QCoreApplication::exec();
}
