// The interactive channel client: the exact calls it sends, and how it hands
// the native side's "onListener" events to its listeners.
#include "classroom/interactive/vantro_interactive_plugin.h"
#include "fake_interactive_native.h"
#include "room_fixture.h"
#include "toolkit_qt/platform_exception.h"

#include <gtest/gtest.h>
#include <functional>

namespace kelvo::classroom {
namespace {

using toolkit::EncodableList;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Runs the real plug-in client against the fake native side and compares what crosses the channel
// in both directions. For outgoing calls a test invokes plug-in methods, spins the loop until the
// fake has recorded them, and compares names and arguments. For incoming events the fake emits,
// the client passes the event on to its listeners, and the answer the fake gets back tells whether
// the client accepted it. The client is one instance shared by all tests, while the fake and the
// recording listener are new for each test, so whatever a test registers has to be removed before
// the fixture goes away.
class InteractiveClientTest : public testing::ClassroomTest {
protected:
  // The fake is created after the base fixture is up and destroyed before the base is torn down,
  // so it lives strictly inside the base fixture's lifetime.
  void SetUp() override {
    ClassroomTest::SetUp();
    native = std::make_unique<testing::FakeInteractiveNative>();
  }
  void TearDown() override {
    // The client outlives the test and holds a plain pointer to a member of this fixture. Left
    // registered, it would be called after its destruction by an event of a later test. Tests that
    // never added the listener also come through here, so removing an unknown listener has to be
    // harmless.
    plugin().removeListener(&listener);
    native.reset();
    ClassroomTest::TearDown();
  }
  static VantroInteractivePlugin& plugin() { return VantroInteractivePlugin::instance(); }
  // Calls reach the fake in later turns of the loop, so the count is polled. It waits for at least
  // this many, so it does not prove that no further call follows.
  bool waitForCalls(std::size_t count) { return testing::spinUntil([&] { return native->calls().size() >= count; }); }

