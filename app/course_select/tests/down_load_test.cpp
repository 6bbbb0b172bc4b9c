// The download manager with scripted downloaders against the fake backend: the
// two-task limit also under quick requests, the save dialog, failures, the
// partial files of failed tasks and the loss of the network.
#include "backend_fixture.h"
#include "course_select/download/down_load.h"
#include "course_select/download/download_file_name.h"
#include "fake_connectivity.h"
#include "scripted_downloader.h"
#include "core/services/clock.h"
#include "core/services/event_bus.h"
#include "core/views/toast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kelvo;
using namespace kelvo::course_select;
using namespace kelvo::testing;
using State = LessonDownloader::State;
using kelvo::course_select::testing::ScriptedDownloader;
using kelvo::course_select::testing::ScriptedDownloaders;

namespace {

// Drives the one shared DownLoad manager with its outer edges replaced: downloaders obey the test,
// the save dialog answers at once, and toasts and download events are collected in lists. The
// manager outlives each test, so it is reset before and after.
class DownLoadTest : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    signIn();
    // Comes before the factory and the chooser are installed, so the test starts from a manager
    // without tasks or requests.
    manager().resetForTesting();
    manager().setDownloaderFactory([this] { return downloaders.make(); });
    // Stands for the save dialog. An empty optional means cancelled; otherwise just the file name
    // of the suggestion is kept and placed in the temporary folder, so no test writes to the real
    // downloads folder.
    manager().setSaveFileChooser([this](const QString& suggested) {
      suggestions << suggested;
      if (cancelDialog) return QtFuture::makeReadyFuture(std::optional<QString>());
      return QtFuture::makeReadyFuture(std::optional<QString>(folder.filePath(QFileInfo(suggested).fileName())));
    });
    // Toast is shared and this connection has no receiver object that would end it, so TearDown
    // must disconnect it before the captured fixture goes.
    toastConnection = QObject::connect(&Toast::instance(), &Toast::shown, [this](const QString& text) { toasts << text; });
    events.on(EventNames::download, this, "downloads", [this](const QVariant& payload) {
      // An event without a task marks a start and is stored as null; an event with one marks an
      // end.
      ended.push_back(payload.canConvert<DownloadTask>() ? payload.value<DownloadTask>() : nullptr);
    });
  }
  void TearDown() override {
    // The listeners go first, so whatever the reset may report cannot reach a fixture that is
    // being taken down.
    QObject::disconnect(toastConnection);
    events.clear();
    manager().resetForTesting();
    BackendTest::TearDown();
  }

  static DownLoad& manager() { return DownLoad::instance(); }

  std::shared_ptr<ScheduleModel> lesson(const QString& id, bool withDevice = true) {
    // Starts from the backend's first recorded lesson and replaces what the tests tell apart. Each
    // call makes its own object, so tests can compare lessons by pointer.
    auto made = std::make_shared<ScheduleModel>(ScheduleModel::fromJson(
        fakeBackendData(QStringLiteral("/CourseiSession/getCourseNvodList"))["list"][0]));
    made->id = id;
    made->name = QStringLiteral("第") + id + QStringLiteral("课");
    made->dayText = QStringLiteral("2023-5-4");
    // An empty list of devices, not an absent one.
    if (!withDevice) made->device_sn = std::vector<std::optional<DeviceSnModel>>{};
    return made;
  }
  // Waits until `count` downloaders were made (their address and file are known).
  void waitForDownloaders(size_t count) {
    // `count` is the total since the test began, not the number of new ones. The assertion leaves
    // just this helper.
    ASSERT_TRUE(spinUntil([&] { return downloaders.made.size() >= count; })) << downloaders.made.size();
  }
  // Starts a download of `item` and lets it run.
  ScriptedDownloader& runDownload(const std::shared_ptr<ScheduleModel>& item) {
    // Earlier downloaders stay in the list, so the wait is for one more than before and the new
    // one is the last. This needs no other request to be under way, or the last could belong to
    // another lesson.
    const size_t before = downloaders.made.size();
    manager().addTask(item, QStringLiteral("1683129600"));
    waitForDownloaders(before + 1);
    ScriptedDownloader& downloader = *downloaders.made.back();
    downloader.answerStart(true);
    // The answer to the start is handled in the event loop; once the lesson reads downloading, the
    // task is recorded.
    spinUntil([&] { return item->downloadState == DownLoadState::downloading; });
    return downloader;
  }

  QTemporaryDir folder;
  ScriptedDownloaders downloaders;
  QStringList suggestions;
  bool cancelDialog = false;
  QStringList toasts;
  QMetaObject::Connection toastConnection;
  EventSubscriptions events;
  std::vector<DownloadTask> ended;  // null for a start
  FakeConnectivityMonitor network;
};

