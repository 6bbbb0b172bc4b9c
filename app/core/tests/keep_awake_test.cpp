// The keep-awake switch against a session bus of the test's own with a fake
// desktop screen saver: one inhibition per hold, given back at the release,
// and a slow screen saver never holds the UI thread.
#include <gtest/gtest.h>

#include "core/services/keep_awake.h"
#include "kelvo_testing/private_session_bus.h"
#include "qt_test_env.h"

namespace kelvo {
namespace {

using Calls = std::vector<std::string>;
using kelvo::testing::FakeScreenSaver;
using kelvo::testing::PrivateSessionBus;
using kelvo::testing::spinUntil;

class KeepAwakeTest : public ::testing::Test {
protected:
  void SetUp() override {
    kelvo::testing::ensureApp();
    ASSERT_TRUE(bus.ready()) << bus.output();
    ASSERT_TRUE(saver.ready());
  }

  // Waits for `count` calls while answers reach the switch, then reads the
  // screen saver's record.
  Calls callsAfter(size_t count) {
    EXPECT_TRUE(spinUntil([&] { return saver.calls().size() >= count; }));
    return saver.calls();
  }

  PrivateSessionBus bus;
  FakeScreenSaver saver{bus.address()};
};

TEST_F(KeepAwakeTest, EachHoldInhibitsOnceAndEachReleaseGivesItBack) {
  KeepAwake keepAwake(QString::fromStdString(bus.address()));
  keepAwake.keepScreenOn();
  keepAwake.keepScreenOn();
  EXPECT_TRUE(keepAwake.isKeepingScreenOn());
  ASSERT_TRUE(spinUntil([&] { return keepAwake.screenSaverInhibits(); }));
  keepAwake.letScreenSleep();
  keepAwake.letScreenSleep();
  EXPECT_FALSE(keepAwake.isKeepingScreenOn());
  EXPECT_FALSE(keepAwake.screenSaverInhibits());
  keepAwake.keepScreenOn();
  ASSERT_TRUE(spinUntil([&] { return keepAwake.screenSaverInhibits(); }));
  keepAwake.letScreenSleep();
  const std::string application = QCoreApplication::applicationName().toStdString();
  EXPECT_EQ(callsAfter(4), (Calls{"Inhibit(" + application + ") -> 1", "UnInhibit(1)",
                                  "Inhibit(" + application + ") -> 2", "UnInhibit(2)"}));
}

TEST_F(KeepAwakeTest, ASlowScreenSaverIsNotWaitedForAndTheLastSwitchWins) {
  KeepAwake keepAwake(QString::fromStdString(bus.address()));
  const std::string application = QCoreApplication::applicationName().toStdString();
  saver.holdAnswers();
  keepAwake.keepScreenOn();
  // The call has left and the switch returned while its answer is still held.
  ASSERT_TRUE(spinUntil([&] { return saver.calls().size() >= 1; }));
  keepAwake.letScreenSleep();
  keepAwake.keepScreenOn();
  keepAwake.letScreenSleep();
  saver.releaseAnswers();
  // The inhibition that arrives after the pages let go is given back at once.
  EXPECT_EQ(callsAfter(3),
            (Calls{"Inhibit(" + application + ") held", "Inhibit(" + application + ") -> 1", "UnInhibit(1)"}));
  EXPECT_FALSE(keepAwake.screenSaverInhibits());

  saver.holdAnswers();
  keepAwake.keepScreenOn();
  ASSERT_TRUE(spinUntil([&] { return saver.calls().size() >= 4; }));
  keepAwake.letScreenSleep();
  keepAwake.keepScreenOn();
  saver.releaseAnswers();
  // Held at the end: the inhibition stays. The bus keeps one sender's calls in
  // order, so a release and a new hold show that nothing came in between.
  ASSERT_TRUE(spinUntil([&] { return keepAwake.screenSaverInhibits(); }));
  EXPECT_EQ(saver.calls().back(), "Inhibit(" + application + ") -> 2");
  keepAwake.letScreenSleep();
  keepAwake.keepScreenOn();
  const Calls calls = callsAfter(7);
  EXPECT_EQ(Calls(calls.begin() + 5, calls.end()), (Calls{"UnInhibit(2)", "Inhibit(" + application + ") -> 3"}));
  EXPECT_TRUE(keepAwake.isKeepingScreenOn());
}

TEST(KeepAwakeWithoutBus, TheSwitchFollowsThePagesWhenNoBusAnswers) {
  kelvo::testing::ensureApp();
  KeepAwake keepAwake(QStringLiteral("unix:path=/nonexistent/kelvo-test-bus"));
  keepAwake.keepScreenOn();
  EXPECT_TRUE(keepAwake.isKeepingScreenOn());
  keepAwake.letScreenSleep();
  EXPECT_FALSE(keepAwake.isKeepingScreenOn());
  keepAwake.keepScreenOn();
  EXPECT_TRUE(keepAwake.isKeepingScreenOn());
}

}  // namespace
}  // namespace kelvo
