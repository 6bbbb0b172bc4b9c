// The container-convert object over scripted remux jobs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fake_engine.h"
#include "zevo_player/zevo_container_convert.h"

namespace zevo_player_test {
namespace {

using Lines = std::vector<std::string>;
using ZEVO::CONTAINER::ZEVOContainerConvert;

// Checks the container-convert object against remux jobs scripted in the fake engine. The fixture
// builds a fresh object per test, a script fixes what the job's worker thread will report, and
// this listener turns the resulting callbacks into text lines. Because reports arrive on that
// worker, tests wait for a number of lines before they compare. A mutex guards the lines, and the
// condition variable wakes the waiting test.
class RemuxListener final : public ZEVO::CONTAINER::ZEVOContainerConvertMsgCallback {
 public:
  void onRemuxProgress(int32_t progress, int64_t user) override { Add("progress " + std::to_string(progress), user); }
  void onRemuxComplete(int32_t code, int64_t user) override { Add("complete " + std::to_string(code), user); }

  bool WaitForLines(size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so lines that came in earlier count. The ten
    // seconds bound a failing test; a passing one goes on as soon as the count is reached.
    return added_.wait_for(lock, std::chrono::seconds(10), [&] { return lines_.size() >= count; });
  }
  Lines lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Written under the mutex but read directly, so read it after stopRemux, when the worker has
  // ended.
  int64_t last_user = 0;

 private:
  void Add(std::string line, int64_t from) {
    {
      std::lock_guard lock(mutex_);
      last_user = from;
      lines_.push_back(std::move(line));
    }
    // Notified after the lock is released, so the woken test can take the mutex at once.
    added_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable added_;
  Lines lines_;
};

class ContainerConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_engine::Reset();
    convert = CreateContainerObj();
    ASSERT_NE(convert, nullptr);
  }
  // Stops, closes and releases after each test, including those that have already stopped or
  // closed, so repeating these calls must do no harm. The job count is checked before Reset, and a
  // job left open shows up here.
  void TearDown() override {
    convert->stopRemux();
    convert->close();
    convert->releaseContainer();
    EXPECT_EQ(fake_engine::LiveTranscodeJobs(), 0);
    fake_engine::Reset();
  }
  int32_t Start(const char* url = "https://cdn.test/a.m3u8", int64_t start = 0, int64_t end = 0,
                const char* path = "/tmp/a.mp4") {
    return convert->startRemux(url, start, end, "", 2, path);
  }

  ZEVOContainerConvert* convert = nullptr;
  // A member of the fixture, so it outlives the worker that TearDown stops.
  RemuxListener listener;
};

TEST_F(ContainerConvert, ReportsProgressAndCompletionFromTheRemuxThread) {
  ASSERT_EQ(convert->create(), 0);
  convert->setMsgCallback(&listener, 42);
  // In each pair the first number is the kind of report: 1 is progress with its value, 0 is
  // completion. The last pair has a kind that the object does not translate, so six reports give
  // five lines.
  fake_engine::ScriptRemux({{1, 0}, {1, 50}, {1, 99}, {1, 100}, {0, 0}, {7, 7}}, false);
  EXPECT_EQ(Start(), 0);
  ASSERT_TRUE(listener.WaitForLines(5));
  // Ends the worker, so the list can no longer grow while it is compared.
  convert->stopRemux();
  EXPECT_EQ(listener.lines(), (Lines{"progress 0", "progress 50", "progress 99", "progress 100", "complete 0"}));
  EXPECT_EQ(listener.last_user, 42);
  const auto start = fake_engine::CallsNamed("Trancode_startRemux");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].values[0], 0);
  EXPECT_EQ(start[0].values[1], 0);
  EXPECT_EQ(start[0].values[2], 2);
  // Index 3 is the user value of the engine call. It must be the object's address and not the
  // listener's 42, because the engine's reports go to the object first.
  EXPECT_GT(start[0].values[3], 0) << "the object as user value";
}

TEST_F(ContainerConvert, FailureIsACompletionWithMinusOne) {
  ASSERT_EQ(convert->create(), 0);
  convert->setMsgCallback(&listener, 1);
  fake_engine::ScriptRemux({{-1, 0}}, false);
  EXPECT_EQ(Start(), 0);
  ASSERT_TRUE(listener.WaitForLines(1));
  EXPECT_EQ(listener.lines(), Lines{"complete -1"});
}

