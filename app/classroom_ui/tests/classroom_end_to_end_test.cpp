// The classroom end to end in one process: the application's window and the
// classroom page on the host with the real interactive plug-in over the
// real-time stand-in (whose control API plays the students), the fake
// signalling server as the room server and the fake backend. Screenshots of
// the classroom are written as PNG files and checked by pixel probes.
#include "classroom/models/room_model.h"
#include "classroom/room/room_system.h"
#include "classroom/signalling/socket_system.h"
#include "classroom_ui/bars/room_bottom_bar.h"
#include "classroom_ui/bars/room_top_bar.h"
#include "classroom_ui/classroom_ui_pages.h"
#include "classroom_ui/content/room_canvas.h"
#include "classroom_ui/content/room_content.h"
#include "classroom_ui/content/room_screen_sharing_alert.h"
#include "classroom_ui/dialogs/alert_dialog.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/drawer/end_drawer.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/push_to_talk.h"
#include "classroom_ui/room/room.h"
#include "classroom_ui/share/room_screen_share_dialog.h"
#include "classroom_ui/share/share_cell.h"
#include "classroom_ui/widgets/bar_item.h"
#include "fake_connectivity.h"
#include "notice_probe.h"
#include "room_fixture.h"
#include "core/services/app_channels.h"
#include "core/services/app_textures.h"
#include "core/services/platform.h"
#include "core/services/window_close_hook.h"
#include "core/startup/my_app.h"
#include "core/startup/pages.h"
#include "core/startup/root_window.h"
#include "toolkit_qt/host.h"
#include "toolkit_qt/texture_view.h"
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"
#include "core/views/overlay_layer.h"
#include "zevo_interact/simulation.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::classroom_ui {
namespace {

using namespace std::chrono_literals;
namespace sim = ZEVO::INTERACT::Simulation;
using classroom::RoomSystem;
using kelvo::testing::FakeSignallingServer;

constexpr const char* courseId = "301";

FakeSignallingServer::User student(const QString& id, const QString& name) {
  return {id, name, 0, {{QStringLiteral("camera"), QStringLiteral("cam-") + id, 1, QStringLiteral("rtc://") + id}}};
}

// A saturated colour of the stand-in's pictures, not the black of the area nor the cover's grey.
bool isPicture(QRgb pixel) {
  const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
  const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
  return high >= 150 && high - low >= 100;
}

bool isDark(QRgb pixel, int limit = 40) { return qRed(pixel) <= limit && qGreen(pixel) <= limit && qBlue(pixel) <= limit; }

class ClassroomEndToEndTest : public kelvo::testing::SignallingTest {
protected:
  void SetUp() override {
    SignallingTest::SetUp();
    Platform::setOverride(mobile ? std::optional(PlatformKind::android) : std::nullopt);
    user = signIn();
    connectivity = std::make_unique<kelvo::testing::FakeConnectivityMonitor>(Connection::wifi);
    sim::Reset();
    sim::SetReplyDelay(5ms);
    host = std::make_unique<toolkit::app::Host>(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    host->registerPlugin(VantroInteractivePluginRegisterWithRegistrar);
    AppChannels::setMessenger(&host->messenger());
    AppTextures::setStore(&host->textures());
    installClassroomPages();
    window = std::make_unique<RootWindow>();
    window->resize(mobile ? QSize(1280, 720) : QSize(1280, 800));
    window->startRootView();
    // The mobile first page is the intro with its consent dialog; the classroom opens over a plain page.
    if (mobile) navigator().setRoot(new QWidget);
    server->setRelayBetweenClients(false);
  }

  void TearDown() override {
    if (window) window->rootView()->navigator()->popUntil(QStringLiteral("/"));
    settle(200);
    RoomSystem::instance().leaveRoom();
    settle(200);
    window.reset();
    WindowCloseHook::setHandler({});
    AppTextures::setStore(nullptr);
    AppChannels::setMessenger(nullptr);
    host.reset();
    sim::Reset();
    connectivity.reset();
    Platform::setOverride(std::nullopt);
    SignallingTest::TearDown();
  }

  Navigator& navigator() { return *window->rootView()->navigator(); }
  Room& page() { return *qobject_cast<Room*>(navigator().topPage()); }
  RoomContent& content() { return *page().content(); }
  void settle(int milliseconds = 50) { kelvo::testing::spinUntil([] { return false; }, milliseconds); }
  bool waitUntil(const std::function<bool()>& condition) { return kelvo::testing::spinUntil(condition, 20000); }
  void advance(std::chrono::milliseconds step) {
    time.clock.advance(step);
    settle();
  }

  // Opens the classroom from the room route, as the course pages do.
  void openClassroom() {
    TCourse course;
    course.course_id = QString::fromLatin1(courseId);
    course.name = QStringLiteral("数学课");
    RoomSystem::instance().prepare(
        classroom::RoomModel(course, QStringLiteral("王老师"), QStringLiteral("301_1683163800000"), QStringLiteral("601")));
    navigator().push(Pages::make(PageId::Room, QString::fromLatin1(courseId)));
    ASSERT_NE(qobject_cast<Room*>(navigator().topPage()), nullptr);
  }
  // Opens the classroom, awaits the camera's picture and makes the window the
  // active one, so that keys reach it.
  void openActiveClassroom() {
    openClassroom();
    ASSERT_TRUE(waitUntil([&] { return tilesShowPictures(1); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // Closes the microphone with a click on its toggle, as a teacher does.
  void muteByClick() {
    BarItem* mic = page().bottomBar()->micToggle();
    QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
    ASSERT_TRUE(waitUntil([&] { return mic->label() == "取消静音"; }));
  }
  // Every camera tile shows a picture.
  bool tilesShowPictures(std::size_t count) {
    const std::vector<RoomCanvas*> tiles = content().cameraTiles();
    if (tiles.size() != count) return false;
    return std::all_of(tiles.begin(), tiles.end(),
                       [](RoomCanvas* tile) { return tile->video() && !tile->video()->frame().isNull(); });
  }
  bool noticeShown(const QString& text) { return window->overlay()->placedNoticeTexts().contains(text); }
  int requestsTo(const QString& endpoint, const QString& eof) const {
    int count = 0;
    for (const kelvo::testing::RecordedRequest& request : backend->requests()) {
      if (request.path.endsWith(endpoint) && (eof.isEmpty() || request.field(QStringLiteral("eof")) == eof)) ++count;
    }
    return count;
  }
  // The window as it looks now, kept as a PNG file for a person to look at.
  QImage screenshot(const QString& name) {
    settle(100);
    const QImage image = window->grab().toImage();
    QDir().mkpath(QStringLiteral(KELVO_SCREENSHOT_DIR));
    image.save(QStringLiteral(KELVO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
    return image;
  }
  QPoint inWindow(QWidget* widget, QPoint point) { return widget->mapTo(window.get(), point); }
  // A stream's picture has a white bar sweeping across it, which may cover any
  // one point: two of three points a sixteenth of the width apart (wider than
  // the bar), at `heightShare` of the height, must show colour in the grab.
  bool showsPicture(const QImage& shot, QWidget* widget, double heightShare) {
    const int y = static_cast<int>(widget->height() * heightShare);
    int coloured = 0;
    for (const int sixteenths : {10, 11, 12}) {
      if (isPicture(shot.pixel(inWindow(widget, QPoint(widget->width() * sixteenths / 16, y))))) ++coloured;
    }
    return coloured >= 2;
  }
  // Holds space on the focused widget, as a keyboard does: the closed
  // microphone opens while it is held and closes again on release.
  bool spaceTalks() {
    BarItem* mic = page().bottomBar()->micToggle();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || mic->label() != "取消静音") return false;
    QTest::keyPress(focus, Qt::Key_Space);
    const bool opened = waitUntil([&] { return mic->label() == "静音"; });
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
    time.clock.advance(PushToTalk::releaseDelay);
    return opened && waitUntil([&] { return mic->label() == "取消静音"; });
  }

  bool mobile = false;
  UserInfo user;
  std::unique_ptr<kelvo::testing::FakeConnectivityMonitor> connectivity;
  std::unique_ptr<toolkit::app::Host> host;
  std::unique_ptr<RootWindow> window;
};

TEST_F(ClassroomEndToEndTest, ATeacherRunsAClass) {
  openClassroom();
  // The room is joined, the channel too, and the own camera tile shows the stand-in's moving picture.
  ASSERT_TRUE(waitUntil([&] { return tilesShowPictures(1); }));
  EXPECT_FALSE(window->overlay()->isLoadingShown());
  ASSERT_TRUE(waitUntil([] { return RoomSystem::instance().roomModel()->roomInfo->livePushAddr.has_value(); }));
  EXPECT_EQ(*RoomSystem::instance().roomModel()->roomInfo->livePushAddr, "rtmp://127.0.0.1/live/push-301");
  toolkit::app::TextureView* camera = content().cameraTiles()[0]->video();
  const QImage first = camera->frame().copy();
  ASSERT_TRUE(waitUntil([&] { return camera->frame() != first; }));
  EXPECT_EQ(first.size(), camera->frame().size());

  // Three students join, each with a camera: four tiles.
  for (const QString& id : {QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2004")}) {
    server->sendUserContext(student(id, QStringLiteral("学生") + id.right(1)));
    sim::InjectUserJoined(id.toStdString());
  }
  ASSERT_TRUE(waitUntil([&] { return tilesShowPictures(4); }));
  EXPECT_EQ(RoomSystem::instance().remoteUsers().size(), 3u);
  EXPECT_EQ(page().topBar()->clockText(), "未上课  00:00:00 丨 1人");
  {
    const QImage shot = screenshot(QStringLiteral("classroom_desktop_four_tiles"));
    // The dark top and bottom bars, the black area beside the 16:9 grid, a picture in every tile.
    EXPECT_TRUE(isDark(shot.pixel(400, 15)));
    EXPECT_TRUE(isDark(shot.pixel(200, 770)));
    EXPECT_TRUE(isDark(shot.pixel(3, 400), 16));
    for (RoomCanvas* tile : content().cameraTiles()) {
      const QPoint corner = inWindow(tile, QPoint());
      EXPECT_TRUE(showsPicture(shot, tile, 0.25)) << corner.x() << "," << corner.y();
    }
    // Two rows of two meeting in the middle of the area (30 + 710 / 2).
    const std::vector<RoomCanvas*> tiles = content().cameraTiles();
    EXPECT_NEAR(inWindow(tiles[0], QPoint(0, tiles[0]->height())).y(), 30 + 355, 2);
    EXPECT_NEAR(inWindow(tiles[2], QPoint(0, 0)).y(), 30 + 355, 2);
    EXPECT_EQ(inWindow(tiles[0], QPoint()).y(), inWindow(tiles[1], QPoint()).y());
  }

  // One leaves.
  server->sendUserLeft(QStringLiteral("2004"));
  sim::InjectUserOffline("2004");
  ASSERT_TRUE(waitUntil([&] { return content().cameraTiles().size() == 3; }));
  EXPECT_EQ(RoomSystem::instance().remoteUsers().size(), 2u);

  // The class starts: the merge task goes to the room server and the push status to the backend.
  page().bottomBar()->classButton()->click();
  EXPECT_TRUE(noticeShown(QStringLiteral("已开始上课")));
  EXPECT_EQ(page().bottomBar()->classButton()->text(), "结束上课");
  ASSERT_TRUE(waitUntil([&] { return !server->mergeTasks().isEmpty(); }));
  const QJsonObject task = server->mergeTasks().last();
  EXPECT_EQ(task.value(QStringLiteral("output")).toObject().value(QStringLiteral("dst")).toString(),
            "rtmp://127.0.0.1/live/push-301");
  advance(5s);
  ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/Teacher/upFlowStatus"), QStringLiteral("0")) == 1; }));
  EXPECT_TRUE(page().topBar()->clockText().startsWith(QStringLiteral("上课中  00:00:05 丨 3人")));

  // A screen share from the picker.
  page().bottomBar()->shareButton()->click();
  auto* picker = qobject_cast<RoomScreenShareDialog*>(navigator().topPage());
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    const std::vector<ShareCell*> cells = picker->cells();
    return picker->screens().size() == 2 && !picker->windows().empty() &&
           std::all_of(cells.begin(), cells.end(), [](ShareCell* cell) {
             return cell->item().textureId != 0 && !cell->thumbnail()->frame().isNull();
           });
  }));
  {
    const QImage shot = screenshot(QStringLiteral("classroom_share_picker"));
    const QRect pickerRect(inWindow(picker, QPoint()), picker->size());
    EXPECT_EQ(pickerRect.size(), QSize(622, 536));
    // A thumbnail shows its screen's picture; the backdrop behind the cells is dark and translucent.
    toolkit::app::TextureView* thumbnail = picker->cells().front()->thumbnail();
    const QPoint inThumbnail = inWindow(thumbnail, QPoint(thumbnail->width() * 3 / 4, thumbnail->height() / 4));
    EXPECT_TRUE(isPicture(shot.pixel(inThumbnail)));
    EXPECT_TRUE(isDark(shot.pixel(pickerRect.left() + 8, pickerRect.top() + 18), 90));
  }
  picker->select(0);
  picker->confirmButton()->click();
  ASSERT_TRUE(waitUntil([&] {
    return content().shareTile() && content().shareTile()->video() && !content().shareTile()->video()->frame().isNull();
  }));
  EXPECT_TRUE(RoomSystem::instance().isScreenSharing().value());
  ASSERT_TRUE(waitUntil([&] { return noticeShown(QStringLiteral("文件共享成功，过程中如果全屏放映或者结束放映，请重新选择共享窗口")); }));
  {
    const QImage shot = screenshot(QStringLiteral("classroom_share_layout"));
    RoomCanvas* share = content().shareTile();
    EXPECT_NEAR(share->width(), content().layoutBox().width() * 0.796, 2);
    EXPECT_TRUE(showsPicture(shot, share, 0.5));
    const std::vector<RoomCanvas*> column = content().cameraTiles();
    ASSERT_EQ(column.size(), 3u);
    for (RoomCanvas* tile : column) {
      EXPECT_EQ(inWindow(tile, QPoint()).x(), inWindow(share, QPoint(share->width(), 0)).x());
      EXPECT_TRUE(showsPicture(shot, tile, 0.25));
    }
    ASSERT_NE(content().sharingBanner(), nullptr);
    EXPECT_EQ(content().sharingBanner()->width(), 344);
  }

  // An interruption: the notice, then the room is joined again with its streams and the share.
  const int joinsBefore = static_cast<int>(server->framesOf(QStringLiteral("join")).size());
  sim::InjectConnectionInterrupted();
  ASSERT_TRUE(waitUntil([&] { return noticeShown(QStringLiteral("服务器已断开，正在重连...")); }));
  EXPECT_TRUE(RoomSystem::instance().isReconnecting());
  advance(1s);
  ASSERT_TRUE(waitUntil([&] {
    if (!RoomSystem::instance().isReconnecting()) return true;
    time.clock.advance(100ms);
    return false;
  }));
  EXPECT_TRUE(noticeShown(QStringLiteral("服务器连接成功")));
  EXPECT_FALSE(noticeShown(QStringLiteral("服务器已断开，正在重连...")));
  EXPECT_GT(static_cast<int>(server->framesOf(QStringLiteral("join")).size()), joinsBefore);
  EXPECT_TRUE(waitUntil([&] { return tilesShowPictures(1); }));
  EXPECT_TRUE(waitUntil([&] { return content().shareTile() != nullptr; }));

  // Leaving: the broadcast stops, the room is left, every timer and the signalling connection end.
  const int endReports = requestsTo(QStringLiteral("/Teacher/upFlowStatus"), QStringLiteral("1"));
  page().bottomBar()->classButton()->click();
  auto* confirm = qobject_cast<InfoDialog*>(navigator().topPage());
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->message(), "您确定要结束上课吗?");
  confirm->confirmButton()->click();
  EXPECT_EQ(navigator().depth(), 1);
  ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
  EXPECT_TRUE(waitUntil([] { return classroom::SocketSystem::instanceCount() == 0; }));
  EXPECT_EQ(RoomSystem::instance().runningTimerCount(), 0);
  EXPECT_TRUE(waitUntil([] { return !sim::EngineLoaded(); }));
  EXPECT_TRUE(server->mergeTasks().last().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/Teacher/upFlowStatus"), QStringLiteral("1")) >= endReports + 2; }));
  EXPECT_TRUE(window->overlay()->placedNoticeTexts().isEmpty());
  const int reports = requestsTo(QStringLiteral("/Teacher/upFlowStatus"), QString());
  const int frames = static_cast<int>(server->frames().size());
  advance(30s);
  settle(200);
  EXPECT_EQ(requestsTo(QStringLiteral("/Teacher/upFlowStatus"), QString()), reports);
  EXPECT_EQ(static_cast<int>(server->frames().size()), frames);
  EXPECT_EQ(server->openConnections(), 0);
}

// The camera entry's stream_type in a context frame the client sent (1 audio
// and video, 2 audio only, 3 video only, 4 neither), 0 without one.
int ownStreamType(const FakeSignallingServer::Frame& frame) {
  const QByteArray json = QByteArray::fromBase64(frame.json.value(QStringLiteral("context")).toString().toLatin1());
  const QJsonArray streams = QJsonDocument::fromJson(json).object().value(QStringLiteral("sns")).toArray();
  for (const QJsonValue& stream : streams) {
    if (stream.toObject().value(QStringLiteral("type")).toString() == "camera") {
      return stream.toObject().value(QStringLiteral("stream_type")).toInt();
    }
  }
  return 0;
}

TEST_F(ClassroomEndToEndTest, AMicrophoneMutedBeforeTheRoomServerDroppedStaysMuted) {
  ASSERT_NO_FATAL_FAILURE(openActiveClassroom());
  ASSERT_NO_FATAL_FAILURE(muteByClick());
  BarItem* mic = page().bottomBar()->micToggle();
  ASSERT_TRUE(waitUntil([&] {
    const auto contexts = server->framesOf(QStringLiteral("context"));
    return !contexts.isEmpty() && ownStreamType(contexts.last()) == 3;
  }));
  sim::TakeCallLog();
  const int connectionsBefore = server->connectionsAccepted();

  // The room server drops the connection; the teacher watches the button all through the rejoin.
  server->closeConnections();
  ASSERT_TRUE(waitUntil([&] { return noticeShown(QStringLiteral("服务器已断开，正在重连...")); }));
  QStringList labels{mic->label()};
  ASSERT_TRUE(waitUntil([&] {
    if (labels.last() != mic->label()) labels << mic->label();
    if (!RoomSystem::instance().isReconnecting()) return true;
    time.clock.advance(100ms);
    return false;
  }));
  ASSERT_TRUE(waitUntil([&] { return noticeShown(QStringLiteral("服务器连接成功")); }));
  settle(200);
  if (labels.last() != mic->label()) labels << mic->label();
  EXPECT_EQ(labels, QStringList({"取消静音"}));
  EXPECT_GT(server->connectionsAccepted(), connectionsBefore);

  // The new engine was told to keep the microphone closed, and never to open it.
  const std::vector<sim::LibraryCall> calls = sim::TakeCallLog();
  std::vector<std::string> audioMutes;
  for (const sim::LibraryCall& call : calls) {
    if (call.name == "MuteLocalAudioStream") audioMutes.push_back(call.arguments.at(0));
  }
  EXPECT_EQ(audioMutes, std::vector<std::string>({"true"}));
  EXPECT_TRUE(RoomSystem::instance().isMuteLocalAudioStream());
  EXPECT_EQ(RoomSystem::instance().localCameraStream()->value()->streamType, classroom::StreamType::videoOnly);
  // What the students are told on the new connection: the camera without the microphone.
  bool announced = false;
  for (const FakeSignallingServer::Frame& frame : server->framesOf(QStringLiteral("context"))) {
    if (frame.connection <= connectionsBefore) continue;
    announced = true;
    EXPECT_EQ(ownStreamType(frame), 3) << frame.text.toStdString();
  }
  EXPECT_TRUE(announced);
  EXPECT_EQ(mic->label(), "取消静音");
  // Space still opens it for as long as it is held.
  EXPECT_TRUE(spaceTalks());
}

TEST_F(ClassroomEndToEndTest, ATeacherSharesAnswersAQuestionAndTalksWithSpaceWithoutClickingThePage) {
  ASSERT_NO_FATAL_FAILURE(openActiveClassroom());
  const auto click = [](QWidget* control) {
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  };
  ASSERT_NO_FATAL_FAILURE(muteByClick());
  BarItem* mic = page().bottomBar()->micToggle();

  // A screen share from the picker, with the mouse.
  click(page().bottomBar()->shareButton());
  auto* picker = qobject_cast<RoomScreenShareDialog*>(navigator().topPage());
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !picker->cells().empty(); }));
  click(picker->cells().front());
  click(picker->confirmButton());
  ASSERT_TRUE(waitUntil([&] { return RoomSystem::instance().isScreenSharing().value(); }));

  // The room server goes; the teacher asks to leave while the reconnect notice stands.
  server->setMode(FakeSignallingServer::Mode::refuse);
  server->closeConnections();
  ASSERT_TRUE(waitUntil([&] { return noticeShown(QStringLiteral("服务器已断开，正在重连...")); }));
  click(page().topBar()->leaveControl());
  auto* question = qobject_cast<InfoDialog*>(navigator().topPage());
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->message(), "您确定要离开课堂吗?");
  {
    const QImage shot = screenshot(QStringLiteral("classroom_leave_question_while_reconnecting"));
    const QImage alone = question->grab().toImage();
    // The question's middle band, where the centred notice stands, shows the dialog itself.
    const QPoint origin = inWindow(question, QPoint());
    const int middle = window->height() / 2;
    const QRect band(origin.x() + 24, middle - 10, question->width() - 48, 20);
    EXPECT_EQ(shot.copy(band).convertToFormat(QImage::Format_RGB32),
              alone.copy(band.translated(-origin)).convertToFormat(QImage::Format_RGB32));
  }
  click(question->cancelButton());
  settle();
  EXPECT_EQ(&page(), navigator().topPage());

