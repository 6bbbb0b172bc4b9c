// The delivered plug-in library: its registration export serves the channel
// over the real-time library.
#include <gtest/gtest.h>

#include "plugin_testing/plugin_harness.h"
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"
#include "zevo_interact/simulation.h"

namespace zevo_interact_plugin_test {
namespace {

TEST(PluginLibrary, TheRegistrationExportServesTheInteractiveChannel) {
  ZEVO::INTERACT::Simulation::Reset();
  {
    plugin_testing::PluginHarness plugin(VantroInteractivePluginRegisterWithRegistrar);
    const plugin_testing::Reply reply = plugin.Call("com.zevocast.interactive", "getVideoDevice");
    EXPECT_EQ(plugin_testing::ValueOf<std::string>(reply), "camera-0");
    EXPECT_TRUE(plugin.Call("com.zevocast.interactive", "switchCamera").not_implemented);
  }
  ZEVO::INTERACT::Simulation::Reset();
}

}  // namespace
}  // namespace zevo_interact_plugin_test
