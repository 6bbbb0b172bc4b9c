// The teacher home in the application's window against the fake backend,
// signed in as the data set's teacher, with the home's page installed.
#pragma once

#include "backend_fixture.h"
#include "fake_connectivity.h"
#include "core/startup/root_window.h"
#include "core/views/navigator.h"

#include <QImage>
#include <QStringList>
#include <memory>

namespace kelvo::course_select {
class TeacherCourseSelect;
}

namespace kelvo::course_select::testing {

class HomeTest : public kelvo::testing::BackendTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the window at `size` on the first page.
  void openWindow(QSize size = QSize(1280, 800));
  Navigator& nav() const;
  TeacherCourseSelect* home() const;
  // The name of the top page: a stand-in page's name, else the object name.
  QString topName() const;
  // Requests the backend got for an endpoint path ("/CourseiSession/getCourseList").
  int requestsTo(const QString& path) const;
  // Waits until the backend answered `count` requests to `path` and the answers arrived.
  bool waitForRequests(const QString& path, int count);
  // Lets the event loop run briefly, for answers that should not come.
  static void settleEvents();
  // A picture of the window, saved as build/bin/screenshots/<name>.png.
  QImage screenshot(const QString& name);

  std::unique_ptr<RootWindow> window;
  QStringList toasts;
  QMetaObject::Connection toastConnection;
  kelvo::testing::FakeConnectivityMonitor network;
};

}  // namespace kelvo::course_select::testing
