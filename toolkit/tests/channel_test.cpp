// Method and event channels through the messenger hub and a queued task runner.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "toolkit/event_channel.h"
#include "toolkit/messenger_hub.h"
#include "toolkit/method_channel.h"
#include "toolkit/queued_task_runner.h"
#include "toolkit/standard_method_codec.h"

namespace toolkit {
namespace {

using Bytes = std::vector<uint8_t>;

// Both sides of the hub live in one thread here. Sending only queues work, and nothing is
// delivered until runner.RunPending() runs it. Tests play the application with raw bytes through
// hub.application() and the native side with channel objects on hub.native(), so both the encoding
// and the delivery order are checked.
class ChannelTest : public ::testing::Test {
 protected:
  // Sends a call from the application side and returns the raw reply once the
  // runner has delivered it.
  Bytes CallFromApplication(const std::string& channel, const std::string& method,
                            const EncodableValue& arguments = EncodableValue()) {
    // The optional tells an empty reply, which is a valid answer of zero bytes, from no reply at
    // all.
    std::optional<Bytes> reply;
    hub.application().Send(channel, StandardMethodCodec::EncodeMethodCall(MethodCall(method, arguments)),
                           [&reply](Bytes bytes) { reply = std::move(bytes); });
    // The queue has not been drained yet, so a reply at this point would mean that the handler ran
    // inside Send.
    EXPECT_FALSE(reply) << "answered inside Send";
    runner.RunPending();
    EXPECT_TRUE(reply) << "never answered";
    // The fallback for a missing reply is a lone 0xff, because an empty vector would satisfy the
    // tests that expect an empty reply.
    return reply.value_or(Bytes{0xff});
  }

  // Declared before the hub, which is built from it. Members are destroyed in reverse order, so
  // the runner also outlives the hub.
  QueuedTaskRunner runner;
  MessengerHub hub{runner};
};

// One handler covers the four ways to answer: success at once, an error with details, success from
// a later task, and not implemented. A channel without a handler is the fifth case.
TEST_F(ChannelTest, NativeHandlerAnswersWithEnvelopesOrEmpty) {
  const EncodableValue details = EncodableMap{{"what", int32_t{-1001}}};
  MethodChannel channel(&hub.native(), "com.zevocast.common");
  channel.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method_name() == "echo") {
      result->Success(call.arguments());
    } else if (call.method_name() == "fail") {
      result->Error("Bad Arguments", "Null constraints arguments received", details);
    } else if (call.method_name() == "later") {
      // The shared_ptr keeps the closure copyable, which a captured unique_ptr would not. This
      // task is posted while RunPending is already draining, so the same RunPending call has to
      // pick it up or the helper reports "never answered".
      runner.PostTask([result = std::shared_ptr<MethodResult>(std::move(result))] { result->Success(true); });
    } else {
      result->NotImplemented();
    }
  });

  const EncodableValue arguments = EncodableMap{{"appId", "a"}, {"logLevel", int32_t{2}}};
  EXPECT_EQ(CallFromApplication("com.zevocast.common", "echo", arguments),
            StandardMethodCodec::EncodeSuccessEnvelope(arguments));
  EXPECT_EQ(CallFromApplication("com.zevocast.common", "fail"),
            StandardMethodCodec::EncodeErrorEnvelope("Bad Arguments", "Null constraints arguments received", details));
  EXPECT_EQ(CallFromApplication("com.zevocast.common", "later"), StandardMethodCodec::EncodeSuccessEnvelope(true));
  // Not implemented and a channel nobody serves look alike on the wire: zero bytes. A null success
  // differs, being the two bytes {0, 0}.
  EXPECT_EQ(CallFromApplication("com.zevocast.common", "unknown"), Bytes{});
  EXPECT_EQ(CallFromApplication("no.such.channel", "any"), Bytes{});
}

