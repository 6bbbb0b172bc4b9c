// The download channel: task ids, remux starts and the task's events.
#include <gtest/gtest.h>

#include "fake_engine.h"
#include "player_plugin_harness.h"

namespace zevo_player_plugin_test {
namespace {

using toolkit::EncodableMap;
using toolkit::EncodableValue;
using Events = std::vector<EncodableValue>;

// A valid start that the tests change one entry at a time. Start and end 0 ask for the whole
// lesson, and the key is an explicit null, as the codec carries it, rather than an absent entry.
EncodableMap RemuxArguments() {
  return {{"url", "https://cdn.test/a.m3u8"},
          {"path", "/tmp/lesson.mp4"},
          {"start", int32_t{0}},
          {"end", int32_t{0}},
          {"key", EncodableValue()}};
}

// Runs the plugin against the fake engine, whose state is global and is therefore reset on both
// sides of each test. The plugin is held by pointer so that TearDown can destroy it early and then
// check that no transcode job outlived it.
class DownloadChannel : public ::testing::Test {
 protected:
  void SetUp() override { fake_engine::Reset(); }
  void TearDown() override {
    // Destroying the plugin has to come before the count, and the count before the reset, or the
    // leak check would prove nothing.
    plugin.reset();
    EXPECT_EQ(fake_engine::LiveTranscodeJobs(), 0) << "every task is stopped and closed";
    fake_engine::Reset();
  }

  Reply Start(EncodableMap arguments = RemuxArguments()) {
    return plugin->Call(kDownloadChannel, "startRemux", arguments);
  }
  // Runs the platform tasks and drains the task's channel until enough events came. The result of
  // the wait is ignored: if it ends short, the caller's comparison fails and prints what did
  // arrive. It may also return more than count when several come in one batch.
  Events WaitForEvents(int64_t task, size_t count) {
    Events events;
    plugin->runner.RunUntil([&] {
      auto more = plugin->TakeEvents(TaskEvents(task));
      events.insert(events.end(), more.begin(), more.end());
      return events.size() >= count;
    });
    return events;
  }

  std::unique_ptr<PluginHarness> plugin = std::make_unique<PluginHarness>();
};

// An id is used up by a refused start too: the first start gets 1, the one without a range uses 2
// and answers -1, and the next gets 3. Ids are int64 while the failure answer is an int32.
TEST_F(DownloadChannel, TaskIdsCountEveryStartAndFailuresAnswerMinusOne) {
  fake_engine::ScriptRemux({}, true);
  EncodableMap without_range = RemuxArguments();
  without_range.erase(EncodableValue("start"));
  without_range.erase(EncodableValue("end"));

  EXPECT_EQ(Start().value, EncodableValue(int64_t{1}));
  EXPECT_EQ(Start(without_range).value, EncodableValue(int32_t{-1})) << "start and end -1 are refused";
  EXPECT_EQ(Start().value, EncodableValue(int64_t{3}));
  // Fails one create only. The start after it is refused for another reason, its missing path.
  fake_engine::FailNextTranscodeCreate();
  EXPECT_EQ(Start().value, EncodableValue(int32_t{-1}));
  EncodableMap no_path = RemuxArguments();
  no_path.erase(EncodableValue("path"));
  EXPECT_EQ(Start(no_path).value, EncodableValue(int32_t{-1}));
  EXPECT_EQ(fake_engine::LiveTranscodeJobs(), 2) << "failed starts keep nothing";

  // Of the five starts only the two good ones got as far as the engine's remux call, so the
  // failures are caught before it.
  const auto starts = fake_engine::CallsNamed("Trancode_startRemux");
  ASSERT_EQ(starts.size(), 2u);
  // The recorded text joins url, key and path with bars, so the empty key shows as two bars in a
  // row.
  EXPECT_EQ(starts[0].text, "https://cdn.test/a.m3u8||/tmp/lesson.mp4") << "a null key is read as empty";
  EXPECT_EQ(starts[0].values[2], 2) << "key type";
}

// Each scripted pair is a status and a percentage: status 1 becomes "progressChanged" with the
// percentage, 0 ends the task as a success, and a negative status, used in the next test, as a
// failure.
TEST_F(DownloadChannel, EventsBeforeTheFirstListenWaitAndArriveInOrder) {
  fake_engine::ScriptRemux({{1, 10}, {1, 99}, {1, 100}, {0, 0}}, false);
  const Reply started = Start();
  ASSERT_EQ(started.value, EncodableValue(int64_t{1}));
  // The remux may well be over before the application subscribes.
  ASSERT_TRUE(plugin->runner.RunUntil([] { return fake_engine::RemuxReportsSent() == 4; }));
  // Runs the tasks the reports have queued while nobody listens yet. The events must then be
  // waiting in the task's stream, not merely in the runner's queue.
  plugin->runner.RunPending();
  plugin->Listen(TaskEvents(1));
  EXPECT_EQ(WaitForEvents(1, 4),
            (Events{Event("progressChanged", {{"progress", int32_t{10}}}),
                    Event("progressChanged", {{"progress", int32_t{99}}}),
                    Event("progressChanged", {{"progress", int32_t{100}}}), Event("completion", {{"success", true}})}));
  // Stopping a task that has already completed still answers null.
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "stopRemux", EncodableMap{{"taskID", int64_t{1}}}).IsNull());
}

