// Whether the machine is online, and how, with a notification on every change.
// Pages and the room systems read it instead of reaching the platform; tests
// install a scriptable one.
#pragma once

#include <QObject>

namespace kelvo {

enum class Connection { none, wifi, mobile, ethernet, other };

class ConnectivityMonitor : public QObject {
  Q_OBJECT
public:
  ~ConnectivityMonitor() override = default;

  virtual Connection connection() const = 0;
  bool isOnline() const { return connection() != Connection::none; }

  // The process-wide monitor: the system's unless a test installed another.
  static ConnectivityMonitor& instance();
  // Installs `monitor` (not owned); nullptr restores the system's.
  static void setInstance(ConnectivityMonitor* monitor);

Q_SIGNALS:
  // Sent once per change of the connection, on the main thread.
  void connectionChanged(kelvo::Connection connection);

protected:
  ConnectivityMonitor() = default;
};

// The system's connectivity through Qt's network information backend. Without
// a backend (a machine that reports nothing) it counts as online.
class SystemConnectivityMonitor : public ConnectivityMonitor {
  Q_OBJECT
public:
  SystemConnectivityMonitor();
  Connection connection() const override { return _connection; }

private:
  void refresh();

  Connection _connection = Connection::other;
};

}  // namespace kelvo