TEST_F(ChannelTest, EveryMessageIsAnsweredExactlyOnce) {
  // Holds the result past the handler's return, so that the test decides when it is answered and
  // when it is destroyed.
  std::unique_ptr<MethodResult> kept;
  MethodChannel channel(&hub.native(), "c");
  channel.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method_name() == "drop") return;  // dropped unanswered: empty reply
    if (call.method_name() == "keep") kept = std::move(result);
  });
  EXPECT_EQ(CallFromApplication("c", "drop"), Bytes{});

  int replies = 0;
  // Sent directly, because CallFromApplication fails when draining the queue brings no reply,
  // which is what is expected here.
  hub.application().Send("c", StandardMethodCodec::EncodeMethodCall(MethodCall("keep", EncodableValue())),
                         [&replies](Bytes) { ++replies; });
  runner.RunPending();
  ASSERT_TRUE(kept);
  EXPECT_EQ(replies, 0);
  kept->Success();
  runner.RunPending();
  EXPECT_EQ(replies, 1);
  // With debug checks on, the statement must die in a child process, leaving this one untouched.
  // With NDEBUG it runs right here, and the count below then shows that the second answer was
  // ignored.
  EXPECT_DEBUG_DEATH(kept->Success(), "answered twice");
  // Destroying an unanswered result sends an empty reply, as "drop" showed. This one has been
  // answered, so its destruction must add nothing and the count stays at 1.
  kept.reset();
  runner.RunPending();
  EXPECT_EQ(replies, 1);

  // A call starts with its method name, a string with type byte 7, so 0xff cannot be decoded. The
  // sender still gets a reply, which takes the count from 1 to 2.
  hub.application().Send("c", Bytes{0xff}, [&replies](Bytes reply) {
    EXPECT_TRUE(reply.empty());
    ++replies;
  });
  runner.RunPending();
  EXPECT_EQ(replies, 2) << "an undecodable call is answered empty";
}

TEST_F(ChannelTest, BinaryReplyIgnoresASecondAnswer) {
  hub.native().SetMessageHandler("raw", [](Bytes, BinaryReply reply) {
    reply(Bytes{1});
    // In a build without debug checks this second call runs in the test process. Had it got
    // through, replies would hold {1} and {2} instead of just {1}.
    EXPECT_DEBUG_DEATH(reply(Bytes{2}), "answered twice");
  });
  std::vector<Bytes> replies;
  hub.application().Send("raw", Bytes{}, [&replies](Bytes reply) { replies.push_back(std::move(reply)); });
  runner.RunPending();
  EXPECT_EQ(replies, std::vector<Bytes>{Bytes{1}});
}

// Checks how raw replies map to the three result callbacks: an error envelope calls the error
// function, while an empty reply and an unserved channel both end as not implemented.
TEST_F(ChannelTest, InvokeMethodTowardsTheApplicationGetsItsAnswer) {
  const EncodableValue details = EncodableList{"x", int64_t{7}};
  hub.application().SetMessageHandler("com.zevocast.interactive", [&](Bytes message, BinaryReply reply) {
    const auto call = StandardMethodCodec::DecodeMethodCall(message);
    // A fatal assertion leaves only this lambda, not the test. The reply is then never called
    // explicitly, and the missing entry in seen shows up in the final comparison.
    ASSERT_TRUE(call);
    if (call->method_name() == "onListener") reply(StandardMethodCodec::EncodeErrorEnvelope("E", "m", details));
    else reply({});
  });
  MethodChannel channel(&hub.native(), "com.zevocast.interactive");
  std::vector<std::string> seen;
  // Builds a result whose callbacks log under the given label. The label is captured by value
  // because the callbacks run after record has returned; seen and details are locals of the test
  // and outlive the drain.
  auto record = [&seen, &details](std::string what) {
    return std::make_unique<MethodResultFunctions>(
        [&seen, what](const EncodableValue&) { seen.push_back(what + " success"); },
        [&seen, what, &details](const std::string& code, const std::string& message, const EncodableValue& got) {
          EXPECT_EQ(got, details);
          seen.push_back(what + " error " + code + " " + message);
        },
        [&seen, what] { seen.push_back(what + " not implemented"); });
  };
  channel.InvokeMethod("onListener", EncodableMap{{"type", int32_t{2}}}, record("a"));
  channel.InvokeMethod("other", EncodableValue(), record("b"));
  // This channel is a temporary and is gone before the queue is drained. Its result must still be
  // called, so a pending call may not depend on the channel object.
  MethodChannel(&hub.native(), "unserved").InvokeMethod("x", EncodableValue(), record("c"));
  runner.RunPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"a error E m", "b not implemented", "c not implemented"}));
}