// Listens right after the start, so the event may come before or after the subscription; the
// stream has to deliver it in both cases.
TEST_F(DownloadChannel, FailureCompletesWithSuccessFalse) {
  fake_engine::ScriptRemux({{-1, 0}}, false);
  ASSERT_EQ(Start().value, EncodableValue(int64_t{1}));
  plugin->Listen(TaskEvents(1));
  EXPECT_EQ(WaitForEvents(1, 1), Events{Event("completion", {{"success", false}})});
}

// Waiting is meant for the first listener alone. Once that one has cancelled, a new subscription
// begins with nothing.
TEST_F(DownloadChannel, AfterTheFirstListenerLeavesEventsAreDropped) {
  fake_engine::ScriptRemux({{1, 10}}, true);
  ASSERT_EQ(Start().value, EncodableValue(int64_t{1}));
  plugin->Listen(TaskEvents(1));
  // Makes sure the only scripted event has been delivered before the cancel, so that an empty list
  // afterwards means it was not replayed.
  EXPECT_EQ(WaitForEvents(1, 1).size(), 1u);
  plugin->Cancel(TaskEvents(1));
  plugin->Listen(TaskEvents(1));
  EXPECT_EQ(plugin->TakeEvents(TaskEvents(1)), Events{}) << "nothing is replayed to a later listener";
}

TEST_F(DownloadChannel, StopDuringARemuxSendsNoCompletion) {
  fake_engine::ScriptRemux({{1, 5}}, true);
  ASSERT_EQ(Start().value, EncodableValue(int64_t{1}));
  plugin->Listen(TaskEvents(1));
  EXPECT_EQ(WaitForEvents(1, 1).size(), 1u);
  // The id was answered as int64 but is sent back here as int32; both widths must find the task.
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "stopRemux", EncodableMap{{"taskID", int32_t{1}}}).IsNull());
  EXPECT_EQ(fake_engine::LiveTranscodeJobs(), 0);
  // Anything the stopped task had still queued is run now. Without this, a late completion could
  // sit unseen in the runner and the check below would pass for the wrong reason.
  plugin->runner.RunPending();
  EXPECT_EQ(plugin->TakeEvents(TaskEvents(1)), Events{});
}

// Unknown ids and a missing id answer null. The known methods insist on a map, but an unknown
// method is reported as not implemented even without one, unlike on the player channel, which
// checks for the map first.
TEST_F(DownloadChannel, RepliesForUnknownTasksMethodsAndArguments) {
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "stopRemux", EncodableMap{{"taskID", int64_t{77}}}).IsNull());
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "stopRemux", EncodableMap{}).IsNull());
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "stopRemux").IsBadArguments());
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "startRemux", "text").IsBadArguments());
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "pauseRemux", EncodableMap{}).not_implemented);
  EXPECT_TRUE(plugin->Call(kDownloadChannel, "pauseRemux").not_implemented);
}

// Neither task is stopped here on purpose: the real check is in TearDown, where destroying the
// plugin has to bring the two live jobs down to zero.
TEST_F(DownloadChannel, RunningTasksStopWhenThePluginGoes) {
  fake_engine::ScriptRemux({}, true);
  ASSERT_EQ(Start().value, EncodableValue(int64_t{1}));
  ASSERT_EQ(Start().value, EncodableValue(int64_t{2}));
  EXPECT_EQ(fake_engine::LiveTranscodeJobs(), 2);
}

}  // namespace
}  // namespace zevo_player_plugin_test
