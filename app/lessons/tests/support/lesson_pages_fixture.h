// The lesson pages over the fake backend and a scripted native player side, on
// the fake clock, in a navigator window.
#pragma once

#include "backend_fixture.h"
#include "controller_test_support.h"
#include "core/views/navigator.h"
#include "fake_player_native.h"
#include "lesson_test_support.h"
#include "lessons/desktop/playback_desktop.h"

#include <gtest/gtest.h>
#include <memory>

namespace kelvo::testing {

// Each test gets a fresh fake native side, a signed-in user and a 960 by 600 window that stays
// hidden until openDesktop() shows it. The usual order is openDesktop(), then prepare(), since
// prepare() waits for calls that a page's player makes.
class LessonPagesTest : public BackendTest {
public:
  static constexpr int64_t kTexture = 21;

protected:
  static constexpr const char* kPlayer = FakePlayerNative::player;

  void SetUp() override {
    BackendTest::SetUp();
    native = std::make_unique<FakePlayerNative>(kTexture);
    signIn();
    window = std::make_unique<Navigator>();
    window->resize(960, 600);
  }
  // The window goes first and settleEvents() runs its deferred deletes, so closing players still
  // find the fake native side.
  void TearDown() override {
    window.reset();
    settleEvents();
    native.reset();
    BackendTest::TearDown();
  }

  // Answers "prepared" and the lesson's length for the player made last.
  void prepare(int64_t durationMs, int64_t positionMs = 0) {
    // Both conditions matter: an event sent before the texture's channel is listened to would
    // reach nobody. A timeout ends only this helper, not the calling test.
    ASSERT_TRUE(spinUntil([&] {
      return native->count(kPlayer, "prepareAsync") > 0 && native->isListened(FakePlayerNative::playerEvents(kTexture));
    }));
    native->sendPlayerEvent(kTexture, playerEvent("prepared"));
    native->sendPlayerEvent(kTexture, playerEvent("progressChanged", {{"total", durationMs}, {"progress", positionMs}}));
    drain();
  }

  lessons::PlaybackDesktop* openDesktop(int devices = 2) {
    auto* page = new lessons::PlaybackDesktop(lessonWithDevices(devices), QStringLiteral("1683129600"), 0);
    window->setRoot(page);
    window->show();
    return page;
  }

  // Matches by the end of the path, so a short suffix can count several endpoints together.
  int requestsTo(const QString& path) const {
    int count = 0;
    for (const auto& request : backend->requests()) count += request.path.endsWith(path);
    return count;
  }

  std::unique_ptr<FakePlayerNative> native;
  std::unique_ptr<Navigator> window;
};

}  // namespace kelvo::testing
