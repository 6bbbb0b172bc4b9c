// The whole product in one process, the application offscreen against the
// demo's peers on loopback: sign-in, the teacher home, a recorded lesson that
// plays through the real player plug-in, its download into a file that
// ffprobe reads, and the live lesson's classroom over the real interactive
// plug-in and the real-time stand-in, joined, started, ended and left. A picture of each page is kept in
// build/bin/screenshots/end_to_end (or KELVO_DEMO_SCREENSHOTS).
#include "account/account_pages.h"
#include "classroom/room/room_system.h"
#include "classroom_ui/bars/room_bottom_bar.h"
#include "classroom_ui/classroom_ui_pages.h"
#include "classroom_ui/content/room_canvas.h"
#include "classroom_ui/content/room_content.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/room/room.h"
#include "course_select/home/teacher_course_select.h"
#include "course_select/playback/course_play_back.h"
#include "course_select/playback/download_banner.h"
#include "course_select/playback/download_cell.h"
#include "course_select/playback/lesson_card.h"
#include "course_select/timetable/course_time_table.h"
#include "course_select/timetable/time_table_row.h"
#include "course_select/course_select_pages.h"
#include "demo_peers.h"
#include "fake_signalling_server.h"
#include "lessons/desktop/playback_desktop.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/test_certificates.h"
#include "lessons/lesson_pages.h"
#include "core/net/trusted_authorities.h"
#include "qt_test_env.h"
#include "core/services/preferences.h"
#include "account/signin/layout/login_page.h"
#include "account/signin/login_desktop_page.h"
#include "account/signin/login_page.h"
#include "account/signin/select_teacher_page.h"
#include "core/startup/app_startup.h"
#include "core/startup/my_app.h"
#include "core/startup/root_window.h"
#include "toolkit_qt/host.h"
#include "vantro_common_plugin/vantro_common_plugin_registration.h"
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"
#include "player_client/views/zevo_player.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::course_select;
using kelvo::testing::spinUntil;

namespace {

// Milliseconds. One minute for steps that depend on servers, media or plug-ins; spinUntil returns
// as soon as its condition holds.
constexpr int longWait = 60000;

bool showsPicture(const QImage& image) {
  // Not one flat colour: the test pattern moves and has colour bars.
  if (image.isNull()) return false;
  // Compares every seventh pixel in both directions with the one in the middle and stops at the
  // first that differs. A picture of 1280 by 720 costs at most 183 * 103 = 18849 looks. An
  // all-black view gives false.
  const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      if (image.pixel(x, y) != first) return true;
    }
  }
  return false;
}

// Builds the application around local peers and takes it down again. The order in SetUp matters:
// trust and settings are in place before the host starts the application, which reads them as it
// runs.
class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    // Comes first, since the settings for the peers are written to the preferences further down.
    kelvo::testing::resetAppState();
    const auto& certs = kelvo::testing::TestCertificates::shared();
    QFile ca(QString::fromStdString(certs.caCertificate.string()));
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    // The peers' certificate comes from this test authority; without it the application's secure
    // connections to them would be refused.
    TrustedAuthorities::add(QSslCertificate::fromData(ca.readAll()));
    kelvo::testing::DemoPeers::Timing timing;
    timing.studentsJoin = std::chrono::milliseconds(1500);
    // The classroom check needs the teacher and both students on screen at once, so the students
    // stay well beyond the time they take to join.
    timing.studentsLeave = std::chrono::milliseconds(20000);
    peers = std::make_unique<kelvo::testing::DemoPeers>(QString::fromStdString(certs.serverCertificate.string()),
                                                        QString::fromStdString(certs.serverKey.string()),
                                                        QDateTime::currentDateTime(), timing);
    // Points the application at the peers; written before the start so that its first requests
    // already go there.
    for (const auto& [key, value] : peers->settings()) Preferences::instance().setString(key, value);
    account::installAccountPages();
    lessons::installLessonPages();
    classroom_ui::installClassroomPages();
    installCourseSelectPages();
    host = std::make_unique<toolkit::app::Host>(*qApp);
    // The plug-ins are registered before the start, so they can answer on the messenger when the
    // application first calls them.
    host->registerPlugin(VantroInteractivePluginRegisterWithRegistrar);
    host->registerPlugin(ZevoPlayerPluginRegisterWithRegistrar);
    host->registerPlugin(VantroCommonPluginRegisterWithRegistrar);
    host->start([this](toolkit::app::Host& running) -> std::unique_ptr<QObject> {
      auto window = startApplication(running.messenger(), running.textures());
      // The host owns the window. `root` is a plain pointer to it, valid only until the host is
      // reset.
      root = window.get();
      return window;
    });
    folder = qEnvironmentVariable("KELVO_DEMO_SCREENSHOTS");
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/end_to_end");
    QDir().mkpath(folder);
  }
  void TearDown() override {
    // Leaves the room while the plug-ins and peers still run, then gives the event loop 200 ms to
    // carry the leaving out.
    classroom::RoomSystem::instance().leaveRoom();
    spinUntil([] { return false; }, 200);
    // Finished downloads go before the channels they listened on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Ends the window and the plug-ins while the peers are still up. The second round of deferred
    // deletes handles objects that this step itself put off, and the peers go last.
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    peers.reset();
  }

  Navigator& nav() const { return *root->rootView()->navigator(); }
  template<class Page>
  Page* top() const {
    // Null while there is no window, no root view or another page on top, so it can be polled from
    // the very start.
    return root && root->rootView() ? qobject_cast<Page*>(nav().topPage()) : nullptr;
  }
  void screenshot(const QString& name) {
    // Handles waiting events first, so the picture shows the latest state.
    QCoreApplication::processEvents();
    const QImage picture = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
  }

  std::unique_ptr<kelvo::testing::DemoPeers> peers;
  std::unique_ptr<toolkit::app::Host> host;
  RootWindow* root = nullptr;
  QString folder;
  // Removes itself with the fixture, so the downloaded video does not stay behind.
  QTemporaryDir downloads;
};

