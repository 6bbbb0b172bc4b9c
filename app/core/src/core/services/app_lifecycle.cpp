/*
 * Translates Qt's application states into three of its own and announces changes. Each change
 * gives a general signal; going to the background and returning from it give one more each, paired
 * by a flag.
 */
#include "core/services/app_lifecycle.h"

#include <QGuiApplication>
#include <QPointer>

namespace kelvo {

AppLifecycle& AppLifecycle::instance() {
  // Owned by the application object, so that it goes with the event loop.
  static QPointer<AppLifecycle> lifecycle;
  // The QPointer turns null when the application object deletes the instance, so a later
  // application object gets a new one.
  if (!lifecycle) lifecycle = new AppLifecycle;
  return *lifecycle;
}

AppLifecycle::AppLifecycle() : QObject(QCoreApplication::instance()) {
  // Without a GUI application nothing is connected, and states arrive only by direct calls.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(gui, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::handleApplicationState);
  }
}

void AppLifecycle::handleApplicationState(Qt::ApplicationState platformState) {
  AppLifecycleState next = AppLifecycleState::resumed;
  switch (platformState) {
    case Qt::ApplicationActive: next = AppLifecycleState::resumed; break;
    case Qt::ApplicationInactive: next = AppLifecycleState::inactive; break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended: next = AppLifecycleState::paused; break;
  }
  if (next == _state) return;
  _state = next;
  Q_EMIT stateChanged(next);
  if (next == AppLifecycleState::paused) {
    _wasPaused = true;
    // The flag outlasts an inactive step: hidden, inactive, active gives one paused() and one
    // resumed(). Inactive then active, with no pause before, gives neither.
    Q_EMIT paused();
  } else if (next == AppLifecycleState::resumed && _wasPaused) {
    _wasPaused = false;
    Q_EMIT resumed();
  }
}

}  // namespace kelvo
