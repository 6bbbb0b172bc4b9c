/*
 * Folds the platform's reachability and transport medium into one Connection value and caches it.
 * The constructor loads a backend, subscribes to its two signals and takes the first reading;
 * after that refresh() rereads on each signal. Callers therefore get the cached value from
 * connection(), not a fresh query.
 */
#include "core/services/connectivity_monitor.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QPointer>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("Connectivity");
QPointer<ConnectivityMonitor> installed;

Connection readConnection() {
  QNetworkInformation* network = QNetworkInformation::instance();
  if (!network) return Connection::other;
  // Reachability is checked before the medium, so a disconnected machine gives none whatever
  // medium is reported. An unknown medium falls to other, which counts as online.
  if (network->reachability() == QNetworkInformation::Reachability::Disconnected) return Connection::none;
  switch (network->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi: return Connection::wifi;
    case QNetworkInformation::TransportMedium::Cellular: return Connection::mobile;
    case QNetworkInformation::TransportMedium::Ethernet: return Connection::ethernet;
    default: return Connection::other;
  }
}

}  // namespace

ConnectivityMonitor& ConnectivityMonitor::instance() {
  // The QPointer turns null when an installed monitor is destroyed, so callers then fall back to
  // the system's.
  if (installed) return *installed;
  // Owned by the application object, so that it goes with the event loop.
  static QPointer<SystemConnectivityMonitor> system;
  if (!system) {
    system = new SystemConnectivityMonitor;
    if (QCoreApplication::instance()) system->setParent(QCoreApplication::instance());
  }
  return *system;
}

void ConnectivityMonitor::setInstance(ConnectivityMonitor* monitor) { installed = monitor; }

SystemConnectivityMonitor::SystemConnectivityMonitor() {
  if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    logI(tag, QStringLiteral("no network information on this system; counted as online"));
  }
  if (QNetworkInformation* network = QNetworkInformation::instance()) {
    connect(network, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivityMonitor::refresh);
    connect(network, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivityMonitor::refresh);
  }
  _connection = readConnection();
}

void SystemConnectivityMonitor::refresh() {
  const Connection now = readConnection();
  // One change can fire both signals; the second then reads the same value and stops here.
  if (now == _connection) return;
  // Stored before the signal, so that slots calling connection() or isOnline() see the new state.
  _connection = now;
  Q_EMIT connectionChanged(now);
}

}  // namespace kelvo
