// The simulated service as a caller of the library sees it: answers on the
// library's threads, frames, publications, lists, devices, injected events,
// the call log, and silence after ReleaseEngine.
#include "zevo_interact/simulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "simulation_recorder.h"
#include "zevo_interact/zevo_interact.h"

namespace zevo_interact_test {
namespace {

using namespace std::chrono_literals;
using ZEVO::INTERACT::ZEVOInteract;
namespace sim = ZEVO::INTERACT::Simulation;
using Events = std::vector<std::string>;

// Puts every test on a freshly reset simulation whose time moves only through Advance, unless the
// test turns the manual clock off. With the statistics interval at zero no periodic statistics mix
// into the exact event lists; the one test that needs them sets its own interval.
class Simulation : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::UseManualClock(true);
    sim::SetStatisticsInterval(0ms);
  }
  // Runs before the fixture's members are destroyed, so the simulation is reset while the
  // recorder, whose address the tests handed to the library, still exists.
  void TearDown() override { sim::Reset(); }

  // An engine for room "r1" and user "u1", loaded and answered.
  void Load() {
    // A failed ASSERT here ends only this helper, not the calling test. Taking the event at the
    // end leaves the recorder empty, so a test that calls Load() compares only what came later.
    ASSERT_EQ(ZEVOInteract::LoadEngine("r1", "u1", "session", "{}", &recorder), 0);
    sim::Advance(40ms);
    ASSERT_EQ(recorder.TakeEvents(), Events{"OnEngineLoaded()"});
  }
  // Unlike Load(), this leaves its answer in the recorder. Callers either expect
  // OnJoinChannelSuccess first in their next list or discard it with TakeEvents().
  void Join() {
    ASSERT_EQ(ZEVOInteract::JoinChannel(), 0);
    sim::Advance(40ms);
  }

  // One recorder serves as the event callback and as each render callback. Frames are looked up by
  // origin and stream, such as "camera/cam-u1", "remote/cam-u2" or "capture/share-u1".
  SimulationRecorder recorder;
};

// Runs on the real clock and makes all calls without waiting for an answer, so the order of the
// events shows that answers are queued in call order. OnClientRoleChanged carries the new role
// first and the previous one second: (2, 1) means that the role was 1 before SetClientRole(2).
TEST_F(Simulation, AnswersComeAfterTheDelayOnTheLibrarysThreadInCallOrder) {
  sim::UseManualClock(false);
  sim::SetReplyDelay(5ms);
  ASSERT_EQ(ZEVOInteract::LoadEngine("r1", "u1", "session", "{}", &recorder), 0);
  EXPECT_EQ(ZEVOInteract::JoinChannel(), 0);
  EXPECT_EQ(ZEVOInteract::SetClientRole(2), 0);
  EXPECT_EQ(ZEVOInteract::LeaveChannel(), 0);
  // The answers come from another thread in real time, so the test has to block until all four are
  // there before it compares them.
  ASSERT_TRUE(recorder.WaitForEvents(4));
  EXPECT_EQ(recorder.TakeEvents(), (Events{"OnEngineLoaded()", "OnJoinChannelSuccess(r1, u1)",
                                           "OnClientRoleChanged(2, 1)", "OnLeaveChannel()"}));
  EXPECT_EQ(recorder.EventThreads().size(), 1u);
  EXPECT_EQ(recorder.EventThreads().count(std::this_thread::get_id()), 0u);
}

// Checks the exact edge of the delay: at 99 of 100 ms nothing may have arrived, and the one
// further millisecond delivers the answer.
TEST_F(Simulation, TheManualClockHoldsAnswersUntilAdvanced) {
  sim::SetReplyDelay(100ms);
  ASSERT_EQ(ZEVOInteract::LoadEngine("r1", "u1", "session", "{}", &recorder), 0);
  sim::Advance(99ms);
  EXPECT_TRUE(recorder.TakeEvents().empty());
  sim::Advance(1ms);
  EXPECT_EQ(recorder.TakeEvents(), Events{"OnEngineLoaded()"});
}