// Four producers post 200 tasks each. The channel itself is used only inside those tasks, so the
// posting crosses threads but InvokeMethod does not.
TEST_F(ChannelTest, CallsPostedFromSeveralThreadsArriveInOrderOnThePlatformThread) {
  constexpr int kThreads = 4;
  constexpr int kCallsPerThread = 200;
  const auto platform = std::this_thread::get_id();
  std::vector<std::vector<int32_t>> received(kThreads);
  hub.application().SetMessageHandler("events", [&](Bytes message, BinaryReply reply) {
    EXPECT_EQ(std::this_thread::get_id(), platform);
    const auto call = StandardMethodCodec::DecodeMethodCall(message);
    const auto& args = *call->arguments().GetIf<EncodableMap>();
    // The maps were filled with int32_t values and the codec keeps integer widths, so
    // GetIf<int32_t> finds them. The thread number picks the list and the sequence number is
    // appended as it arrives.
    received[static_cast<size_t>(*args.at("thread").GetIf<int32_t>())].push_back(*args.at("seq").GetIf<int32_t>());
    reply(StandardMethodCodec::EncodeSuccessEnvelope());
  });
  MethodChannel channel(&hub.native(), "events");
  {
    std::vector<std::jthread> producers;  // joined at the end of this block
    for (int32_t t = 0; t < kThreads; ++t) {
      producers.emplace_back([&, t] {
        for (int32_t seq = 0; seq < kCallsPerThread; ++seq) {
          // The task runs after its producer has ended, so t and seq are copied. The channel can
          // be referenced because it lives until the end of the test.
          runner.PostTask([&channel, t, seq] {
            channel.InvokeMethod("onListener", EncodableMap{{"thread", t}, {"seq", seq}});
          });
        }
      });
    }
  }
  // All producers have been joined by now, so this single drain sees the complete queue of 800
  // tasks and also delivers the messages those tasks send.
  runner.RunPending();
  // Only the order within each producer is checked: entry i must be sequence number i. How the
  // four producers interleave depends on scheduling and is left open.
  for (const auto& sequence : received) {
    ASSERT_EQ(sequence.size(), static_cast<size_t>(kCallsPerThread));
    for (int32_t i = 0; i < kCallsPerThread; ++i) EXPECT_EQ(sequence[static_cast<size_t>(i)], i);
  }
}

// The second hub shares the fixture's runner, so its delivery task is still queued when the hub is
// destroyed. Draining afterwards must neither touch the dead hub nor call the reply callback.
TEST_F(ChannelTest, DestroyingTheHubDropsQueuedMessagesQuietly) {
  int replies = 0;
  {
    auto hub2 = std::make_unique<MessengerHub>(runner);
    MethodChannel(&hub2->native(), "c").SetMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<MethodResult> result) { result->Success(); });
    hub2->application().Send("c", StandardMethodCodec::EncodeMethodCall(MethodCall("m", EncodableValue())),
                             [&replies](Bytes) { ++replies; });
  }
  runner.RunPending();
  EXPECT_EQ(replies, 0);
}

// The application side of an event channel, written against the wire protocol.
class EventChannelTest : public ChannelTest {
 protected:
  static constexpr const char* kName = "com.norvane.hearthnet/zevoplayer/player/events#3";

  // Wires both ends before each test. The application end logs what arrives in events, and the
  // native end hands its sink to the test, which then sends events by hand.
  void SetUp() override {
    hub.application().SetMessageHandler(kName, [this](Bytes message, BinaryReply reply) {
      // A message without bytes marks the end of the stream. It is tested first because it would
      // not decode as an envelope.
      if (message.empty()) {
        events.push_back("done");
      } else {
        const auto envelope = StandardMethodCodec::DecodeEnvelope(message);
        ASSERT_TRUE(envelope);
        // Values are logged in debug form, so a string event keeps its quotes: new is stored as
        // "new" with the quotes included.
        events.push_back(envelope->IsSuccess() ? ToDebugString(envelope->value()) : "error " + envelope->error().code);
      }
      reply({});
    });
    channel = std::make_unique<EventChannel>(&hub.native(), kName);
    channel->SetStreamHandler(std::make_unique<StreamHandlerFunctions>(
        [this](const EncodableValue& arguments, std::unique_ptr<EventSink> events_sink)
            -> std::optional<StreamHandlerError> {
          // Returns before the sink is taken, so a refused listen leaves the sink member as it
          // was.
          if (arguments == EncodableValue("refuse")) return StreamHandlerError{"E", "refused", EncodableValue()};
          sink = std::move(events_sink);
          return std::nullopt;
        },
        [this](const EncodableValue&) -> std::optional<StreamHandlerError> {
          ++cancels;
          return std::nullopt;
        }));
  }

  // Members of this class are destroyed before those of the base fixture, so the channel goes
  // while the hub it points into still exists.
  std::unique_ptr<EventChannel> channel;
  std::unique_ptr<EventSink> sink;
  int cancels = 0;
  std::vector<std::string> events;
};