TEST_F(ContainerConvert, RefusesBadRequestsWithoutCallingTheEngine) {
  ASSERT_EQ(convert->create(), 0);
  convert->setMsgCallback(&listener, 1);
  const struct {
    const char* url;
    int64_t start, end;
    const char* path;
  } refused[] = {
      {"", 0, 0, "/tmp/a.mp4"},       {nullptr, 0, 0, "/tmp/a.mp4"},        {"https://h/a", 0, 0, ""},
      {"https://h/a", 0, 0, nullptr}, {"https://h/a", -1, 0, "/tmp/a.mp4"}, {"https://h/a", 0, -1, "/tmp/a.mp4"},
  };
  for (const auto& r : refused) EXPECT_EQ(Start(r.url, r.start, r.end, r.path), -1);
  // The checks must come before the engine call: a refused request leaves no trace among the
  // recorded calls.
  EXPECT_TRUE(fake_engine::CallsNamed("Trancode_startRemux").empty());
}

TEST_F(ContainerConvert, OneRemuxUntilStoppedThenAnother) {
  ASSERT_EQ(convert->create(), 0);
  convert->setMsgCallback(&listener, 1);
  fake_engine::ScriptRemux({{0, 0}}, false);
  EXPECT_EQ(Start(), 0);
  ASSERT_TRUE(listener.WaitForLines(1));
  // Completion alone does not free the object for another remux; stopRemux does.
  EXPECT_EQ(Start(), -1) << "completed but not stopped";
  EXPECT_EQ(convert->stopRemux(), 0);
  EXPECT_EQ(Start(), 0);
  ASSERT_TRUE(listener.WaitForLines(2));
}

TEST_F(ContainerConvert, StopDuringARemuxReportsNothingMore) {
  ASSERT_EQ(convert->create(), 0);
  convert->setMsgCallback(&listener, 1);
  // The true keeps the worker waiting after its one report, so the stop below meets a remux that
  // is still running.
  fake_engine::ScriptRemux({{1, 10}}, true);
  EXPECT_EQ(Start(), 0);
  ASSERT_TRUE(listener.WaitForLines(1));
  EXPECT_EQ(convert->stopRemux(), 0);
  EXPECT_EQ(convert->close(), 0);
  EXPECT_EQ(listener.lines(), Lines{"progress 10"});
}

TEST_F(ContainerConvert, EngineRefusalIsReportedNotSwallowed) {
  ASSERT_EQ(convert->create(), 0);
  convert->setMsgCallback(&listener, 1);
  // The refusal stays in force until it is set back to 0 below.
  fake_engine::SetStartRemuxResult(-1);
  EXPECT_EQ(Start(), -1);
  fake_engine::SetStartRemuxResult(0);
  fake_engine::ScriptRemux({{0, 0}}, false);
  EXPECT_EQ(Start(), 0) << "a refused start leaves the object ready";
  ASSERT_TRUE(listener.WaitForLines(1));
}

TEST_F(ContainerConvert, WithoutAJobEverythingIsHarmless) {
  // create fails and leaves the object without a job. Starting is then an error, while stopping
  // and closing succeed without reaching the engine.
  fake_engine::FailNextTranscodeCreate();
  EXPECT_EQ(convert->create(), -1);
  EXPECT_EQ(Start(), -1);
  EXPECT_EQ(convert->stopRemux(), 0);
  EXPECT_EQ(convert->close(), 0);
  EXPECT_TRUE(fake_engine::CallsNamed("Transcode_stopRemux").empty());
  EXPECT_TRUE(fake_engine::CallsNamed("Transcode_close").empty());
}

TEST_F(ContainerConvert, WithoutACallbackReportsAreDropped) {
  ASSERT_EQ(convert->create(), 0);
  fake_engine::ScriptRemux({{1, 5}, {0, 0}}, false);
  EXPECT_EQ(Start(), 0);
  // Joins the worker, so any report it was going to make has been made before the list is checked.
  convert->stopRemux();
  EXPECT_TRUE(listener.lines().empty());
}

}  // namespace
}  // namespace zevo_player_test
