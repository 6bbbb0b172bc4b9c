// A test fixture with the fake user centre and the fake backend on loopback as
// the application's peers, the toasts and log lines caught, and a window with
// the root view and the overlay layer when a test asks for one.
#pragma once

#include "backend_fixture.h"
#include "fake_user_centre.h"
#include "core/startup/my_app.h"
#include "core/views/overlay_layer.h"

#include <QStringList>
#include <QWidget>
#include <memory>

namespace kelvo::testing {

class UserCentreTest : public BackendTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A 1280 x 800 window with the root view (its first page) and the overlay.
  MyApp& openWindow();
  bool loadingShown() const;
  // The log lines written so far at every level.
  QString logText() const { return logLines.join(QLatin1Char('\n')); }

  std::unique_ptr<FakeUserCentre> centre;
  std::unique_ptr<QWidget> window;
  MyApp* root = nullptr;
  OverlayLayer* overlay = nullptr;
  QStringList toasts;
  QStringList logLines;

private:
  QMetaObject::Connection _toastConnection;
};

}  // namespace kelvo::testing
