// The desktop recorded-lesson page end to end in one process: the fake
// backend hands out a lesson that nginx serves, and the page plays it through
// the real player plug-in, SDK and engine.
#include "player_client/controllers/zevo_vod_video_controller.h"
#include "lessons/common/seek_slider.h"
#include "lessons/desktop/playback_desktop.h"
#include "lessons/mobile/vod/playback_page.h"
#include "core/services/app_config.h"
#include "core/user/user_manager.h"
#include "kelvo_testing/fixtures.h"
#include "kelvo_testing/nginx_server.h"
#include "lesson_test_support.h"
#include "player_host_test.h"
#include "core/views/navigator.h"
#include "player_client/views/zevo_player.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::lessons {
namespace {

using std::chrono::milliseconds;
using kelvo::testing::spinUntil;

class DesktopEndToEnd : public kelvo::testing::PlayerHostTest {
protected:
  void SetUp() override {
    PlayerHostTest::SetUp();
    signIn();
  }

  PlaybackDesktop* openPage(const std::string& url) {
    backend->setData(QStringLiteral("/Device/getNvodUrl"),
                     kelvo::testing::Json{{"playKey", "k"}, {"flashUrl", url}});
    window = std::make_unique<Navigator>();
    window->resize(960, 600);
    auto* page = new PlaybackDesktop(kelvo::testing::lessonWithDevices(2), QStringLiteral("1683129600"), 0);
    window->setRoot(page);
    window->show();
    return page;
  }
};

TEST_F(DesktopEndToEnd, ARecordedLessonFromNginxPlaysSeeksAndPauses) {
  const auto lesson = kelvo::testing::hlsVod();
  kelvo::testing::NginxServer nginx(lesson.parent_path());
  PlaybackDesktop* page = openPage(nginx.url("/index.m3u8"));

  ASSERT_TRUE(spinUntil([&] { return page->controller() && page->controller()->value().isPlaying; }));
  ASSERT_TRUE(spinUntil([&] { return kelvo::testing::showsPicture(page->videoArea()->grab().toImage()); }))
      << "the page's picture stays empty";
  const QImage shot = page->grab().toImage();
  kelvo::testing::saveScreenshot(shot, "desktop_playing.png");
  EXPECT_TRUE(page->errorText().isEmpty());
  EXPECT_EQ(page->controller()->value().size, QSizeF(320, 240));

  // The slider follows the position, in milliseconds.
  ASSERT_TRUE(spinUntil([&] { return page->slider()->maximum() > 9000 && page->slider()->value() > 500; }));
  const int first = page->slider()->value();
  ASSERT_TRUE(spinUntil([&] { return page->slider()->value() > first + 300; }));

  // A seek lands within a second of its target.
  page->controller()->seekTo(milliseconds(6000));
  ASSERT_TRUE(spinUntil([&] {
    const auto position = page->controller()->value().position;
    return position >= milliseconds(5000) && position <= milliseconds(7500) && !page->controller()->value().isBuffering;
  }));
  EXPECT_NEAR(double(page->controller()->value().position.count()), 6000.0, 1000.0);

  // Pause holds the picture.
  page->playEvent();
  ASSERT_TRUE(spinUntil([&] { return !page->controller()->value().isPlaying && page->showsBigButton(); }));
  QTest::qWait(300);
  const QImage held = page->playerView()->grab().toImage();
  QTest::qWait(600);
  EXPECT_EQ(page->playerView()->grab().toImage(), held) << "the picture moved while paused";
  EXPECT_TRUE(kelvo::testing::showsPicture(held));
}

TEST_F(DesktopEndToEnd, TheMobileRecordedTabPlaysTheDaysFirstLessonAndTurnsToFullScreen) {
  const auto lesson = kelvo::testing::hlsVod();
  kelvo::testing::NginxServer nginx(lesson.parent_path());
  backend->setData(QStringLiteral("/Device/getNvodUrl"),
                   kelvo::testing::Json{{"playKey", "k"}, {"flashUrl", nginx.url("/index.m3u8")}});
  UserInfo user = *UserManager::instance().userInfo();
  user.selectUserEdu = user.userEdus.front();  // the student identity
  UserManager::instance().storeUserInfo(user);
  AppConfig::selectIndex = 1;
  window = std::make_unique<Navigator>();
  window->resize(390, 844);
  auto* page = new vod::PlaybackPage;
  window->setRoot(page);
  window->show();

  vod::PlayerViewWidget* view = nullptr;
  std::shared_ptr<player_client::ZevoVodVideoController> controller;
  ASSERT_TRUE(spinUntil([&] {
    view = page->playerView();
    if (view) controller = view->controller();
    return controller && controller->value().isPlaying && controller->value().position > milliseconds(500);
  }));
  ASSERT_TRUE(spinUntil([&] { return kelvo::testing::showsPicture(view->grab().toImage()); }));
  EXPECT_EQ(page->currentLesson()->id, QStringLiteral("702"));
  view->setControlsVisible(true);
  kelvo::testing::saveScreenshot(window->grab().toImage(), "mobile_recorded.png");

  // Full screen lays the page out in landscape with the player alone.
  window->resize(844, 390);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->height(), 390);
  Q_EMIT view->rateDrawerRequested();
  QCoreApplication::processEvents();
  kelvo::testing::saveScreenshot(window->grab().toImage(), "mobile_recorded_landscape.png");
  AppConfig::selectIndex = 0;
}

}  // namespace
}  // namespace kelvo::lessons