// The calls are accepted but stay unanswered, even with no delay and a whole second passing. An
// injected answer then does more than notify the recorder: it changes the simulated channel, so
// ChannelJoined() turns true after the injected success and false after the injected loss.
TEST_F(Simulation, WithoutAutomaticRepliesOnlyInjectedAnswersArriveAndTheyActOnTheChannel) {
  sim::SetAutomaticReplies(false);
  sim::SetReplyDelay(0ms);
  ASSERT_EQ(ZEVOInteract::LoadEngine("r1", "u1", "session", "{}", &recorder), 0);
  ZEVOInteract::JoinChannel();
  sim::Advance(1s);
  EXPECT_TRUE(recorder.TakeEvents().empty());
  EXPECT_FALSE(sim::ChannelJoined());

  EXPECT_TRUE(sim::InjectEngineLoaded());
  EXPECT_TRUE(sim::InjectJoinChannelSuccess());
  // Advancing by nothing is enough because the reply delay was set to zero; with a longer delay
  // the clock would have to move.
  sim::Advance(0ms);
  EXPECT_EQ(recorder.TakeEvents(), (Events{"OnEngineLoaded()", "OnJoinChannelSuccess(r1, u1)"}));
  EXPECT_TRUE(sim::ChannelJoined());
  EXPECT_TRUE(sim::InjectConnectionLost());
  sim::Advance(0ms);
  EXPECT_EQ(recorder.TakeEvents(), Events{"OnConnectionLost()"});
  EXPECT_FALSE(sim::ChannelJoined());
}

// No engine is loaded in this test, so each injection reports false, including the general form
// that takes a function.
TEST_F(Simulation, InjectionsNeedAnEngine) {
  EXPECT_FALSE(sim::InjectUserJoined("u2"));
  EXPECT_FALSE(sim::InjectError(-5));
  EXPECT_FALSE(sim::InjectEvent([](ZEVO::INTERACT::IZEVOInteractCallback& events) { events.OnLeaveChannel(); }));
}

// The number in "relay-r1-1" counts the successful publications in the room, so the second one is
// told apart from a repeated report of the first.
TEST_F(Simulation, TheOwnCameraIsPublishedOnceJoinedAsBroadcasterAndAgainAfterARejoin) {
  Load();
  ZEVOInteract::SetupLocalVideo(nullptr, 2, "u1", "cam-u1");
  sim::Advance(1s);
  EXPECT_TRUE(recorder.TakeEvents().empty()) << "not published before the channel is joined";
  Join();
  // Publication begins only after the join is answered and has a delay of its own, so a second 40
  // ms step is needed after the one inside Join().
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(), (Events{"OnJoinChannelSuccess(r1, u1)", "OnRelaySN(relay-r1-1, u1, cam-u1)"}));

  ZEVOInteract::SetClientRole(2);
  sim::Advance(40ms);
  ZEVOInteract::SetClientRole(1);
  // Two delays in a row: the first 40 ms bring the answer to the role change, the next 40 ms the
  // new publication that this change starts.
  sim::Advance(80ms);
  EXPECT_EQ(recorder.TakeEvents(),
            (Events{"OnClientRoleChanged(2, 1)", "OnClientRoleChanged(1, 2)", "OnRelaySN(relay-r1-2, u1, cam-u1)"}));

  // Affects the publication that follows the rejoin. The failure event then takes the place of
  // OnRelaySN, while the join itself still succeeds.
  sim::FailNextPublish();
  sim::InjectConnectionLost();
  sim::Advance(40ms);
  Join();
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(),
            (Events{"OnConnectionLost()", "OnJoinChannelSuccess(r1, u1)", "OnStreamPublishFailed(u1, cam-u1, 0)"}));
}