TEST_F(DownLoadTest, TwoQuickRequestsHoldBothSlotsSoAThirdIsRefusedBeforeAnyStarts) {
  const auto first = lesson("701"), second = lesson("702"), third = lesson("703");
  // All three calls come without running the event loop between them, so none of the requests can
  // have moved on when the third is made.
  manager().addTask(first, QStringLiteral("1683129600"));
  manager().addTask(second, QStringLiteral("1683129600"));
  manager().addTask(third, QStringLiteral("1683129600"));
  // Nothing has started yet, and still the third request finds no slot.
  EXPECT_TRUE(manager().downloadTasks().empty());
  // A slot is taken from the request on, not from the start of the download; counting only running
  // tasks would have let the third through.
  EXPECT_EQ(manager().pendingRequests(), 2);
  EXPECT_EQ(toasts, QStringList({DownLoad::fullText}));

  waitForDownloaders(2);
  for (ScriptedDownloader* downloader : downloaders.made) downloader->answerStart(true);
  ASSERT_TRUE(spinUntil([&] { return manager().downloadTasks().size() == 2; }));
  // The two requests have become two tasks, so the limit is still used up, now by tasks instead of
  // requests.
  EXPECT_EQ(manager().pendingRequests(), 0);
  EXPECT_EQ(first->downloadState, DownLoadState::downloading);
  EXPECT_EQ(second->downloadState, DownLoadState::downloading);
  EXPECT_EQ(third->downloadState, DownLoadState::normal);
  EXPECT_EQ(ended, (std::vector<DownloadTask>{nullptr, nullptr}));
  EXPECT_EQ(downloaders.made[0]->url, QStringLiteral("http://127.0.0.1/vod/702.m3u8"));
  // The address request named the day, the lesson and its first device.
  const RecordedRequest& asked = backend->requests().back();
  EXPECT_EQ(asked.path, QStringLiteral("/api/Device/getNvodUrl"));
  EXPECT_EQ(asked.field(QStringLiteral("date_time")), QStringLiteral("1683129600"));
  EXPECT_EQ(asked.field(QStringLiteral("device_sn")), QStringLiteral("SN-301-A"));

  // Refused again, this time because of running tasks: a second toast and no third downloader.
  manager().addTask(third, QStringLiteral("1683129600"));
  EXPECT_EQ(toasts.size(), 2);
  EXPECT_EQ(downloaders.made.size(), 2u);

  // One ends: its slot is free again, and its file stays.
  downloaders.made[0]->writePart();
  const QString finishedPath = downloaders.made[0]->path;
  downloaders.made[0]->setState(State::complete);
  // Two starts and one end make three. The event comes within setState, so no wait is needed.
  ASSERT_EQ(ended.size(), 3u);
  ASSERT_TRUE(ended.back());
  // The two address requests run side by side, so the first downloader made
  // belongs to whichever lesson's answer came back first.
  const auto done = ended.back()->lesson;
  ASSERT_TRUE(done == first || done == second);
  EXPECT_EQ(done->downloadState, DownLoadState::complete);
  EXPECT_EQ((done == first ? second : first)->downloadState, DownLoadState::downloading);
  EXPECT_EQ(ended.back()->filePath, downloaders.made[0]->path);
  EXPECT_EQ(downloaders.made[0]->stops, 1);
  EXPECT_EQ(manager().downloadTasks().size(), 1u);
  // The condition is never true, so this just runs the event loop for 50 ms. A removal put off
  // until later would have happened by then.
  spinUntil([] { return false; }, 50);
  EXPECT_TRUE(QFile::exists(finishedPath));

  // The same lesson that was refused twice now gets the free slot, with no further toast.
  runDownload(third);
  EXPECT_EQ(manager().downloadTasks().size(), 2u);
  EXPECT_EQ(toasts.size(), 2);
}

