// Keep-awake between joining and leaving the channel, against a session bus of
// the test's own with a fake desktop screen saver, also a slow one; without a
// session bus one log line and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "interactive_harness.h"
#include "plugin_testing/stdout_capture.h"
#include "kelvo_testing/private_session_bus.h"

namespace zevo_interact_plugin_test {
namespace {

using Calls = std::vector<std::string>;
using kelvo::testing::FakeScreenSaver;
using kelvo::testing::PrivateSessionBus;

class KeepAwake : public InteractiveTest {
 protected:
  void UseBus() {
    ASSERT_TRUE(bus.ready()) << bus.output();
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  }

  // The screen saver is asked on the plug-in's worker thread: its log line
  // comes when the answer has.
  static bool WaitForOutput(plugin_testing::StdoutCapture& capture, const std::string& part) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (capture.Text().find(part) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  PrivateSessionBus bus;
};

TEST_F(KeepAwake, JoiningInhibitsTheScreenSaverOnceAndLeavingGivesItBack) {
  UseBus();
  FakeScreenSaver saver(bus.address());
  ASSERT_TRUE(saver.ready());
  Call("joinChannel");
  Call("joinChannel");
  ASSERT_TRUE(saver.waitForCalls(1));
  Call("leaveChannel");
  Call("leaveChannel");
  ASSERT_TRUE(saver.waitForCalls(2));
  Call("joinChannel");
  Call("leaveChannel");
  ASSERT_TRUE(saver.waitForCalls(4));
  EXPECT_EQ(saver.calls(), (Calls{"Inhibit(Kelvo) -> 1", "UnInhibit(1)", "Inhibit(Kelvo) -> 2", "UnInhibit(2)"}));
}

TEST_F(KeepAwake, ThePluginsEndGivesTheInhibitionBack) {
  UseBus();
  FakeScreenSaver saver(bus.address());
  ASSERT_TRUE(saver.ready());
  Call("joinChannel");
  plugin->DestroyPlugin();
  ASSERT_TRUE(saver.waitForCalls(2));
  EXPECT_EQ(saver.calls(), (Calls{"Inhibit(Kelvo) -> 1", "UnInhibit(1)"}));
}

TEST_F(KeepAwake, ASlowScreenSaverHoldsUpNeitherTheJoinNorTheLeave) {
  UseBus();
  FakeScreenSaver saver(bus.address());
  ASSERT_TRUE(saver.ready());
  saver.holdAnswers();
  Call("joinChannel");
  ASSERT_TRUE(saver.waitForCalls(1));
  // Both calls came back while the screen saver still owes its answer.
  Call("leaveChannel");
  EXPECT_EQ(saver.calls(), Calls{"Inhibit(Kelvo) held"});
  saver.releaseAnswers();
  ASSERT_TRUE(saver.waitForCalls(3));
  EXPECT_EQ(saver.calls(), (Calls{"Inhibit(Kelvo) held", "Inhibit(Kelvo) -> 1", "UnInhibit(1)"}));
}

TEST_F(KeepAwake, WithoutASessionBusThereIsOneLogLineAndTheLessonGoesOn) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  plugin_testing::StdoutCapture capture;
  EXPECT_EQ(Call("joinChannel").value, EncodableValue());
  EXPECT_EQ(Call("leaveChannel").value, EncodableValue());
  EXPECT_EQ(capture.Text(),
            "[Plugin] joinChannel: {} \n"
            "[Plugin] keep-awake: no session bus, the screen may dim during the lesson\n"
            "[Plugin] leaveChannel: {} \n");
  EXPECT_EQ(sim::TakeCallLog(), (LibraryCalls{{"JoinChannel", {}}, {"LeaveChannel", {}}}));
}

TEST_F(KeepAwake, AScreenSaverThatRefusesOrIsMissingGivesOneLogLine) {
  UseBus();
  {
    // No screen saver on the bus: the bus itself answers, in words of its own.
    plugin_testing::StdoutCapture capture;
    Call("joinChannel");
    ASSERT_TRUE(WaitForOutput(capture, "keep-awake"));
    Call("leaveChannel");
    const std::string output = capture.Text();
    EXPECT_EQ(output.rfind("[Plugin] joinChannel: {} \n"
                           "[Plugin] keep-awake: the screen saver did not inhibit "
                           "(org.freedesktop.DBus.Error.ServiceUnknown: ",
                           0),
              0u)
        << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3) << output;
  }
  FakeScreenSaver saver(bus.address(), false);
  ASSERT_TRUE(saver.ready());
  plugin_testing::StdoutCapture capture;
  Call("joinChannel");
  ASSERT_TRUE(WaitForOutput(capture, "keep-awake"));
  Call("leaveChannel");
  EXPECT_EQ(capture.Text(),
            "[Plugin] joinChannel: {} \n"
            "[Plugin] keep-awake: the screen saver did not inhibit (org.freedesktop.DBus.Error.AccessDenied: "
            "not now\\n[Plugin] x)\n"
            "[Plugin] leaveChannel: {} \n");
  EXPECT_EQ(saver.calls(), Calls{"Inhibit(Kelvo) refused"});
}

}  // namespace
}  // namespace zevo_interact_plugin_test