// Camera frames need both the preview and the video module; either one alone gives none. The size
// and rate come from SetVideoProfileEx, here 424x240 at 10 frames a second.
TEST_F(Simulation, CameraFramesFlowWhilePreviewingWithVideoEnabledAndMove) {
  ZEVOInteract::SetLocalVideoRenderCallback(&recorder);
  Load();
  ZEVOInteract::SetupLocalVideo(nullptr, 2, "u1", "cam-u1");
  ZEVOInteract::SetVideoProfileEx(424, 240, 10, 220);
  ZEVOInteract::StartPreview();
  sim::Advance(1s);
  EXPECT_EQ(recorder.FrameCount("camera/cam-u1"), 0u) << "the video module is off";

  ZEVOInteract::EnableVideo();
  sim::Advance(1s);
  std::vector<FrameRecord> frames = recorder.TakeFrames("camera/cam-u1");
  // Ten frames a second over one second give 10 frames, or 11 when both ends of the interval hold
  // one, so the check allows either.
  ASSERT_GE(frames.size(), 10u);
  ASSERT_LE(frames.size(), 11u);
  EXPECT_EQ(frames[0].uid, "u1");
  EXPECT_EQ(frames[0].width, 424);
  EXPECT_EQ(frames[0].height, 240);
  // Four bytes per pixel without padding between rows: 424 * 240 * 4 = 407040 bytes.
  ASSERT_EQ(frames[0].pixels.size(), 424u * 240 * 4);
  EXPECT_NE(frames[0].pixels, frames[1].pixels) << "the picture moves from frame to frame";

  ZEVOInteract::StopPreview();
  sim::Advance(1s);
  // FrameCount() only looks, while TakeFrames() above emptied the record, so zero here means that
  // no frame came after StopPreview().
  EXPECT_EQ(recorder.FrameCount("camera/cam-u1"), 0u);
}

// Follows one remote stream through each condition that stops it. Setting it up before the join is
// allowed, but its frames wait for the join. Muting and the user's leaving only pause it, whereas
// RemoveRemoteVideo ends it.
TEST_F(Simulation, RemoteStreamsFlowWhileJoinedUntilRemovedMutedOrTheirUserLeaves) {
  ZEVOInteract::SetRemoteVideoRenderCallback(&recorder);
  Load();
  ZEVOInteract::EnableVideo();
  ZEVOInteract::SetupRemoteVideo(nullptr, 1, "u2", "cam-u2");
  ZEVOInteract::SetRemoteVideoExternalRender("u2", "cam-u2");
  sim::Advance(1s);
  EXPECT_EQ(recorder.FrameCount("remote/cam-u2"), 0u) << "not joined yet";
  Join();
  recorder.TakeEvents();
  sim::Advance(1s);
  std::vector<FrameRecord> frames = recorder.TakeFrames("remote/cam-u2");
  ASSERT_GE(frames.size(), 14u);
  EXPECT_EQ(frames.back().uid, "u2");
  EXPECT_EQ(frames.back().width, 640);
  EXPECT_EQ(frames.back().height, 360);

  sim::SetRemoteStreamSize("cam-u2", 320, 180);
  sim::InjectUserMuteVideo("u2", "cam-u2", true);
  sim::Advance(40ms);
  // Frames may still arrive before the mute takes effect, so they are thrown away and the silent
  // second is measured from an empty record. The same is done after the user goes offline.
  recorder.TakeFrames("remote/cam-u2");
  sim::Advance(1s);
  EXPECT_EQ(recorder.FrameCount("remote/cam-u2"), 0u);
  EXPECT_EQ(recorder.TakeEvents(),
            (Events{"OnVideoSizeChanged(u2, cam-u2, 320x180)", "OnUserMuteVideo(u2, cam-u2, true)"}));

  sim::InjectUserMuteVideo("u2", "cam-u2", false);
  sim::Advance(1s);
  frames = recorder.TakeFrames("remote/cam-u2");
  ASSERT_FALSE(frames.empty());
  // The size set while the stream was flowing is kept through the mute and applies to the frames
  // after it.
  EXPECT_EQ(frames.back().width, 320);

  sim::InjectUserOffline("u2");
  sim::Advance(40ms);
  recorder.TakeFrames("remote/cam-u2");
  sim::Advance(1s);
  EXPECT_EQ(recorder.FrameCount("remote/cam-u2"), 0u);
  // The stream's setup outlives the user's absence: frames return with the user, without another
  // SetupRemoteVideo call.
  sim::InjectUserJoined("u2");
  sim::Advance(1s);
  EXPECT_GT(recorder.TakeFrames("remote/cam-u2").size(), 0u);

  // The stream comes first and the user second here, the reverse of SetupRemoteVideo. A second
  // removal finds nothing and returns -1.
  EXPECT_EQ(ZEVOInteract::RemoveRemoteVideo("cam-u2", "u2"), 0);
  sim::Advance(1s);
  EXPECT_EQ(recorder.FrameCount("remote/cam-u2"), 0u);
  EXPECT_EQ(ZEVOInteract::RemoveRemoteVideo("cam-u2", "u2"), -1);
}