  // The server is back; the teacher talks with space, without a click on the page.
  server->setMode(FakeSignallingServer::Mode::answer);
  ASSERT_TRUE(waitUntil([&] {
    if (!RoomSystem::instance().isReconnecting()) return true;
    time.clock.advance(100ms);
    return false;
  }));
  ASSERT_TRUE(waitUntil([&] { return mic->label() == "取消静音" && noticeShown(QStringLiteral("服务器连接成功")); }));
  EXPECT_TRUE(spaceTalks());
}

// The microphone calls that reached the real-time stand-in since the last look.
std::vector<std::string> microphoneMutes() {
  std::vector<std::string> mutes;
  for (const sim::LibraryCall& call : sim::TakeCallLog()) {
    if (call.name == "MuteLocalAudioStream") mutes.push_back(call.arguments.at(0));
  }
  return mutes;
}

TEST_F(ClassroomEndToEndTest, SpaceHeldFiveSecondsAsX11RepeatsItOpensTheMicrophoneOnceAndItsReleaseClosesItOnce) {
  ASSERT_NO_FATAL_FAILURE(openActiveClassroom());
  ASSERT_NO_FATAL_FAILURE(muteByClick());
  BarItem* mic = page().bottomBar()->micToggle();
  settle(200);
  microphoneMutes();
  const QString hint = QStringLiteral("按住空格键暂时解除静音");

  // Held: the first press after 500 ms, then every 33 ms a release and its
  // press 1 ms later, none of them marked as a repeat.
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space);
  advance(500ms);
  for (int i = 0; i < 135; ++i) {
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
    time.clock.advance(1ms);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space);
    time.clock.advance(32ms);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(waitUntil([&] { return mic->label() == "静音"; }));
  settle(300);
  EXPECT_EQ(microphoneMutes(), std::vector<std::string>({"false"}));
  EXPECT_EQ(mic->label(), "静音");
  EXPECT_FALSE(noticeShown(hint));

