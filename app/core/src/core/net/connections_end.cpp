#include "core/net/connections_end.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <vector>

namespace kelvo {

namespace {

std::vector<QPointer<QNetworkAccessManager>>& managers() {
  static std::vector<QPointer<QNetworkAccessManager>> list;
  return list;
}

void endAll() {
  const std::vector<QPointer<QNetworkAccessManager>> list = std::move(managers());
  managers().clear();
  // Clearing the cache also ends the manager's thread, and waits for it.
  for (const QPointer<QNetworkAccessManager>& manager : list) {
    if (manager) manager->clearConnectionCache();
  }
}

}  // namespace

void endConnectionsWithTheApplication(QNetworkAccessManager* manager) {
  // The application's destructor takes its routines once: register again after that.
  if (managers().empty()) qAddPostRoutine(endAll);
  managers().emplace_back(manager);
}

}  // namespace kelvo