  // Keeps a copy of each event in order of arrival, so that a test can look at the parameters
  // after the callback has returned.
  struct Recorder : InteractiveEventListener {
    std::vector<std::pair<ListenerTypeEnum, EncodableValue>> events;
    void onInteractiveEvent(ListenerTypeEnum type, const EncodableValue& params) override {
      events.emplace_back(type, params);
    }
  } listener;
  std::unique_ptr<testing::FakeInteractiveNative> native;
};

// All cases are sent first and compared afterwards by position, so the test also requires that
// calls reach the native side in the order in which they were made. The futures that the methods
// return are dropped here; replies have their own test.
TEST_F(InteractiveClientTest, EveryMethodSendsItsNameAndArgumentsInTheirChannelTypes) {
  struct Case {
    std::function<void()> send;
    std::string method;
    EncodableValue arguments;
  };
  // The explicit int32_t picks the integer alternative of the value, which the comparison below
  // distinguishes from int64. Two cases capture this map by reference, which works because they
  // are sent within this scope.
  const EncodableMap capture{{"screenId", int32_t{2}}, {"width", int32_t{1280}}};
  const std::vector<Case> cases{
      {[] { plugin().setPublicServiceInfo("svc", "key", "sign", "chan"); }, "setPublicServiceInfo",
       EncodableMap{{"serviceName", "svc"},
                    {"appKey", "key"},
                    {"userSign", "sign"},
                    {"channelId", "chan"},
                    {"optionInfoDict", EncodableMap{}}}},
      {[] {
         // Three values go in but four keys are expected: the client adds "dataCollectModel" 1
         // itself. In the same way it adds the empty "optionInfoDict" to the call above, and
         // "orientationMode" 1 and "renderMode" 2 to the video calls below.
         plugin().loadEngineData("r1", "601", EncodableMap{{"enable_fec", true}});
       },
       "loadEngineData",
       EncodableMap{{"roomId", "r1"},
                    {"userId", "601"},
                    {"dataCollectModel", int32_t{1}},
                    {"optionInfoDict", EncodableMap{{"enable_fec", true}}}}},
      {[] { plugin().enableLocalVideo(true); }, "enableLocalVideo", EncodableMap{{"enabled", true}}},
      {[] { plugin().enableVideo(); }, "enableVideo", EncodableValue()},
      {[] { plugin().setVideoEncoderConfiguration(640, 360, 15, 400); }, "setVideoEncoderConfiguration",
       EncodableMap{{"width", int32_t{640}},
                    {"height", int32_t{360}},
                    {"frameRate", int32_t{15}},
                    {"bitrate", int32_t{400}},
                    {"orientationMode", int32_t{1}}}},
      {[] { plugin().setupLocalVideo("601", "cam"); }, "setupLocalVideo",
       EncodableMap{{"renderMode", int32_t{2}}, {"userId", "601"}, {"streamName", "cam"}}},
      {[] { plugin().removeLocalVideo("601", "cam"); }, "removeLocalVideo",
       EncodableMap{{"userId", "601"}, {"streamName", "cam"}}},
      {[] { plugin().joinChannel(); }, "joinChannel", EncodableValue()},
      {[] { plugin().leaveChannel(); }, "leaveChannel", EncodableValue()},
      {[] { plugin().setClientRole(ClientRoleEnum::broadcaster); }, "setClientRole",
       EncodableMap{{"clientRole", int32_t{1}}}},
      {[] { plugin().setClientRole(ClientRoleEnum::audience); }, "setClientRole",
       EncodableMap{{"clientRole", int32_t{2}}}},
      {[] { plugin().startPreview(); }, "startPreview", EncodableValue()},
      {[] { plugin().stopPreview(); }, "stopPreview", EncodableValue()},
      {[] { plugin().destory(); }, "destory", EncodableValue()},
      {[] { plugin().setupRemoteVideo("7", "cam7"); }, "setupRemoteVideo",
       EncodableMap{{"userId", "7"}, {"streamName", "cam7"}}},
      {[] { plugin().removeRemoteVideo(QString(), QString()); }, "removeRemoteVideo",
       EncodableMap{{"userId", EncodableValue()}, {"streamName", EncodableValue()}}},
      {[] { plugin().muteLocalVideoStream(true); }, "muteLocalVideoStream", EncodableMap{{"mute", true}}},
      {[] { plugin().muteLocalAudioStream(false); }, "muteLocalAudioStream", EncodableMap{{"mute", false}}},
      {[] { plugin().setEnableSpeakerphone(true); }, "setEnableSpeakerphone", EncodableMap{{"enableSpeaker", true}}},
      {[] { plugin().switchCamera(); }, "switchCamera", EncodableValue()},
      {[] { plugin().getVideoDeviceList(); }, "getVideoDeviceList", EncodableValue()},
      {[] { plugin().getAudioDeviceList(AudioDeviceType::device_Output); }, "getAudioDeviceList",
       EncodableMap{{"deviceType", int32_t{1}}}},
      {[] { plugin().setVideoDevice("cam-2"); }, "setVideoDevice", EncodableMap{{"deviceId", "cam-2"}}},
      {[] { plugin().setAudioDevice(AudioDeviceType::device_Input, "-100"); }, "setAudioDevice",
       EncodableMap{{"deviceType", int32_t{0}}, {"deviceId", "-100"}}},
      {[] { plugin().getScreenList(); }, "getScreenList", EncodableValue()},
      {[] { plugin().getWindowList(); }, "getWindowList", EncodableValue()},
      {[] { plugin().clearScreenList(); }, "clearScreenList", EncodableValue()},
      {[] { plugin().clearWindowList(); }, "clearWindowList", EncodableValue()},
      {[&capture] { plugin().startScreenCapture(StreamSourceTypeEnum::window, "601", "share", capture); },
       "startScreenCapture",
       EncodableMap{{"sourceType", int32_t{2}}, {"userId", "601"}, {"streamName", "share"}, {"options", capture}}},
      {[&capture] { plugin().startScreenCapturePublish(capture); }, "startScreenCapturePublish",
       EncodableMap{{"options", capture}}},
      {[] { plugin().resetExtraStreamSource("601", "share", StreamSourceTypeEnum::screen, EncodableMap{}); },
       "resetExtraStreamSource",
       EncodableMap{
           {"userId", "601"}, {"streamName", "share"}, {"sourceType", int32_t{1}}, {"options", EncodableMap{}}}},
      {[] { plugin().stopScreenCapture("601", "share"); }, "stopScreenCapture",
       EncodableMap{{"userId", "601"}, {"streamName", "share"}}},
      {[] { plugin().stopScreenCapturePublish(); }, "stopScreenCapturePublish", EncodableMap{}},
  };
  for (const Case& c : cases) c.send();
  // A fatal check, because the loop below indexes the recorded calls by case number and would read
  // past the end if some were absent.
  ASSERT_TRUE(waitForCalls(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].method);
    EXPECT_EQ(native->calls()[i].method, cases[i].method);
    // Equality compares the alternative too: an int64 where int32 is expected fails here.
    EXPECT_EQ(native->calls()[i].arguments, cases[i].arguments) << toolkit::ToDebugString(native->calls()[i].arguments);
  }
}

// Covers three kinds of reply: a list that the test supplies, a method the fake does not
// implement, and a plain true.
TEST_F(InteractiveClientTest, RepliesComeBackAndUnservedMethodsFail) {
  // Set before the call, since the fake answers with whatever the list holds when the call is
  // served.
  native->videoDevices = EncodableList{EncodableMap{{"deviceId", "c1"}, {"deviceName", "Camera"}}};
  QFuture<EncodableValue> devices = plugin().getVideoDeviceList();
  QFuture<EncodableValue> speaker = plugin().setEnableSpeakerphone(true);
  QFuture<EncodableValue> device = plugin().setVideoDevice("c1");
  ASSERT_TRUE(testing::waitFor(devices) && testing::waitFor(speaker) && testing::waitFor(device));
  EXPECT_EQ(devices.result(), EncodableValue(native->videoDevices));
  // The fake replies not-implemented to this name. The client turns that into an exception stored
  // in the future, so the future still finishes and the exception appears only when the result is
  // read.
  EXPECT_THROW(speaker.result(), toolkit::app::MissingPluginException);
  EXPECT_EQ(device.result(), EncodableValue(true));
}

// Sends two good events and three malformed ones. The bad ones must be answered with an error and
// must not reach the listener.
TEST_F(InteractiveClientTest, EventsReachEachListenerOnceWithTheirTypeAndParameters) {
  plugin().addListener(&listener);
  // Adding the same listener again must have no effect: with two registrations the two good events
  // would be recorded four times.
  plugin().addListener(&listener);
  // Index 31 is the highest that maps to a listener type, and 32 below is the first that does not.
  native->emitEvent(31, EncodableMap{{"uid", "u"}});
  // Without parameters the "params" key is left out of the message, and the listener gets a null
  // value in its place.
  native->emitEvent(0);
  native->emitEvent(32);
  // Here the type is text instead of an integer, and in the next message the arguments are a list
  // instead of a map.
  native->sendRaw(EncodableMap{{"type", "7"}});
  native->sendRaw(EncodableList{int32_t{1}});
  // Waits for answers, not for events, because the three refused messages produce no event that
  // could be waited for.
  ASSERT_TRUE(testing::spinUntil([&] { return native->answers().size() == 5; }));
  ASSERT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(listener.events[0].first, ListenerTypeEnum::updateLocalStreamSuccess);
  EXPECT_EQ(listener.events[0].second, EncodableValue(EncodableMap{{"uid", "u"}}));
  EXPECT_EQ(listener.events[1].first, ListenerTypeEnum::didLoadEngineData);
  EXPECT_TRUE(listener.events[1].second.IsNull());
  EXPECT_EQ(native->answers(), (std::vector<std::string>{"success", "success", "error Bad Arguments",
                                                         "error Bad Arguments", "error Bad Arguments"}));
}

// Calling removeListener first must still set up the handling of "onListener": the event is
// answered with "success" although nobody listens, where an event without a handler would come
// back as "notImplemented".
TEST_F(InteractiveClientTest, RemovingBeforeAddingInstallsTheHandlerAndRemovedListenersHearNothing) {
  plugin().removeListener(&listener);
  native->emitEvent(4);
  ASSERT_TRUE(testing::spinUntil([&] { return native->answers().size() == 1; }));
  EXPECT_EQ(native->answers()[0], "success");
  EXPECT_TRUE(listener.events.empty());
}

}  // namespace
}  // namespace kelvo::classroom