  // Let go: the microphone closes once, and the hint says how to talk.
  QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
  advance(PushToTalk::releaseDelay);
  ASSERT_TRUE(waitUntil([&] { return mic->label() == "取消静音"; }));
  settle(300);
  EXPECT_EQ(microphoneMutes(), std::vector<std::string>({"true"}));
  EXPECT_TRUE(noticeShown(hint));
}

TEST_F(ClassroomEndToEndTest, AReconnectionThatFailsUnderAQuestionIsToldOnTopAndTheClassroomClosesAfterwards) {
  struct Case {
    const char* name;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"leave question",
       [&] {
         QWidget* leave = page().topBar()->leaveControl();
         QTest::mouseClick(leave, Qt::LeftButton, {}, leave->rect().center());
         auto* question = qobject_cast<InfoDialog*>(navigator().topPage());
         ASSERT_NE(question, nullptr);
         EXPECT_EQ(question->message(), "您确定要离开课堂吗?");
       }},
      {"window-close question",
       [&] {
         window->close();
         auto* question = qobject_cast<AlertDialog*>(navigator().topPage());
         ASSERT_NE(question, nullptr);
         EXPECT_EQ(question->title(), "您确定要结束上课吗?");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->setMode(FakeSignallingServer::Mode::answer);
    ASSERT_NO_FATAL_FAILURE(openActiveClassroom());
    Room* classroom = &page();

    // The room server goes for good, and the teacher has a question open when the rejoins give up.
    server->setMode(FakeSignallingServer::Mode::refuse);
    server->closeConnections();
    ASSERT_TRUE(waitUntil([&] { return noticeShown(QStringLiteral("服务器已断开，正在重连...")); }));
    c.ask();
    ASSERT_EQ(navigator().depth(), 3);
    ASSERT_TRUE(kelvo::testing::spinUntil(
        [&] {
          if (noticeShown(QStringLiteral("服务器连接失败"))) return true;
          time.clock.advance(250ms);
          return false;
        },
        60000));

    // The question has gone, unanswered; the failure stands on top of the classroom.
    settle();
    EXPECT_EQ(navigator().topPage(), classroom);
    EXPECT_TRUE(window->isVisible());
    const OverlayLayer::NoticeId failure = EasyOverlay::instance().entries().back().id;
    const QImage shot = screenshot(QStringLiteral("classroom_reconnect_failed_after_") +
                                   QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
    EXPECT_TRUE(kelvo::testing::noticeShownUncovered(shot, *window, *window->overlay(), failure));
    advance(1900ms);
    EXPECT_EQ(navigator().topPage(), classroom);
    EXPECT_TRUE(kelvo::testing::noticeShownUncovered(window->grab().toImage(), *window, *window->overlay(), failure));

    // Then the classroom closes onto the page beneath, in a window that stays open.
    advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return navigator().depth() == 1; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->overlay()->placedNoticeTexts().isEmpty());
    EXPECT_EQ(RoomSystem::instance().runningTimerCount(), 0);
  }
}

TEST_F(ClassroomEndToEndTest, ClosingTheWindowEndsTheBroadcastAndLeavesTheRoom) {
  openClassroom();
  ASSERT_TRUE(waitUntil([&] { return tilesShowPictures(1); }));
  ASSERT_TRUE(waitUntil([] { return RoomSystem::instance().roomModel()->roomInfo->livePushAddr.has_value(); }));
  page().bottomBar()->classButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !server->mergeTasks().isEmpty(); }));

  window->close();
  auto* alert = qobject_cast<AlertDialog*>(navigator().topPage());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "您确定要结束上课吗?");
  alert->cancelButton()->click();
  settle();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(server->openConnections(), 1);

  window->close();
  qobject_cast<AlertDialog*>(navigator().topPage())->confirmButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
  ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
  EXPECT_TRUE(server->mergeTasks().last().isEmpty());
  EXPECT_EQ(RoomSystem::instance().runningTimerCount(), 0);
  EXPECT_TRUE(waitUntil([] { return !sim::EngineLoaded(); }));
  EXPECT_FALSE(RoomSystem::instance().roomModel()->roomInfo->living.value());
}

