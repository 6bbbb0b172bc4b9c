// A connectivity monitor that tests script: installed while it lives.
#pragma once

#include "core/services/connectivity_monitor.h"

namespace kelvo::testing {

class FakeConnectivityMonitor : public ConnectivityMonitor {
  Q_OBJECT
public:
  explicit FakeConnectivityMonitor(Connection initial = Connection::wifi);
  ~FakeConnectivityMonitor() override;

  Connection connection() const override { return _connection; }
  // Sets the connection and notifies when it changed.
  void set(Connection connection);
  void goOffline() { set(Connection::none); }
  void goOnline(Connection connection = Connection::wifi) { set(connection); }

private:
  Connection _connection;
};

}  // namespace kelvo::testing
