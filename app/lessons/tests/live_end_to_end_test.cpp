// The mobile live-lessons tab end to end in one process: the fake backend
// lists a lesson being taught whose pull address is an RTMP stream that nginx
// relays from `ffmpeg -re`; the tab plays it through the real plug-in, SDK and
// engine and reports the student's attendance while it plays.
#include "kelvo_testing/background_process.h"
#include "kelvo_testing/fixtures.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/nginx_server.h"
#include "kelvo_testing/temporary_directory.h"
#include "lesson_test_support.h"
#include "player_host_test.h"
#include "lessons/mobile/live/live_page.h"
#include "core/services/app_config.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"
#include "player_client/views/zevo_player.h"

#include <QApplication>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace kelvo::lessons::live {
namespace {

using kelvo::testing::Json;
using kelvo::testing::spinUntil;

class LiveEndToEnd : public kelvo::testing::PlayerHostTest {
protected:
  void SetUp() override {
    PlayerHostTest::SetUp();
    AppConfig::selectIndex = 0;
    UserInfo user = signIn();
    user.selectUserEdu = user.userEdus.front();  // the student identity
    UserManager::instance().storeUserInfo(user);
  }

  int reports(const QString& eof) const {
    int count = 0;
    for (const auto& request : backend->requests()) {
      count += request.path.endsWith(QLatin1String("/Student/heartBeat")) && request.field(QStringLiteral("eof")) == eof;
    }
    return count;
  }
};

TEST_F(LiveEndToEnd, ALiveRtmpLessonPlaysInTheLiveTabAndIsReported) {
  kelvo::testing::TemporaryDirectory root;
  kelvo::testing::NginxOptions options;
  options.rtmp = true;
  kelvo::testing::NginxServer nginx(root.path(), options);
  const std::string stream = nginx.rtmpUrl("lesson");
  kelvo::testing::BackgroundProcess publisher({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-stream_loop",
                                              "-1", "-i", kelvo::testing::h264AacMp4().string(), "-c", "copy", "-f",
                                              "flv", stream});
  ASSERT_TRUE(spinUntil([&] {
    try {
      return kelvo::testing::probeMedia(stream, {}, std::chrono::seconds(5)).video() != nullptr;
    } catch (const std::exception&) {
      return false;
    }
  }, 60000)) << publisher.output();

  Json lesson = kelvo::testing::fakeBackendData(QStringLiteral("/CourseiSession/getCourseList"))["list"][0];
  lesson["pull_flow_url"]["flv_url"] = stream;
  backend->setData(QStringLiteral("/CourseiSession/getCourseList"), Json{{"list", Json::array({lesson})}});

  window = std::make_unique<Navigator>();
  window->resize(390, 844);
  auto* page = new LivePage;
  window->setRoot(page);
  window->show();

  PlayerViewWidget* view = nullptr;
  std::shared_ptr<player_client::ZevoVideoController> controller;
  ASSERT_TRUE(spinUntil([&] {
    view = page->playerView();
    if (view) controller = view->controller();
    return controller != nullptr;
  }));
  ASSERT_TRUE(spinUntil([&] { return controller->isInitialized() && !controller->isBuffering(); }, 60000))
      << view->message().toStdString();
  ASSERT_TRUE(spinUntil([&] { return kelvo::testing::showsPicture(view->grab().toImage()); }, 60000));
  kelvo::testing::saveScreenshot(window->grab().toImage(), "mobile_live.png");
  // The view pulls the texture's pixels when it paints, so a picture can show
  // before the player's size event is handled.
  ASSERT_TRUE(spinUntil([&] { return controller->size().has_value(); }));
  EXPECT_EQ(controller->size(), QSizeF(320, 240));

  // The first report goes at the first reload after the view exists, then every 10 s.
  EXPECT_EQ(reports(QStringLiteral("1")), 0);
  time.clock.advance(std::chrono::seconds(10));
  ASSERT_TRUE(spinUntil([&] { return reports(QStringLiteral("1")) == 1; }));
  EXPECT_TRUE(page->isReporting());
  time.clock.advance(std::chrono::seconds(10));
  ASSERT_TRUE(spinUntil([&] { return reports(QStringLiteral("1")) >= 2; }));
  EXPECT_EQ(view->controller(), controller) << "an unchanged reload keeps the player";
  EXPECT_TRUE(controller->isInitialized());

  // Leaving the tab stops the player and sends one last report.
  EventBus::instance().emit(EventNames::liveStop);
  ASSERT_TRUE(spinUntil([&] { return reports(QStringLiteral("2")) == 1 && controller->disposed(); }));
  kelvo::testing::settleEvents();
  EXPECT_FALSE(page->isReporting());
  EXPECT_FALSE(page->isRefreshing());
}

TEST_F(LiveEndToEnd, ALiveAddressWhereNothingListensShowsAnErrorInsteadOfTurningForEver) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  Json lesson = kelvo::testing::fakeBackendData(QStringLiteral("/CourseiSession/getCourseList"))["list"][0];
  lesson["pull_flow_url"]["flv_url"] = "http://127.0.0.1:" + std::to_string(closedPort) + "/live/lesson.flv";
  backend->setData(QStringLiteral("/CourseiSession/getCourseList"), Json{{"list", Json::array({lesson})}});

  window = std::make_unique<Navigator>();
  window->resize(390, 844);
  auto* page = new LivePage;
  window->setRoot(page);
  window->show();
  ASSERT_TRUE(spinUntil([&] { return page->playerView() && page->playerView()->controller(); }));
  PlayerViewWidget* view = page->playerView();
  ASSERT_TRUE(spinUntil([&] { return view->showsMessage(); }, 60000)) << "still turning: " << view->message().toStdString();
  EXPECT_TRUE(view->message().startsWith(QStringLiteral("P-"))) << view->message().toStdString();
  EXPECT_FALSE(view->showsBuffering());
  EXPECT_FALSE(view->isWatchdogRunning());
  // A later layout (the phone turned) keeps the message without a spinner,
  // whatever the stopped player's last value says.
  window->resize(844, 390);
  kelvo::testing::settleEvents();
  EXPECT_TRUE(view->showsMessage());
  EXPECT_FALSE(view->showsBuffering());
  kelvo::testing::saveScreenshot(window->grab().toImage(), "mobile_live_refused.png");
}

}  // namespace
}  // namespace kelvo::lessons::live