TEST_F(ClassroomEndToEndTest, AFailedPushAddressRequestRefusesToStartTheClassAndAsksAgain) {
  backend->setReply(QStringLiteral("/Teacher/getPushUrL"),
                    kelvo::testing::FakeBackend::Reply(kelvo::testing::FakeBackend::Mode::httpStatus, QStringLiteral("500")));
  openClassroom();
  ASSERT_TRUE(waitUntil([&] { return tilesShowPictures(1); }));
  ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/Teacher/getPushUrL"), QString()) == 1; }));
  settle(200);
  EXPECT_FALSE(RoomSystem::instance().roomModel()->roomInfo->livePushAddr.has_value());

  backend->setReply(QStringLiteral("/Teacher/getPushUrL"), kelvo::testing::FakeBackend::Reply());
  page().bottomBar()->classButton()->click();
  EXPECT_EQ(window->overlay()->toastText(), "未获取到直播推流地址，暂时无法开始上课");
  EXPECT_EQ(page().bottomBar()->classButton()->text(), "开始上课");
  EXPECT_FALSE(RoomSystem::instance().roomModel()->roomInfo->living.value());
  // The refusal asked again; with the address the class starts.
  ASSERT_TRUE(waitUntil([] { return RoomSystem::instance().roomModel()->roomInfo->livePushAddr.has_value(); }));
  EXPECT_TRUE(server->mergeTasks().isEmpty());
  page().bottomBar()->classButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !server->mergeTasks().isEmpty(); }));
  EXPECT_EQ(server->mergeTasks().last().value(QStringLiteral("output")).toObject().value(QStringLiteral("dst")).toString(),
            "rtmp://127.0.0.1/live/push-301");
}

