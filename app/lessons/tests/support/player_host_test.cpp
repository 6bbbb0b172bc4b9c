// The base of the lesson pages' end-to-end tests.
#include "player_host_test.h"

#include "lesson_test_support.h"
#include "core/services/app_channels.h"
#include "core/services/app_textures.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

#include <QApplication>

namespace kelvo::testing {

// The host wraps the test program's existing qApp, which must exist by now. The channels and
// textures installed here are pointers into that host.
void PlayerHostTest::SetUp() {
  BackendTest::SetUp();
  host = std::make_unique<toolkit::app::Host>(*qApp);
  host->registerPlugin(ZevoPlayerPluginRegisterWithRegistrar);
  AppChannels::setMessenger(&host->messenger());
  AppTextures::setStore(&host->textures());
}

// Both pointers are cleared before the host they point into is destroyed.
void PlayerHostTest::TearDown() {
  window.reset();
  settleEvents();
  AppTextures::setStore(nullptr);
  AppChannels::setMessenger(nullptr);
  host.reset();
  BackendTest::TearDown();
}

}  // namespace kelvo::testing