// Four streams must come on four different threads, so a render callback has to cope with calls
// from several threads at once.
TEST_F(Simulation, RemoteStreamsArriveOnSeveralDecodingThreads) {
  ZEVOInteract::SetRemoteVideoRenderCallback(&recorder);
  Load();
  ZEVOInteract::EnableVideo();
  Join();
  for (int i = 0; i < 4; ++i) {
    const std::string name = "cam-" + std::to_string(i);
    ZEVOInteract::SetupRemoteVideo(nullptr, 1, name.c_str(), name.c_str());
  }
  sim::Advance(200ms);
  EXPECT_EQ(recorder.FrameThreads().size(), 4u);
}

// Takes one capture from start to stop. Capturing needs only a loaded engine, while its
// publication also needs the joined channel. The source kind is 1 for a screen and 2 for a window.
TEST_F(Simulation, CaptureFramesFlowBetweenStartAndStopAndItsPublicationIsReported) {
  ZEVOInteract::SetScreenCaptureVideoRenderCallback(&recorder);
  Load();
  EXPECT_EQ(ZEVOInteract::StartScreenCapture("u1", "share-u1", 1, 9, nullptr, 1, "null"), -3) << "no screen 9";
  ZEVOInteract::SetScreenCaptureConfig(1280, 720, 10, 2048);
  ASSERT_EQ(ZEVOInteract::StartScreenCapture("u1", "share-u1", 1, 2, nullptr, 1, "null"), 0);
  // Accepted before the join and remembered: the call returns 0 now, and its two publication
  // events follow only after Join().
  EXPECT_EQ(ZEVOInteract::StartScreenCapturePublish(nullptr), 0);
  sim::Advance(1s);
  std::vector<FrameRecord> frames = recorder.TakeFrames("capture/share-u1");
  ASSERT_GE(frames.size(), 10u);
  EXPECT_EQ(frames[0].width, 1280);
  EXPECT_EQ(frames[0].height, 720);
  EXPECT_TRUE(recorder.TakeEvents().empty()) << "published only once joined";

  Join();
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(), (Events{"OnJoinChannelSuccess(r1, u1)", "OnExtraStreamPublishSuccess(u1, share-u1)",
                                           "OnRelaySN(relay-r1-1, u1, share-u1)"}));

  // Changes the source of the running capture without a restart; 131090 is one of the simulated
  // windows and is closed below.
  ZEVOInteract::UpdateScreenCaptureSource("u1", "share-u1", 2, 131090);
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(), Events{"OnUpdateLocalStreamSuccess(u1, share-u1, 2)"});
  EXPECT_TRUE(sim::CloseWindow(131090));
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(), Events{"OnExtraStreamEvent(u1, share-u1, 0)"});
  recorder.TakeFrames("capture/share-u1");
  sim::Advance(1s);
  EXPECT_EQ(recorder.FrameCount("capture/share-u1"), 0u) << "a closed window shows nothing";

  // The capture outlives its closed window, so pointing it at a screen makes frames flow again
  // without another StartScreenCapture.
  ZEVOInteract::UpdateScreenCaptureSource("u1", "share-u1", 1, 1);
  sim::Advance(1s);
  EXPECT_GT(recorder.TakeFrames("capture/share-u1").size(), 0u);
  EXPECT_EQ(ZEVOInteract::StopScreenCapture(), 0);
  recorder.TakeFrames("capture/share-u1");
  sim::Advance(1s);
  EXPECT_EQ(recorder.FrameCount("capture/share-u1"), 0u);
}