class MobileClassroomEndToEndTest : public ClassroomEndToEndTest {
protected:
  void SetUp() override {
    mobile = true;
    ClassroomEndToEndTest::SetUp();
  }
};

TEST_F(MobileClassroomEndToEndTest, TheMemberDrawerOverTheFullScreenVideo) {
  openClassroom();
  ASSERT_TRUE(waitUntil([&] { return tilesShowPictures(1); }));
  server->sendUserContext(student(QStringLiteral("2002"), QStringLiteral("学生甲")));
  server->sendUserContext(student(QStringLiteral("2003"), QStringLiteral("学生乙")));
  ASSERT_TRUE(waitUntil([&] { return tilesShowPictures(3); })) << content().cameraTiles().size();
  page().bottomBar()->memberButton()->click();
  EndDrawer* drawer = page().memberDrawer();
  ASSERT_TRUE(drawer->isOpen());
  const QImage shot = screenshot(QStringLiteral("classroom_mobile_drawer"));
  const QRect panel(inWindow(drawer, drawer->panelRect().topLeft()), drawer->panelRect().size());
  EXPECT_EQ(panel.left(), 1280 - 320);
  // The white box with its rounded corner, over the dimmed video.
  EXPECT_EQ(shot.pixel(panel.left() + 40, 300), qRgb(255, 255, 255));
  EXPECT_NE(shot.pixel(panel.left() + 1, panel.top() + 1), qRgb(255, 255, 255));
  EXPECT_TRUE(isDark(shot.pixel(100, 600), 40));
  // The video under the dimmed part keeps its colours, darker.
  const QRgb dimmed = shot.pixel(inWindow(content().cameraTiles()[1], QPoint(100, 200)));
  EXPECT_LT(std::max({qRed(dimmed), qGreen(dimmed), qBlue(dimmed)}), 150);
  EXPECT_FALSE(isDark(dimmed, 20));
  // The bars hide after five seconds; the video fills the page.
  drawer->close();
  advance(5s);
  EXPECT_FALSE(page().topBar()->isVisible());
  EXPECT_EQ(content().size(), page().size());
}

}  // namespace
}  // namespace kelvo::classroom_ui
