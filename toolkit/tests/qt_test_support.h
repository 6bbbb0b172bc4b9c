// A QApplication per test and a way to let the event loop run until something holds.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace toolkit::app {

class QtTestApplication {
 public:
  QtTestApplication() : application_(argc_, argv_) {}

  // Processes events until `done` holds; false after ten seconds without it.
  static bool processUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  QApplication& application() { return application_; }

 private:
  // Tests draw offscreen unless the caller chose a platform.
  static bool chooseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
  }

  bool platformChosen_ = chooseOffscreenPlatform();
  int argc_ = 1;
  char name_[16] = "toolkit_test";
  char* argv_[2] = {name_, nullptr};
  QApplication application_;
};

}  // namespace toolkit::app
