// The downloader: its states against a scripted native side, and a real
// remux through the player plug-in of a lesson that nginx serves, checked
// with ffprobe.
#include "controller_test_support.h"
#include "player_client/download/downloader.h"
#include "kelvo_testing/fixtures.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/nginx_server.h"
#include "kelvo_testing/ports.h"
#include "kelvo_testing/temporary_directory.h"
#include "core/services/app_channels.h"
#include "toolkit_qt/host.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace kelvo::player_client {
namespace {

using kelvo::testing::FakePlayerNative;
using kelvo::testing::spinUntil;
using kelvo::testing::waitFor;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

const char* const kDownload = FakePlayerNative::download;

// The task id follows the same prefix that the download channel uses, so task 1 is heard on
// "events#1".
std::string taskEvents(int64_t id) { return "com.norvane.hearthnet/zevoplayer/download/events#" + std::to_string(id); }

// One downloader goes from ready through start and error back to ready, with the native side
// answering from a script.
TEST(DownloaderTest, StatesFollowTheTaskAndOnlyAReadyDownloaderStarts) {
  kelvo::testing::ensureApp();
  FakePlayerNative native;
  native.side().answer(kDownload, "startRemux", EncodableValue(int64_t{1}));
  native.offerEvents(taskEvents(1));
  Downloader downloader;
  EXPECT_EQ(downloader.value(), (DownloaderStatus{DownloaderState::ready, 0}));
  ASSERT_TRUE(waitFor(downloader.stop()));
  EXPECT_TRUE(native.side().calls().empty()) << "stop in state ready sends nothing";

  QFuture<bool> started = downloader.start(QStringLiteral("/tmp/a.mp4"), QStringLiteral("http://x/lesson.m3u8"));
  // The state changes within the call, before the native reply has been waited for.
  EXPECT_EQ(downloader.value().state, DownloaderState::start);
  ASSERT_TRUE(waitFor(started));
  EXPECT_TRUE(started.result());
  const auto& call = native.side().calls().back();
  // start and end are sent as int32 zeros and key as null whatever the caller passes, so these
  // values are fixed by the channel class.
  EXPECT_EQ(kelvo::testing::argumentOf(call, "start"), EncodableValue(int32_t{0}));
  EXPECT_EQ(kelvo::testing::argumentOf(call, "end"), EncodableValue(int32_t{0}));
  EXPECT_TRUE(kelvo::testing::argumentOf(call, "key").IsNull());
  EXPECT_EQ(kelvo::testing::argumentOf(call, "path"), EncodableValue("/tmp/a.mp4"));

  QFuture<bool> again = downloader.start(QStringLiteral("/tmp/b.mp4"), QStringLiteral("u"));
  // A start outside the ready state is refused with false; the call count stays at 1, so nothing
  // reached the native side.
  ASSERT_TRUE(waitFor(again));
  EXPECT_FALSE(again.result());
  EXPECT_EQ(native.count(kDownload, "startRemux"), 1);

  // The event is sent only once the listener is there, since the stream is opened after the task
  // id has arrived.
  ASSERT_TRUE(spinUntil([&] { return native.isListened(taskEvents(1)); }));
  native.send(taskEvents(1), EncodableValue(EncodableMap{{"event", "progressChanged"}, {"progress", int32_t{42}}}));
  ASSERT_TRUE(spinUntil([&] { return downloader.value().progress == 42; }));
  EXPECT_EQ(downloader.value().state, DownloaderState::start);
  // A completion with success false ends in the error state, not in complete.
  native.send(taskEvents(1), EncodableValue(EncodableMap{{"event", "completion"}, {"success", false}}));
  ASSERT_TRUE(spinUntil([&] { return downloader.value().state == DownloaderState::error; }));
  ASSERT_TRUE(waitFor(downloader.stop()));
  EXPECT_EQ(downloader.value(), (DownloaderStatus{DownloaderState::ready, 0}));
  // The id came as int64 1 and goes back as int32 1, because the sender narrows numbers that fit.
  EXPECT_EQ(kelvo::testing::argumentOf(native.side().calls().back(), "taskID"), EncodableValue(int32_t{1}));
  EXPECT_EQ(toString(DownloaderState::complete), QStringLiteral("DownloaderState.complete"));
}

TEST(DownloaderTest, ARefusedStartAnswersFalseAndStaysStarted) {
  kelvo::testing::ensureApp();
  FakePlayerNative native;
  // -1 is an integer, so the channel passes it on as an id; the downloader then answers false,
  // keeps -1 as its task id and does not return to ready.
  native.side().answer(kDownload, "startRemux", EncodableValue(int32_t{-1}));
  Downloader downloader;
  QFuture<bool> started = downloader.start(QStringLiteral("/tmp/a.mp4"), QString());
  ASSERT_TRUE(waitFor(started));
  EXPECT_FALSE(started.result());
  EXPECT_EQ(downloader.value().state, DownloaderState::start);
  EXPECT_EQ(downloader.taskId(), -1);
}

class DownloadEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    kelvo::testing::ensureApp();
    host = std::make_unique<toolkit::app::Host>(*qApp);
    host->registerPlugin(ZevoPlayerPluginRegisterWithRegistrar);
    AppChannels::setMessenger(&host->messenger());
  }
  void TearDown() override {
    // The messenger belongs to the host, so the pointer is cleared before the host goes.
    AppChannels::setMessenger(nullptr);
    host.reset();
  }

  // Runs one download to its end and returns the state it ended in. The checks are EXPECT because
  // ASSERT needs a void function.
  DownloaderState download(const std::string& url, const std::filesystem::path& target) {
    Downloader downloader;
    QFuture<bool> started = downloader.start(QString::fromStdString(target.string()), QString::fromStdString(url));
    EXPECT_TRUE(waitFor(started));
    EXPECT_TRUE(started.result());
    EXPECT_TRUE(spinUntil([&] { return downloader.value().state != DownloaderState::start; }, 60000));
    // Read before stop(), which puts the state back to ready.
    const DownloaderState ended = downloader.value().state;
    EXPECT_TRUE(waitFor(downloader.stop()));
    return ended;
  }

  std::unique_ptr<toolkit::app::Host> host;
};