// A screen's thumbnail comes within the list event itself, whereas windows are listed first and
// then send one OnWindowSourceBuffer each, in list order. The ids are checked as text, and the
// largest, 196628, is far below the 32-bit limit.
TEST_F(Simulation, ListsCarryScreensAndWindowsWithThumbnailsAndWindowIdsFitIn32Bits) {
  Load();
  ZEVOInteract::GetScreenCaptureScreenSourceList();
  ZEVOInteract::GetScreenCaptureWindowSourceList();
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(),
            (Events{"OnScreenSourceList(1 Screen 1 320x180; 2 Screen 2 320x256)",
                    "OnWindowSourceList(65552 Kelvo 课堂; 131090 Lesson slides - Presenter; 196628 Whiteboard)",
                    "OnWindowSourceBuffer(65552 Kelvo 课堂 320x200)",
                    "OnWindowSourceBuffer(131090 Lesson slides - Presenter 320x180)",
                    "OnWindowSourceBuffer(196628 Whiteboard 320x240)"}));
  // An unknown window is refused twice over: by the return value -3 at once and by an event later,
  // the same event that a closing window causes. The unknown screen in the capture test gives only
  // the return value.
  EXPECT_EQ(ZEVOInteract::StartScreenCapture("u1", "share-u1", 2, 424242, nullptr, 1, "null"), -3);
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(), Events{"OnExtraStreamEvent(u1, share-u1, 0)"});
}