TEST_F(EventChannelTest, EventsFlowBetweenListenAndCancel) {
  EXPECT_EQ(CallFromApplication(kName, "listen"), StandardMethodCodec::EncodeSuccessEnvelope());
  ASSERT_TRUE(sink);
  sink->Success(EncodableMap{{"event", "prepared"}});
  sink->Error("code", "message");
  runner.RunPending();
  EXPECT_EQ(events, (std::vector<std::string>{R"({"event": "prepared"})", "error code"}));

  EXPECT_EQ(CallFromApplication(kName, "cancel"), StandardMethodCodec::EncodeSuccessEnvelope());
  EXPECT_EQ(cancels, 1);
  // The test still owns the sink, but its subscription is over. Neither the value nor the end
  // marker may reach the application, so events stays at two entries.
  sink->Success("after cancel");
  sink->EndOfStream();
  runner.RunPending();
  EXPECT_EQ(events.size(), 2u);

  // With no active stream, cancel answers with an error envelope instead of success, while an
  // unknown method gets the empty reply.
  const auto no_stream = StandardMethodCodec::DecodeEnvelope(CallFromApplication(kName, "cancel"));
  ASSERT_TRUE(no_stream && !no_stream->IsSuccess());
  EXPECT_EQ(CallFromApplication(kName, "other"), Bytes{});
}

TEST_F(EventChannelTest, EndOfStreamIsAnEmptyMessageAndSilencesTheSink) {
  CallFromApplication(kName, "listen");
  sink->EndOfStream();
  sink->Success("late");
  runner.RunPending();
  EXPECT_EQ(events, std::vector<std::string>{"done"});
}

TEST_F(EventChannelTest, ListenRefusedOrRepeated) {
  const auto refused = StandardMethodCodec::DecodeEnvelope(CallFromApplication(kName, "listen", "refuse"));
  ASSERT_TRUE(refused && !refused->IsSuccess());
  EXPECT_EQ(refused->error().message, "refused");

  CallFromApplication(kName, "listen");
  // The second listen assigns to sink and would destroy the first one. Moving it aside keeps it
  // alive, to show that an old sink is silenced by the new subscription and not just by its own
  // destruction.
  auto first = std::move(sink);
  CallFromApplication(kName, "listen");
  // The count is exactly 1, so the refused listen above did not count as a subscription to cancel.
  EXPECT_EQ(cancels, 1) << "a second listen cancels the first subscription";
  first->Success("old");
  sink->Success("new");
  runner.RunPending();
  EXPECT_EQ(events, std::vector<std::string>{R"("new")"});
}

TEST_F(EventChannelTest, SinkOutlivingItsChannelDoesNothing) {
  CallFromApplication(kName, "listen");
  // Destroys the channel while its sink survives. Using the sink must then do nothing, and the
  // channel name must behave as unserved.
  channel.reset();
  sink->Success("orphan");
  runner.RunPending();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(CallFromApplication(kName, "cancel"), Bytes{}) << "the channel's handler is gone";
}

TEST_F(EventChannelTest, ListenReachesTheNativeSideBeforeTheNextMessage) {
  bool listening_when_called = false;
  // The temporary MethodChannel dies at the end of this statement, yet its handler must stay
  // registered for the call below. An EventChannel differs: its handler goes with it.
  MethodChannel(&hub.native(), "com.norvane.hearthnet/zevoplayer/player")
      .SetMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
        listening_when_called = sink != nullptr;
        result->Success();
      });
  // Both messages are queued before anything runs, so the test rests on first-in, first-out
  // delivery: listen stores the sink before the second handler looks at it.
  hub.application().Send(kName, StandardMethodCodec::EncodeMethodCall(MethodCall("listen", EncodableValue())));
  hub.application().Send("com.norvane.hearthnet/zevoplayer/player",
                         StandardMethodCodec::EncodeMethodCall(MethodCall("prepareAsync", EncodableMap{})));
  runner.RunPending();
  EXPECT_TRUE(listening_when_called);
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

TEST(QueuedTaskRunnerTest, RunUntilGivesUpWhenItsConditionRunsTasksItself) {
  QueuedTaskRunner runner;
  int ran = 0;
  // The condition drains the queue the way test harnesses do; when time is up
  // the last look at it must not find the queue locked.
  EXPECT_FALSE(runner.RunUntil(
      [&] {
        // Called from within RunUntil, so RunUntil must not hold the queue's lock while it
        // evaluates the condition.
        runner.RunPending();
        return false;
      },
      std::chrono::milliseconds(20)));
  runner.PostTask([&] { ++ran; });
  // The condition itself runs the posted task, so ran becomes 1 during the evaluation and RunUntil
  // has to return true on that result.
  EXPECT_TRUE(runner.RunUntil([&] {
    runner.RunPending();
    return ran == 1;
  }));
}

}  // namespace
}  // namespace toolkit
