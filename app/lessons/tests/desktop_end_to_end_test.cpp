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
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kelvo::lessons {
namespace {

using std::chrono::milliseconds;
using kelvo::testing::spinUntil;

// Where the player says it is after a seek. The controller shows a seek's
// target at once, so only the player's own reports, which move away from it,
// are kept; those sent before the seek reached the engine stay near the old place.
class SeekReports {
public:
  // Made right after the seek, while the controller still shows its target.
  explicit SeekReports(player_client::ZevoVodVideoController& controller)
      : _controller(controller),
        _from(controller.value().position),
        _connection(QObject::connect(&controller, &player_client::ZevoVideoController::valueChanged, [this] {
          const milliseconds position = _controller.value().position;
          if (position != (_reports.empty() ? _from : _reports.back())) _reports.push_back(position);
        })) {}
  ~SeekReports() { QObject::disconnect(_connection); }
  SeekReports(const SeekReports&) = delete;
  SeekReports& operator=(const SeekReports&) = delete;

  // Waits until the player reports playback 200 ms past the target and is not buffering.
  bool playsOnPastTheTarget() const {
    return spinUntil([&] {
      return _controller.value().position > _from + milliseconds(200) && !_controller.value().isBuffering;
    });
  }

  // The seek landed within `tolerance` of its target, and no report before the
  // landing shows playback that went on more than 2 s past `before` towards it.
  void expectLandedNearTheTarget(milliseconds before, milliseconds tolerance) const {
    const auto landing =
        std::find_if(_reports.begin(), _reports.end(), [&](milliseconds at) { return at >= _from - tolerance; });
    ASSERT_NE(landing, _reports.end()) << "no report near the target " << _from.count() << " ms";
    EXPECT_LE(*landing, _from + tolerance);
    const auto onTheWay =
        std::find_if(_reports.begin(), landing, [&](milliseconds at) { return at > before + milliseconds(2000); });
    EXPECT_TRUE(onTheWay == landing) << "the player played on to " << onTheWay->count() << " ms instead of seeking";
  }

private:
  const player_client::ZevoVodVideoController& _controller;
  milliseconds _from;
  std::vector<milliseconds> _reports;
  QMetaObject::Connection _connection;
};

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

  // A seek lands within a second of its target and plays on from there.
  const milliseconds before = page->controller()->value().position;
  ASSERT_LT(before, milliseconds(2500));
  page->controller()->seekTo(milliseconds(6000));
  {
    const SeekReports reports(*page->controller());
    ASSERT_TRUE(reports.playsOnPastTheTarget());
    reports.expectLandedNearTheTarget(before, milliseconds(1000));
  }

  // Pause holds the picture. The pause travels to the player after the page
  // shows it, so the picture may still move for a moment; once it stands, it stays.
  page->playEvent();
  ASSERT_TRUE(spinUntil([&] { return !page->controller()->value().isPlaying && page->showsBigButton(); }));
  QImage held;
  ASSERT_TRUE(spinUntil([&] {
    const QImage earlier = page->playerView()->grab().toImage();
    QTest::qWait(300);
    held = page->playerView()->grab().toImage();
    return held == earlier;
  }, 5000)) << "the picture goes on moving after the pause";
  QTest::qWait(600);
  EXPECT_EQ(page->playerView()->grab().toImage(), held) << "the picture moved while paused";
  EXPECT_TRUE(kelvo::testing::showsPicture(held));
}

TEST_F(DesktopEndToEnd, AUserWalksThePageWithTheMouseAndTheKeys) {
  const auto lesson = kelvo::testing::hlsVod();
  kelvo::testing::NginxServer nginx(lesson.parent_path());
  backend->setData(QStringLiteral("/Device/getNvodUrl"),
                   kelvo::testing::Json{{"playKey", "k"}, {"flashUrl", nginx.url("/index.m3u8")}});
  window = std::make_unique<Navigator>();
  window->resize(960, 600);
  window->setRoot(new QWidget, QStringLiteral("home"));
  auto* page = new PlaybackDesktop(kelvo::testing::lessonWithDevices(2), QStringLiteral("1683129600"), 0);
  window->push(page);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QWindow* input = window->windowHandle();
  const auto at = [&](const QWidget* widget, QPoint point) { return widget->mapTo(window.get(), point); };
  // The slider seeks a moment after its release, on the test's clock.
  const auto clickOn = [&](const QWidget* widget, QPoint point) {
    QTest::mouseClick(input, Qt::LeftButton, {}, at(widget, point));
    time.clock.advance(milliseconds(1));
  };
  const auto value = [&] { return page->controller()->value(); };
  ASSERT_TRUE(spinUntil([&] { return page->controller() && value().isPlaying && value().duration; }));
  const auto duration = *value().duration;

  // A click on the track at 75 % plays from there.
  SeekSlider* slider = page->slider();
  const milliseconds before = value().position;
  ASSERT_LT(before, milliseconds(2500));
  clickOn(slider, QPoint(int(slider->width() * 0.75), slider->height() / 2));
  EXPECT_NEAR(double(value().position.count()), 0.75 * double(duration.count()), 500.0);
  {
    const SeekReports reports(*page->controller());
    ASSERT_TRUE(reports.playsOnPastTheTarget()) << value().position.count();
    // The player takes whole seconds and starts at the key frame before them,
    // one every 2 s in this lesson.
    reports.expectLandedNearTheTarget(before, milliseconds(3000));
  }

  // Pressing and releasing the thumb keeps the place, and the slider goes on with playback.
  const QPoint thumb(int(slider->thumbCentre(slider->value())), slider->height() / 2);
  QTest::mousePress(input, Qt::LeftButton, {}, at(slider, thumb));
  QTest::mouseRelease(input, Qt::LeftButton, {}, at(slider, thumb));
  time.clock.advance(milliseconds(1));
  const int released = slider->value();
  ASSERT_TRUE(spinUntil([&] { return slider->value() > released + 300; })) << "the slider stays where it was released";

  // Pause with the bar's button; a seek while paused shows the picture of its new place.
  clickOn(page->findChild<QWidget*>(QStringLiteral("play")), QPoint(16, 16));
  ASSERT_TRUE(spinUntil([&] { return !value().isPlaying && page->showsBigButton(); }));
  QTest::qWait(300);
  const QImage held = page->playerView()->grab().toImage();
  clickOn(slider, QPoint(int(slider->width() * 0.2), slider->height() / 2));
  ASSERT_TRUE(spinUntil([&] { return value().position < duration / 3; }));
  EXPECT_FALSE(value().isPlaying);
  EXPECT_TRUE(spinUntil([&] { return page->playerView()->grab().toImage() != held; }, 5000))
      << "the old picture stays after a seek while paused";

  // 2.0X from the speed menu, then Space plays at that speed.
  clickOn(page->findChild<QPushButton*>(QStringLiteral("rate")), QPoint(20, 12));
  QPushButton* fastest = nullptr;
  for (QPushButton* row : window->topPage()->findChildren<QPushButton*>()) {
    if (row->text() == QStringLiteral("2.0X")) fastest = row;
  }
  ASSERT_NE(fastest, nullptr);
  clickOn(fastest, fastest->rect().center());
  ASSERT_TRUE(spinUntil([&] { return window->topPage() == page; }));
  QTest::keyClick(input, Qt::Key_Space);
  ASSERT_TRUE(spinUntil([&] { return value().isPlaying; }));
  EXPECT_EQ(value().playRate, 2.0);

  // "返回" is back on the home.
  const QWidget* back = page->findChild<QWidget*>(QStringLiteral("back"));
  QTest::mouseMove(input, at(back, back->rect().center()));
  clickOn(back, back->rect().center());
  ASSERT_TRUE(spinUntil([&] { return window->depth() == 1; }));
  EXPECT_EQ(window->routeNames(), QStringList{QStringLiteral("home")});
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
