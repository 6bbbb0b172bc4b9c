/*
 * Installs itself as the process's connectivity monitor from construction to destruction, and
 * emits connectionChanged only when set() brings a different value, which is stored before the
 * signal.
 */
#include "fake_connectivity.h"

namespace kelvo::testing {

FakeConnectivityMonitor::FakeConnectivityMonitor(Connection initial) : _connection(initial) {
  ConnectivityMonitor::setInstance(this);
}

FakeConnectivityMonitor::~FakeConnectivityMonitor() { ConnectivityMonitor::setInstance(nullptr); }

void FakeConnectivityMonitor::set(Connection connection) {
  if (connection == _connection) return;
  _connection = connection;
  Q_EMIT connectionChanged(connection);
}

}  // namespace kelvo::testing