TEST_F(DownloadEndToEnd, ALessonFromNginxIsRemuxedWithItsStreams) {
  const auto lesson = kelvo::testing::hlsVod();
  kelvo::testing::NginxServer nginx(lesson.parent_path());
  kelvo::testing::TemporaryDirectory out;
  const auto target = out.path() / "lesson.mp4";
  EXPECT_EQ(download(nginx.url("/index.m3u8"), target), DownloaderState::complete);
  const auto source = kelvo::testing::probeMedia(lesson.string());
  const auto copy = kelvo::testing::probeMedia(target.string());
  // These stop the test before the pointers are used below.
  ASSERT_NE(copy.video(), nullptr);
  ASSERT_NE(copy.audio(), nullptr);
  EXPECT_EQ(copy.video()->codecName, source.video()->codecName);
  EXPECT_EQ(copy.audio()->codecName, source.audio()->codecName);
  EXPECT_NEAR(copy.durationSeconds, source.durationSeconds, 0.1);
}

// With nothing serving the port, the start itself still succeeds, as download() expects, and the
// failure shows later in the state.
TEST_F(DownloadEndToEnd, AClosedPortEndsInError) {
  kelvo::testing::TemporaryDirectory out;
  const std::string url = "http://127.0.0.1:" + std::to_string(kelvo::testing::freeLoopbackPort()) + "/index.m3u8";
  EXPECT_EQ(download(url, out.path() / "lesson.mp4"), DownloaderState::error);
}

}  // namespace
}  // namespace kelvo::player_client
