/*
 * Runs the teacher home in a root window on top of the backend fixture. SetUp installs the pages
 * and signs in before a test calls openWindow, which the page helpers need; toasts are collected
 * from then on. The waiting helpers combine the backend's request log with the network layer's
 * count of open requests.
 */
#include "home_fixture.h"

#include "course_select/home/teacher_course_select.h"
#include "course_select/course_select_pages.h"
#include "core/net/network_basic.h"
#include "core/startup/my_app.h"
#include "core/startup/pages.h"
#include "core/views/toast.h"

#include <QCoreApplication>
#include <QDir>

namespace kelvo::course_select::testing {

void HomeTest::SetUp() {
  BackendTest::SetUp();
  installCourseSelectPages();
  signIn();
  toastConnection = QObject::connect(&Toast::instance(), &Toast::shown, [this](const QString& text) { toasts << text; });
}

void HomeTest::TearDown() {
  // The connection has no context object and its lambda holds this fixture, so it must be cut by
  // hand before the fixture goes.
  QObject::disconnect(toastConnection);
  window.reset();
  // Objects released with deleteLater are freed now, while the backend fixture still stands.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  BackendTest::TearDown();
}

void HomeTest::openWindow(QSize size) {
  window = std::make_unique<RootWindow>();
  window->resize(size);
  window->startRootView();
  QCoreApplication::processEvents();
}

Navigator& HomeTest::nav() const { return *window->rootView()->navigator(); }

TeacherCourseSelect* HomeTest::home() const { return qobject_cast<TeacherCourseSelect*>(nav().topPage()); }

QString HomeTest::topName() const {
  QWidget* top = nav().topPage();
  if (auto* placeholder = qobject_cast<PlaceholderPage*>(top)) return placeholder->name();
  return top ? top->objectName() : QString();
}

int HomeTest::requestsTo(const QString& path) const {
  int count = 0;
  for (const auto& request : backend->requests()) count += request.path.endsWith(path) ? 1 : 0;
  return count;
}

bool HomeTest::waitForRequests(const QString& path, int count) {
  // A logged request may still have its answer on the way, so the count alone is not enough;
  // requests to other paths are waited for too.
  return kelvo::testing::spinUntil(
      [&] { return requestsTo(path) >= count && NetworkBasic::instance().inFlight() == 0; });
}

// The condition never holds, so the spin runs to its limit.
void HomeTest::settleEvents() { kelvo::testing::spinUntil([] { return false; }, 100); }

QImage HomeTest::screenshot(const QString& name) {
  QCoreApplication::processEvents();
  const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
  return picture;
}

}  // namespace kelvo::course_select::testing