// Device calls work before an engine is loaded, but the plug and unplug events are checked only
// after Load(), when there is a callback to receive them.
TEST_F(Simulation, DeviceListsAndChoicesFollowPluggedAndUnpluggedDevices) {
  // Starts at a value no list can have, so that the 2 below proves the library wrote the count.
  // Each list comes from the library and goes back to it through FreeDeviceList.
  int32_t count = -1;
  ZEVO::INTERACT::DeviceInfo* cameras = ZEVOInteract::GetVideoDeviceList(&count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(cameras[1].id, "camera-1");
  EXPECT_STREQ(cameras[1].name, "Virtual Document Camera");
  ZEVOInteract::FreeDeviceList(cameras);

  char chosen[256] = {};
  EXPECT_EQ(ZEVOInteract::SetVideoDevice("camera-1"), 0);
  // A refused choice returns -3 and leaves the earlier one in place, as the read below shows.
  EXPECT_EQ(ZEVOInteract::SetVideoDevice("camera-9"), -3);
  ZEVOInteract::GetVideoDevice(chosen, 255);
  EXPECT_STREQ(chosen, "camera-1");
  char cut[4] = {'x', 'x', 'x', 'x'};
  // The length counts the terminator: of "camera-1" a buffer of 4 takes "cam" and the closing
  // zero. The 'x' filling makes a missing terminator visible.
  ZEVOInteract::GetVideoDevice(cut, 4);
  EXPECT_STREQ(cut, "cam");

  Load();
  sim::PlugDevice(sim::DeviceKind::kMicrophone, "usb-mic", "USB Microphone");
  // Audio events carry the device type after the id, 0 for microphones and 1 for speakers, then
  // the state: 1 for plugged in, 8 for gone. Losing speaker-0, the default, also moves the default
  // to speaker-1, which has its own event.
  EXPECT_TRUE(sim::UnplugDevice(sim::DeviceKind::kSpeaker, "speaker-0"));
  EXPECT_TRUE(sim::UnplugDevice(sim::DeviceKind::kCamera, "camera-1"));
  // The camera is already gone, so this returns false and adds no event to the list below.
  EXPECT_FALSE(sim::UnplugDevice(sim::DeviceKind::kCamera, "camera-1"));
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(),
            (Events{"OnAudioDeviceStateChanged(usb-mic, 0, 1)", "OnAudioDeviceStateChanged(speaker-0, 1, 8)",
                    "OnAudioDefaultDeviceChanged(speaker-1, 1)", "OnVideoDeviceStateChanged(camera-1, 8)"}));
  ZEVO::INTERACT::DeviceInfo* microphones = ZEVOInteract::GetAudioDeviceList(0, &count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(microphones[2].name, "USB Microphone");
  ZEVOInteract::FreeDeviceList(microphones);
  ZEVOInteract::GetVideoDevice(chosen, 255);
  EXPECT_STREQ(chosen, "camera-0") << "the unplugged camera's place goes to the first one left";
}

// "-100" is accepted in place of a real id for both audio types, whereas an unknown audio id is
// refused with -3.
TEST_F(Simulation, TheSystemDefaultIdChoosesTheDefaultMicrophoneOrSpeaker) {
  Load();
  // The default speaker is now the first one; choosing another and then the
  // default moves the choice back, which its unplugging shows.
  EXPECT_EQ(ZEVOInteract::SetAudioDevice(1, "speaker-1"), 0);
  EXPECT_EQ(ZEVOInteract::SetAudioDevice(1, "-100"), 0);
  EXPECT_EQ(ZEVOInteract::SetAudioDevice(0, "-100"), 0);
  EXPECT_EQ(ZEVOInteract::SetAudioDevice(0, "microphone-9"), -3);
  EXPECT_EQ(ZEVOInteract::SetVideoDevice("-100"), -3) << "cameras have no default id";
  EXPECT_TRUE(sim::UnplugDevice(sim::DeviceKind::kSpeaker, "speaker-0"));
  sim::Advance(40ms);
  EXPECT_EQ(recorder.TakeEvents(),
            (Events{"OnAudioDeviceStateChanged(speaker-0, 1, 8)", "OnAudioDefaultDeviceChanged(speaker-1, 1)"}));
}

TEST_F(Simulation, StatisticsAndSpeakersComeWithTheirTextsWhileJoined) {
  sim::SetStatisticsInterval(2s);
  Load();
  ZEVOInteract::EnableVideo();
  ZEVOInteract::SetRemoteVideoRenderCallback(&recorder);
  ZEVOInteract::SetupLocalVideo(nullptr, 2, "u1", "cam-u1");
  ZEVOInteract::SetupRemoteVideo(nullptr, 1, "u2", "cam-u2");
  Join();
  sim::InjectUserJoined("u2");
  ZEVOInteract::EnableAudioVolumeIndication(500, 3);
  sim::Advance(40ms);
  recorder.TakeEvents();
  // Two seconds hold 2000 / 500 = 4 volume reports and 2000 / 2000 = 1 round of statistics, which
  // are the counts expected below.
  sim::Advance(2s);
  const Events events = recorder.TakeEvents();
  const auto has = [&](const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start, so this counts the events
    // that begin with the prefix. The numbers later in the statistics text need not be known.
    return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(has("OnAudioVolumeIndication(u1, u2)"), 4);
  EXPECT_EQ(has("OnLocalVideoStats(640x360, {\"audio_packets_sent\":"), 1);
  EXPECT_EQ(has("OnRemoteVideoStats(u2, 640x360, {\"audio_loss_rate\":"), 1);
  ZEVOInteract::MuteLocalAudioStream(true);
  // Long enough for one more volume report but too short for the next statistics, so the list
  // holds a single event.
  sim::Advance(500ms);
  EXPECT_EQ(recorder.TakeEvents(), Events{"OnAudioVolumeIndication(u2)"}) << "a muted microphone is not heard";
  for (const std::string& event : events) {
    if (event.find("Stats(") != std::string::npos) {
      EXPECT_NE(event.find("\"streamId\":\"cam-u"), std::string::npos) << event;
    }
  }
}

// Uses real time and real threads, since a late callback could not be provoked with a clock that
// stands still. Eight fast streams, the camera and a row of queued errors keep the callbacks busy
// at the moment of release.
TEST_F(Simulation, NoCallbackArrivesOnceReleaseEngineHasReturnedAndHooksCanBeFreedAfterDetaching) {
  sim::UseManualClock(false);
  sim::SetReplyDelay(0ms);
  sim::SetRemoteFrameRate(500);
  // Slow frames keep callbacks running while the engine is released.
  recorder.on_frame = [] { std::this_thread::sleep_for(1ms); };
  ZEVOInteract::SetRemoteVideoRenderCallback(&recorder);
  ZEVOInteract::SetLocalVideoRenderCallback(&recorder);
  ASSERT_EQ(ZEVOInteract::LoadEngine("r1", "u1", "session", "{}", &recorder), 0);
  ZEVOInteract::EnableVideo();
  ZEVOInteract::StartPreview();
  ZEVOInteract::JoinChannel();
  for (int i = 0; i < 8; ++i) {
    const std::string name = "cam-" + std::to_string(i);
    ZEVOInteract::SetupRemoteVideo(nullptr, 1, name.c_str(), name.c_str());
  }
  // Waits for the stream set up last, so that the release does not come before the streams have
  // properly started.
  ASSERT_TRUE(recorder.WaitForFrames("remote/cam-7", 5));
  for (int i = 0; i < 50; ++i) sim::InjectError(i);
  EXPECT_EQ(ZEVOInteract::ReleaseEngine(), 0);
  // Set only once ReleaseEngine() has returned; the recorder counts calls from then on. The pause
  // after it gives a straggler time to show up.
  recorder.released = true;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder.calls_after_release, 0);
  EXPECT_EQ(ZEVOInteract::ReleaseEngine(), -1);
}

// A release promises that no callback runs once it returns, which a call from within a callback
// could not keep. It is refused with -1 and the engine stays loaded. As the result starts at 0,
// the -1 also proves that the injected function ran.
TEST_F(Simulation, ReleaseEngineFromInsideACallbackIsRefused) {
  sim::SetReplyDelay(0ms);
  Load();
  int32_t result = 0;
  sim::InjectEvent([&](ZEVO::INTERACT::IZEVOInteractCallback&) { result = ZEVOInteract::ReleaseEngine(); });
  sim::Advance(0ms);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(sim::EngineLoaded());
}

// Calls are logged even with no engine loaded. A missing text is written "(null)", other pointers
// only as "set" or "null", and numbers in full: 1 << 40 appears as 1099511627776, so 64-bit ids
// are not cut. The simulation's own control calls do not appear.
TEST_F(Simulation, TheCallLogKeepsEveryCallWithItsArgumentsAsText) {
  char buffer[8];
  int32_t count = 0;
  ZEVOInteract::SetPublicServiceInfo("svc", "key", "sign", "ch-1", nullptr);
  ZEVOInteract::SetLocalVideoRenderCallback(&recorder);
  ZEVOInteract::SetupRemoteVideo(nullptr, 1, "u2", "cam-u2");
  ZEVOInteract::StartScreenCapture("u1", "share", 1, int64_t{1} << 40, nullptr, 1, "{\"fps\":10}");
  ZEVOInteract::EnableLocalVideo(true);
  ZEVOInteract::GetVideoDevice(buffer, 7);
  // The inner call runs first and is logged first. It returns null for the unknown type, and
  // FreeDeviceList accepts that null.
  ZEVOInteract::FreeDeviceList(ZEVOInteract::GetAudioDeviceList(5, &count));
  EXPECT_EQ(count, 0) << "no list for an unknown device type";
  const std::vector<sim::LibraryCall> expected{
      {"SetPublicServiceInfo", {"svc", "key", "sign", "ch-1", "(null)"}},
      {"SetLocalVideoRenderCallback", {"set"}},
      {"SetupRemoteVideo", {"null", "1", "u2", "cam-u2"}},
      {"StartScreenCapture", {"u1", "share", "1", "1099511627776", "null", "1", "{\"fps\":10}"}},
      {"EnableLocalVideo", {"true"}},
      {"GetVideoDevice", {"set", "7"}},
      {"GetAudioDeviceList", {"5", "set"}},
      {"FreeDeviceList", {"null"}},
  };
  // Taking the log also empties it, which the next line checks through CallLog(), the form that
  // only reads.
  EXPECT_EQ(sim::TakeCallLog(), expected);
  EXPECT_TRUE(sim::CallLog().empty());
}

}  // namespace
}  // namespace zevo_interact_test