TEST_F(DownLoadTest, TheSaveDialogSuggestsASafeNameInTheDownloadsFolderAndMayBeCancelled) {
  const auto item = lesson("701");
  // A name with a step to the parent folder and a slash, which would lead out of the downloads
  // folder if it were used as it stands.
  item->name = QStringLiteral("../课/一");
  cancelDialog = true;
  manager().addTask(item, QStringLiteral("1683129600"));
  ASSERT_TRUE(spinUntil([&] { return !suggestions.isEmpty(); }));
  // Gives a downloader or a toast that wrongly followed the cancel 50 ms to appear before the
  // checks below.
  spinUntil([] { return false; }, 50);
  const QString expectedName = downloadFileName(*item->name, "2023-5-4", Clock::instance().msecsSinceEpoch());
  EXPECT_EQ(QFileInfo(suggestions[0]).fileName(), expectedName);
  // The literal pins the form of the name, which the comparison with downloadFileName alone would
  // not: both slashes become underscores and the leading dots are gone. Both checks need the clock
  // to read the same as when the name was made.
  EXPECT_EQ(QFileInfo(suggestions[0]).fileName(), QString("_课_一_2023-5-4_%1.mp4").arg(Clock::instance().msecsSinceEpoch()));
  EXPECT_EQ(QFileInfo(suggestions[0]).absolutePath(),
            QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).absolutePath());
  // Cancelled: no downloader, no message, no change, and the slot is free.
  EXPECT_TRUE(downloaders.made.empty());
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(item->downloadState, DownLoadState::normal);
  EXPECT_EQ(manager().pendingRequests(), 0);
  EXPECT_TRUE(ended.empty());
}

TEST_F(DownLoadTest, ALongLessonNameStillGivesAFileTheDiskTakes) {
  const auto item = lesson("701");
  // This character takes 3 bytes in UTF-8, so 100 of them make 300.
  item->name = QString(100, QChar(0x8BFE));  // 300 bytes of UTF-8 before the day and time
  ScriptedDownloader& downloader = runDownload(item);
  ASSERT_EQ(suggestions.size(), 1);
  const QString name = QFileInfo(downloader.path).fileName();
  // The limit is in bytes, so the length in characters would not do here.
  EXPECT_LE(name.toUtf8().size(), maxFileNameBytes);
  EXPECT_TRUE(name.endsWith(QStringLiteral("_2023-5-4_%1.mp4").arg(Clock::instance().msecsSinceEpoch())));
  // The cut falls on the lesson name, and the day, time and ending stay whole. At least 70
  // characters remain: 210 bytes, plus 27 for an ending with a 13-digit time, make 237.
  EXPECT_TRUE(name.startsWith(QString(70, QChar(0x8BFE))));
  // The file can be written where the dialog put it, and the download completes.
  downloader.writePart();
  EXPECT_TRUE(QFileInfo(downloader.path).size() > 0);
  downloader.setState(State::complete);
  EXPECT_EQ(item->downloadState, DownLoadState::complete);
}

TEST_F(DownLoadTest, FailedStepsEndTheRequestWithTheirMessageAndFreeTheSlot) {
  // A lesson without a device.
  manager().addTask(lesson("701", false), QStringLiteral("1683129600"));
  // Checked without a wait: this failure comes within addTask.
  EXPECT_EQ(toasts, QStringList({QStringLiteral("下载失败")}));
  EXPECT_EQ(manager().pendingRequests(), 0);

  // The backend refuses the address.
  backend->setReply(QStringLiteral("/Device/getNvodUrl"), FakeBackend::Reply(FakeBackend::Mode::errnoText, "40001", "没有回放"));
  manager().addTask(lesson("702"), QStringLiteral("1683129600"));
  // This message comes with the backend's answer, so here the test has to wait.
  ASSERT_TRUE(spinUntil([&] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts.back(), QStringLiteral("没有回放"));
  EXPECT_EQ(manager().pendingRequests(), 0);
  // Back to the normal answer, or the next step would fail at the address and never reach a
  // downloader.
  backend->setReply(QStringLiteral("/Device/getNvodUrl"), FakeBackend::Reply());

  // The native side does not start the task: nothing recorded, nothing said.
  const auto refused = lesson("703");
  manager().addTask(refused, QStringLiteral("1683129600"));
  // The first downloader of the whole test: the two failures above ended before one was made.
  waitForDownloaders(1);
  downloaders.made[0]->answerStart(false);
  ASSERT_TRUE(spinUntil([&] { return manager().pendingRequests() == 0; }));
  EXPECT_TRUE(manager().downloadTasks().empty());
  EXPECT_EQ(refused->downloadState, DownLoadState::normal);
  EXPECT_EQ(toasts.size(), 2);
  EXPECT_TRUE(ended.empty());
}

TEST_F(DownLoadTest, AFailedDownloadLosesItsPartialFileAndItsListener) {
  const auto item = lesson("701");
  ScriptedDownloader& downloader = runDownload(item);
  downloader.writePart();
  downloader.reportProgress();
  // The one event is the start; progress raises none.
  EXPECT_EQ(ended.size(), 1u);
  downloader.setState(State::error);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended.back()->lesson->downloadState, DownLoadState::error);
  EXPECT_TRUE(manager().downloadTasks().empty());
  EXPECT_EQ(downloader.stops, 1);
  // Detached: later changes of the stopped downloader reach nobody.
  const QString path = downloader.path;
  downloader.setState(State::complete);
  // Still two events, and the lesson below keeps its error although the downloader now reports
  // complete.
  EXPECT_EQ(ended.size(), 2u);
  EXPECT_EQ(item->downloadState, DownLoadState::error);
  EXPECT_FALSE(QFile::exists(path));
  // Stopped, the downloader is dropped; the task stays for the banner.
  EXPECT_FALSE(ended.back()->downloader);
  // The task outlives its downloader and still carries the path, even though the file is gone.
  EXPECT_EQ(ended.back()->filePath, path);
}

