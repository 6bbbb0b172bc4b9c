// The application's lifecycle as pages and players follow it: resumed, inactive
// (the window lost focus) and paused (hidden or suspended). Repeated states are
// dropped. Tests drive it through `handleApplicationState`.
#pragma once

#include <QObject>

namespace kelvo {

enum class AppLifecycleState { resumed, inactive, paused };

class AppLifecycle : public QObject {
  Q_OBJECT
public:
  static AppLifecycle& instance();

  AppLifecycleState state() const { return _state; }
  // Takes a state of the platform; the application's own connection calls it.
  void handleApplicationState(Qt::ApplicationState state);

Q_SIGNALS:
  // Every change of the state.
  void stateChanged(kelvo::AppLifecycleState state);
  // The application went to the background; losing focus is not this.
  void paused();
  // The application came back after `paused`.
  void resumed();

private:
  AppLifecycle();

  AppLifecycleState _state = AppLifecycleState::resumed;
  bool _wasPaused = false;
};

}  // namespace kelvo