TEST_F(EndToEnd, SignInHomeRecordedLessonItsDownloadAndTheClassroom) {
  ASSERT_TRUE(spinUntil([&] { return top<account::LoginPage>() != nullptr; }, longWait));
  // A fixed size gives the pictures the same layout from run to run.
  root->resize(1280, 800);
  screenshot(QStringLiteral("01_sign_in"));
  account::LoginDesktopPage& form = *top<account::LoginPage>()->layoutPage()->form();
  form.phoneField()->setText(QStringLiteral("13800000000"));
  form.passwordField()->setText(QStringLiteral("kelvo-demo"));
  QTest::mouseClick(form.loginButton(), Qt::LeftButton);

  ASSERT_TRUE(spinUntil([&] { return top<account::SelectTeacherPage>() != nullptr; }, longWait));
  screenshot(QStringLiteral("02_teacher_selection"));
  top<account::SelectTeacherPage>()->select(0);

  // Today's timetable: a lesson ended, one live now, one to come.
  ASSERT_TRUE(spinUntil([&] { return top<TeacherCourseSelect>() != nullptr; }, longWait));
  TeacherCourseSelect* home = top<TeacherCourseSelect>();
  auto* timetable = qobject_cast<CourseTimeTable*>(home->pane());
  ASSERT_TRUE(spinUntil([&] { return timetable->rows().size() == 3; }, longWait));
  // The rows follow the day, so the lesson in progress is the middle one, index 1. The same row
  // opens the classroom later.
  EXPECT_EQ(timetable->rows()[1]->look().status.text, QStringLiteral("上课中"));
  screenshot(QStringLiteral("03_home_timetable"));

  // A recorded lesson plays from nginx through the player plug-in.
  home->selectPane(1);
  auto* recorded = qobject_cast<CoursePlayBack*>(home->pane());
  ASSERT_TRUE(spinUntil([&] { return recorded->cards().size() == 2; }, longWait));
  screenshot(QStringLiteral("04_home_recorded_lessons"));
  // This is also the lesson that is downloaded below.
  recorded->cards()[0]->watchButton()->click();
  ASSERT_TRUE(spinUntil([&] { return top<lessons::PlaybackDesktop>() != nullptr; }));
  lessons::PlaybackDesktop* player = top<lessons::PlaybackDesktop>();
  ASSERT_TRUE(spinUntil(
      [&] {
        // Playing alone is not enough: the player can report it before a frame is on screen, so
        // the view must also show more than one colour. The controller is tested first because it
        // can still be null here.
        return player->controller() && player->controller()->value().isPlaying &&
               showsPicture(player->playerView()->grab().toImage());
      },
      longWait))
      << player->errorText().toStdString();
  screenshot(QStringLiteral("05_recorded_lesson_playing"));
  nav().pop();
  // The same home object as before, not a new one, so `home` and `recorded` can still be used.
  ASSERT_TRUE(spinUntil([&] { return top<TeacherCourseSelect>() == home; }));

  // Its download: the save dialog, the remux into the file, the banner.
  const QString target = downloads.filePath(QStringLiteral("第二课.mp4"));
  QTest::mouseClick(recorded->cards()[0]->downloadCell(), Qt::LeftButton, {}, QPoint(10, 10));
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] {
        // The dialog can be a window of its own or the child of another one, so both are tried.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (auto* found = qobject_cast<QFileDialog*>(widget)) dialog = found;
          if (!dialog) dialog = widget->findChild<QFileDialog*>(QStringLiteral("downloadSaveDialog"));
        }
        return dialog != nullptr;
      },
      longWait));
  EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral(".mp4")));
  // The teacher types the path into the dialog's name field.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // Qt gives this name to the field of its own file dialog; a native dialog has no such child.
  ASSERT_TRUE(name);
  name->setText(target);
  // Asserted before accepting, so the download cannot end up anywhere but in the temporary folder.
  ASSERT_EQ(dialog->selectedFiles().value(0), target);
  // accept is protected in QFileDialog, so it is called by name through the meta-object.
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(spinUntil([&] { return recorded->cards()[0]->downloadCell()->text() == QStringLiteral("下载中..."); },
                        longWait));
  screenshot(QStringLiteral("06_downloading"));
  // Two minutes, since the whole lesson has to be fetched and written before the banner appears.
  ASSERT_TRUE(spinUntil([&] { return recorded->banner()->isShown(); }, 120000));
  EXPECT_EQ(recorded->cards()[0]->downloadCell()->text(), QStringLiteral("下载成功"));
  EXPECT_EQ(recorded->banner()->linkText(), QStringLiteral("打开目录"));
  spinUntil([] { return false; }, 300);
  screenshot(QStringLiteral("07_download_complete"));
  // Reads the file independently of the application, so a success label over an empty or broken
  // file would not pass.
  const kelvo::testing::MediaInfo saved = kelvo::testing::probeMedia(target.toStdString());
  ASSERT_TRUE(saved.video() && saved.audio()) << target.toStdString();
  EXPECT_EQ(saved.video()->codecName, "h264");
  // The recording lasts ten seconds; one second either way allows for where the segments and the
  // two tracks end.
  EXPECT_NEAR(saved.durationSeconds, 10.0, 1.0);

  // The live lesson's classroom: the teacher's camera, then the demo's two students.
  home->selectPane(0);
  // The pane is fetched again after the switch, so the test does not rely on the first timetable
  // still existing.
  timetable = qobject_cast<CourseTimeTable*>(home->pane());
  ASSERT_TRUE(spinUntil([&] { return timetable->rows().size() == 3; }, longWait));
  // The live lesson has a class button; for an ended one the pointer would be null.
  timetable->rows()[1]->classButton()->click();
  ASSERT_TRUE(spinUntil([&] { return top<classroom_ui::Room>() != nullptr; }, longWait));
  classroom_ui::Room* room = top<classroom_ui::Room>();
  const auto tilesShowPictures = [&](std::size_t count) {
    const std::vector<classroom_ui::RoomCanvas*> tiles = room->content()->cameraTiles();
    // Asks for exactly `count` tiles, each with a frame that has arrived. The tiles are read anew
    // on each call, because they change as people join.
    return tiles.size() == count && std::all_of(tiles.begin(), tiles.end(), [](classroom_ui::RoomCanvas* tile) {
             return tile->video() && !tile->video()->frame().isNull();
           });
  };
  // Three tiles: the teacher and two students.
  ASSERT_TRUE(spinUntil([&] { return tilesShowPictures(3); }, longWait)) << room->content()->cameraTiles().size();
  screenshot(QStringLiteral("08_classroom"));

  // The class starts and ends; ending leaves the room and returns to the home.
  ASSERT_TRUE(spinUntil(
      [] { return classroom::RoomSystem::instance().roomModel()->roomInfo->livePushAddr.has_value(); }, longWait));
  room->bottomBar()->classButton()->click();
  ASSERT_TRUE(spinUntil([&] { return room->bottomBar()->classButton()->text() == QStringLiteral("结束上课"); }));
  // Right after the start the button takes no press (a double click must not end the class): press until it asks.
  ASSERT_TRUE(spinUntil([&] {
    // Presses only while no dialog is open, so the repeated tries do not go on once the question
    // is there.
    if (!top<classroom_ui::InfoDialog>()) room->bottomBar()->classButton()->click();
    return top<classroom_ui::InfoDialog>() != nullptr;
  }, longWait));
  auto* confirm = top<classroom_ui::InfoDialog>();
  ASSERT_NE(confirm, nullptr);
  confirm->confirmButton()->click();
  // Back on the very same home page, which stayed beneath the classroom.
  ASSERT_TRUE(spinUntil([&] { return top<TeacherCourseSelect>() == home; }, longWait));
  // Seen from the server: leaving must close the signalling connection as well, not just the page.
  EXPECT_TRUE(spinUntil([&] { return peers->signalling().openConnections() == 0; }, longWait));
  screenshot(QStringLiteral("09_home_after_the_class"));
}

}  // namespace