TEST_F(DownLoadTest, ADownloaderThatEndsWhileStartingIsNotRecorded) {
  const auto item = lesson("701");
  manager().addTask(item, QStringLiteral("1683129600"));
  waitForDownloaders(1);
  ScriptedDownloader& downloader = *downloaders.made[0];
  downloader.setState(State::start);
  // The error arrives before the answer to the start. The later yes must not turn the ended
  // download into a running task.
  downloader.setState(State::error);
  downloader.answerStart(true);
  ASSERT_TRUE(spinUntil([&] { return manager().pendingRequests() == 0; }));
  EXPECT_TRUE(manager().downloadTasks().empty());
  // The error stays on the lesson; the late answer does not set it to downloading.
  EXPECT_EQ(item->downloadState, DownLoadState::error);
  // Both slots are free.
  runDownload(lesson("702"));
  // Both lessons run at once, which would fail if the ended request still held a slot.
  runDownload(lesson("703"));
  EXPECT_EQ(manager().downloadTasks().size(), 2u);
}

TEST_F(DownLoadTest, NetworkLossFailsEveryRunningDownloadWithOneMessage) {
  network.goOffline();
  // The network must be back before the downloads below are started.
  network.goOnline();
  EXPECT_TRUE(toasts.isEmpty());  // nothing ran

  const auto first = lesson("701"), second = lesson("702");
  ScriptedDownloader& a = runDownload(first);
  ScriptedDownloader& b = runDownload(second);
  a.writePart();
  b.writePart();
  // Drops the two start events, so the list holds just what the loss of the network causes.
  ended.clear();
  network.goOffline();
  ASSERT_EQ(ended.size(), 2u);
  // The tasks end in the order they were started; runDownload finishes one start before the next,
  // so that order is fixed.
  EXPECT_EQ(ended[0]->lesson, first);
  EXPECT_EQ(ended[1]->lesson, second);
  EXPECT_EQ(first->downloadState, DownLoadState::error);
  EXPECT_EQ(second->downloadState, DownLoadState::error);
  EXPECT_TRUE(manager().downloadTasks().empty());
  // One toast for two failed downloads.
  EXPECT_EQ(toasts, QStringList({DownLoad::networkLostText}));
  EXPECT_EQ(a.stops, 1);
  EXPECT_EQ(b.stops, 1);
  // The stopped downloaders' own error reports come too late to count twice.
  const QString pathA = a.path, pathB = b.path;
  a.setState(State::error);
  EXPECT_EQ(ended.size(), 2u);
  // The partial files are waited for, as their removal need not be done when goOffline returns.
  ASSERT_TRUE(spinUntil([&] { return !QFile::exists(pathA) && !QFile::exists(pathB); }));
  network.goOnline();
  network.goOffline();
  // A second loss with nothing running adds no message.
  EXPECT_EQ(toasts.size(), 1);
}

}  // namespace
