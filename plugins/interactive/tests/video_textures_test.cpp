// Streams into textures through the plug-in: the event of a stream's first
// frame, one texture per stream name, capture frames only while capturing,
// new textures after removal and after every set-up, no texture from a late
// frame of a removed stream, and the thumbnails of the share lists.
#include <gtest/gtest.h>

#include "interactive_harness.h"
#include "zevo_interact/zevo_interact.h"

namespace zevo_interact_plugin_test {
namespace {

using namespace std::chrono_literals;
using ZEVO::INTERACT::ZEVOInteract;

// Event type for the first frame of a camera stream, whether the user's own or a remote one.
constexpr int32_t kStartRenderVideoFrame = 2;
// Event type for the first frame of a screen share. It carries the same keys as the camera event.
constexpr int32_t kStartRenderExtraStream = 18;

// Helpers that read the plug-in from the application's side: texture sizes through the toolkit's
// store, and texture ids and lists from listener events.
class VideoTextures : public InteractiveTest {
 protected:
  // The size of the texture's current frame; nothing when it has none.
  std::optional<std::pair<size_t, size_t>> TextureSize(int64_t texture_id) {
    // Filled only if the store runs the callback, so an unknown or unregistered texture, or one
    // without a frame, leaves it empty. The tests use that to tell whether a texture is gone.
    std::optional<std::pair<size_t, size_t>> size;
    plugin->textures.CopyFrame(texture_id, 0, 0,
                               [&](const toolkit::PixelBuffer& frame) { size.emplace(frame.width, frame.height); });
    return size;
  }

  static int64_t TextureIdOf(const ListenerEvent& event) {
    // An event without parameters gives -1 instead of reading through an empty optional.
    return event.params ? MemberOf<int64_t>(*event.params, "textureId") : -1;
  }
  // The list that an event carries as its parameters.
  static EncodableList ListOf(const ListenerEvent& event) {
    // If the parameters are missing or are not a list, the check below records a failure and the
    // caller gets an empty list, so no null pointer is followed.
    const auto* list = event.params ? event.params->GetIf<EncodableList>() : nullptr;
    EXPECT_NE(list, nullptr) << event;
    return list ? *list : EncodableList{};
  }
  // The events of the given type among `events`.
  static std::vector<ListenerEvent> OfType(const std::vector<ListenerEvent>& events, int32_t type) {
    // Matching events keep their order of arrival, so the first entry is the earliest event of
    // that type.
    std::vector<ListenerEvent> matching;
    for (const auto& event : events) {
      if (event.type == type) matching.push_back(event);
    }
    return matching;
  }
};

// The event comes once for a stream. When the encoder size goes from 640 by 480 to 1280 by 720,
// the same texture changes size and no second event is sent, so the application has to follow the
// size by the texture itself.
TEST_F(VideoTextures, TheFirstFrameOfAStreamReportsItsTextureAndLaterSizesDoNot) {
  Call("setPublicServiceInfo", EncodableMap{{"channelId", "ch"}});
  Call("loadEngineData", EncodableMap{{"roomId", "r1"}, {"userId", "u"}});
  Call("setupLocalVideo", EncodableMap{{"renderMode", 2}, {"userId", "u"}, {"streamName", "a"}});
  Call("setVideoEncoderConfiguration",
       EncodableMap{{"width", 640}, {"height", 480}, {"frameRate", 15}, {"bitrate", 400}});
  Call("enableVideo");
  Call("startPreview");
  const std::vector<ListenerEvent> first = OfType(Events(100ms), kStartRenderVideoFrame);
  ASSERT_EQ(first.size(), 1u);
  const int64_t texture = TextureIdOf(first[0]);
  EXPECT_EQ(
      first[0],
      (ListenerEvent{
          kStartRenderVideoFrame,
          EncodableMap{{"textureId", texture}, {"streamName", "a"}, {"width", 640}, {"height", 480}, {"uid", "u"}}}));
  EXPECT_EQ(TextureSize(texture), std::make_pair(size_t{640}, size_t{480}));

  Call("setVideoEncoderConfiguration",
       EncodableMap{{"width", 1280}, {"height", 720}, {"frameRate", 15}, {"bitrate", 1130}});
  EXPECT_TRUE(OfType(Events(1s), kStartRenderVideoFrame).empty());
  EXPECT_EQ(TextureSize(texture), std::make_pair(size_t{1280}, size_t{720}));
}

// Textures belong to the stream name and not to the user. A second set-up under "s" therefore
// unregisters the first texture even though it names another user, and one new texture is reported
// for both.
TEST_F(VideoTextures, TheStreamNameIsTheKeyAndEverySetUpUnderItReportsATexture) {
  JoinRoom();
  Call("setupRemoteVideo", EncodableMap{{"userId", "u2"}, {"streamName", "s"}});
  const std::vector<ListenerEvent> first = OfType(Events(100ms), kStartRenderVideoFrame);
  ASSERT_EQ(first.size(), 1u);
  // Another user under the same name: the set-up drops what the name showed,
  // and the first frame after it reports the texture that both users fill.
  Call("setupRemoteVideo", EncodableMap{{"userId", "u3"}, {"streamName", "s"}});
  const std::vector<ListenerEvent> second = OfType(Events(1s), kStartRenderVideoFrame);
  ASSERT_EQ(second.size(), 1u) << "one texture for the name";
  EXPECT_NE(TextureIdOf(second[0]), TextureIdOf(first[0]));
  EXPECT_FALSE(TextureSize(TextureIdOf(first[0])));
  EXPECT_TRUE(TextureSize(TextureIdOf(second[0])));
}

// Holds back frames of a stream, removes the stream, then lets the frames through. They must not
// create a texture for something the application has already dropped, and a later set-up must
// still work. The same steps run for a remote stream, the own camera and the own share.
TEST_F(VideoTextures, ALateFrameOfARemovedStreamMakesNoTextureAndTheStreamSetUpAgainReportsOne) {
  struct Case {
    const char* name;
    sim::FrameSource source;
    int32_t event_type;
    // Calls made in this order to start the stream. An empty map means that the method is called
    // without arguments.
    std::vector<std::pair<const char*, EncodableMap>> set_up;
    // Calls made in this order to end the stream. They run twice per case: once with frames held
    // back, and once at the end to clear up.
    std::vector<std::pair<const char*, EncodableMap>> remove;
  };
  const EncodableMap remote{{"userId", "u2"}, {"streamName", "s"}};
  const EncodableMap camera{{"renderMode", 2}, {"userId", "u1"}, {"streamName", "cam"}};
  const EncodableMap share{{"sourceType", 1},
                           {"userId", "u1"},
                           {"streamName", "share"},
                           {"options", EncodableMap{{"screenId", 1}, {"fps", 10}}}};
  const std::vector<Case> cases{
      {"a student's camera", sim::FrameSource::kRemote, kStartRenderVideoFrame,
       {{"setupRemoteVideo", remote}}, {{"removeRemoteVideo", remote}}},
      {"the own camera", sim::FrameSource::kCamera, kStartRenderVideoFrame,
       {{"setupLocalVideo", camera}, {"startPreview", {}}},
       {{"stopPreview", {}}, {"removeLocalVideo", EncodableMap{{"userId", "u1"}, {"streamName", "cam"}}}}},
      {"the own share", sim::FrameSource::kScreenCapture, kStartRenderExtraStream,
       {{"startScreenCapture", share}}, {{"stopScreenCapture", EncodableMap{{"userId", "u1"}, {"streamName", "share"}}}}},
  };
  JoinRoom();
  // Turns an empty map into a null value, so "startPreview" and "stopPreview" are called without
  // arguments as the application would do.
  const auto run = [this](const std::vector<std::pair<const char*, EncodableMap>>& calls) {
    for (const auto& [method, arguments] : calls) Call(method, arguments.empty() ? EncodableValue() : arguments);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.set_up);
    const std::vector<ListenerEvent> first = OfType(Events(200ms), c.event_type);
    // Stops the case here if there was no first event, since `first[0]` is read further down.
    ASSERT_EQ(first.size(), 1u);

    // Frames the library has in hand when the stream goes.
    sim::HoldFrames(c.source);
    EXPECT_TRUE(OfType(Events(200ms), c.event_type).empty());
    run(c.remove);
    // Counted after the removal and before the release, so any increase comes from late frames.
    const int64_t delivered = sim::Deliveries(c.source).frames;
    sim::ReleaseHeldFrames();
    EXPECT_TRUE(OfType(Events(), c.event_type).empty()) << "a late frame brought a texture back";
    // Without this the silence checked above would prove nothing, because no frame might have
    // arrived at all.
    EXPECT_GT(sim::Deliveries(c.source).frames, delivered) << "the late frames reached the plug-in";

    // The mark left by the removal must end with this set-up, or the stream would stay dark for
    // good.
    run(c.set_up);
    const std::vector<ListenerEvent> again = OfType(Events(200ms), c.event_type);
    ASSERT_EQ(again.size(), 1u) << "the stream set up again reports its texture";
    EXPECT_NE(TextureIdOf(again[0]), TextureIdOf(first[0]));
    EXPECT_TRUE(TextureSize(TextureIdOf(again[0])));
    // Leaves no stream running, so the next case sees only its own frames and events.
    run(c.remove);
    // Takes the events still waiting, so they are not counted in the next case.
    Events();
  }
}

// Here the second set-up comes without a removal and while the preview keeps running. It must
// still drop the old texture and report a new one, or the application would wait for an event that
// does not come.
TEST_F(VideoTextures, TheOwnCameraSetUpAgainWhileItsFramesFlowReportsItsTextureAgain) {
  JoinRoom();
  const EncodableMap camera{{"renderMode", 2}, {"userId", "u1"}, {"streamName", "cam"}};
  Call("setupLocalVideo", camera);
  Call("startPreview");
  const std::vector<ListenerEvent> first = OfType(Events(200ms), kStartRenderVideoFrame);
  ASSERT_EQ(first.size(), 1u);
  Call("setupLocalVideo", camera);
  const std::vector<ListenerEvent> again = OfType(Events(200ms), kStartRenderVideoFrame);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_FALSE(TextureSize(TextureIdOf(first[0])));
  EXPECT_TRUE(TextureSize(TextureIdOf(again[0])));
}

// Two threads may both find that the name has no texture yet. Exactly one event shows that only
// one of them made it.
TEST_F(VideoTextures, FramesOfOneNameFromTwoSourcesMakeOneTexture) {
  // The own camera and a remote stream under one name, on two library threads.
  JoinRoom();
  Call("setupLocalVideo", EncodableMap{{"renderMode", 2}, {"userId", "u1"}, {"streamName", "same"}});
  Call("startPreview");
  Call("setupRemoteVideo", EncodableMap{{"userId", "u2"}, {"streamName", "same"}});
  EXPECT_EQ(OfType(Events(1s), kStartRenderVideoFrame).size(), 1u);
  // Both sources must have delivered more than ten frames, so that the single event is not simply
  // the result of one source being silent.
  EXPECT_GT(sim::Deliveries(sim::FrameSource::kCamera).frames, 10);
  EXPECT_GT(sim::Deliveries(sim::FrameSource::kRemote).frames, 10);
}

TEST_F(VideoTextures, AStreamRemovedAndSetUpAgainGetsANewTexture) {
  JoinRoom();
  Call("setupRemoteVideo", EncodableMap{{"userId", "u2"}, {"streamName", "s"}});
  // at(0) throws if no event came, which fails the test instead of reading past the end.
  const int64_t first = TextureIdOf(OfType(Events(100ms), kStartRenderVideoFrame).at(0));
  Call("removeRemoteVideo", EncodableMap{{"userId", "u2"}, {"streamName", "s"}});
  EXPECT_FALSE(TextureSize(first)) << "the texture is unregistered";
  Call("setupRemoteVideo", EncodableMap{{"userId", "u2"}, {"streamName", "s"}});
  const int64_t second = TextureIdOf(OfType(Events(100ms), kStartRenderVideoFrame).at(0));
  EXPECT_NE(second, first);
  EXPECT_TRUE(TextureSize(second));
}

// Capture frames are ignored unless the plug-in itself started the capture. The library is first
// told to capture directly, which must bring no event, and then the same stream is started through
// the plug-in, stopped and started again.
TEST_F(VideoTextures, CaptureFramesBecomeATextureOnlyWhileTheCaptureIsOn) {
  JoinRoom();
  // Asking for the screens sets the capture frame callback in the library, as the method table
  // shows. Without it the frames below would have no way into the plug-in, and the silence would
  // prove nothing.
  Call("getScreenList");
  // Takes the event with the screen list, so that the check for no events below starts from
  // nothing.
  Events();
  // The library delivers capture frames that the plug-in did not ask for.
  ZEVOInteract::StartScreenCapture("u1", "share", 1, 1, nullptr, 1, "null");
  EXPECT_TRUE(Events(1s).empty());
  ZEVOInteract::StopScreenCapture();

  const EncodableMap start{
      {"sourceType", 1},
      {"userId", "u1"},
      {"streamName", "share"},
      {"options", EncodableMap{{"screenId", 1}, {"width", 1280}, {"height", 720}, {"fps", 10}, {"bitrate", 2048}}}};
  Call("startScreenCapture", start);
  const std::vector<ListenerEvent> started = Events(200ms);
  // The events are not filtered by type here, so the start may bring this one event and no other.
  ASSERT_EQ(started.size(), 1u);
  const int64_t first = TextureIdOf(started[0]);
  EXPECT_EQ(started[0],
            (ListenerEvent{
                kStartRenderExtraStream,
                EncodableMap{
                    {"textureId", first}, {"streamName", "share"}, {"width", 1280}, {"height", 720}, {"uid", "u1"}}}));
  Call("stopScreenCapture", EncodableMap{{"userId", "u1"}, {"streamName", "share"}});
  // Stopping unregisters the texture at once, before any further events are handled.
  EXPECT_FALSE(TextureSize(first));
  EXPECT_TRUE(Events(1s).empty());

  Call("startScreenCapture", start);
  const std::vector<ListenerEvent> again = Events(200ms);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].type, kStartRenderExtraStream);
  EXPECT_NE(TextureIdOf(again[0]), first);
}

// A screen keeps its texture across repeated lists, so the application can ask again without its
// thumbnails changing. Only "clearScreenList" ends that, and the next list then carries new
// texture ids.
TEST_F(VideoTextures, ScreensKeepTheirThumbnailTexturesUntilTheListIsCleared) {
  JoinRoom();
  Call("getScreenList");
  const std::vector<ListenerEvent> first = Events();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0].type, 19);
  const EncodableList screens = ListOf(first[0]);
  ASSERT_EQ(screens.size(), 2u);
  const int64_t texture = MemberOf<int64_t>(screens[0], "textureId");
  EXPECT_EQ(screens[0], (EncodableValue(EncodableMap{
                            {"screenId", int64_t{1}}, {"width", 320}, {"height", 180}, {"textureId", texture}})));
  EXPECT_EQ(TextureSize(texture), std::make_pair(size_t{320}, size_t{180}));

  Call("getScreenList");
  const std::vector<ListenerEvent> second = Events();
  // Compares whole events, so the texture ids must be the same as well as the screens and their
  // order.
  EXPECT_EQ(second, first) << "the same screens keep their textures";

  Call("clearScreenList");
  EXPECT_FALSE(TextureSize(texture));
  Call("getScreenList");
  const std::vector<ListenerEvent> third = Events();
  ASSERT_EQ(third.size(), 1u);
  EXPECT_NE(MemberOf<int64_t>(ListOf(third[0]).at(0), "textureId"), texture);
}

// Windows are reported differently from screens: first one event of type 20 with all the names and
// no textures, then one event of type 21 for each window once it has a thumbnail.
TEST_F(VideoTextures, WindowsComeAsAListWithoutTexturesThenOneThumbnailEach) {
  JoinRoom();
  Call("getWindowList");
  const std::vector<ListenerEvent> events = Events();
  // One list and three windows make four events.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(
      events[0],
      (ListenerEvent{
          20,
          EncodableList{
              EncodableMap{{"windowId", int64_t{65552}}, {"windowName", "Kelvo 课堂"}, {"applicationName", ""}},
              EncodableMap{
                  {"windowId", int64_t{131090}}, {"windowName", "Lesson slides - Presenter"}, {"applicationName", ""}},
              EncodableMap{{"windowId", int64_t{196628}}, {"windowName", "Whiteboard"}, {"applicationName", ""}},
          }}));
  // Index 0 is the list and index 1 the first window, so index 2 is the second window, "Lesson
  // slides - Presenter". The thumbnails follow the order of the list.
  const int64_t texture = TextureIdOf(events[2]);
  EXPECT_EQ(events[2], (ListenerEvent{21, EncodableMap{{"windowId", int64_t{131090}},
                                                       {"windowName", "Lesson slides - Presenter"},
                                                       {"width", 320},
                                                       {"height", 180},
                                                       {"textureId", texture},
                                                       {"applicationName", ""}}}));
  EXPECT_EQ(TextureSize(texture), std::make_pair(size_t{320}, size_t{180}));
  Call("clearWindowList");
  EXPECT_FALSE(TextureSize(texture));
}

// Gathers textures of both kinds, a remote stream and the screen thumbnails, and checks that a
// single "destory" unregisters them all and that no events follow.
TEST_F(VideoTextures, DestoryDropsEveryTextureAndFramesStop) {
  JoinRoom();
  Call("setupRemoteVideo", EncodableMap{{"userId", "u2"}, {"streamName", "s"}});
  Call("getScreenList");
  const std::vector<ListenerEvent> events = Events(100ms);
  std::vector<int64_t> textures;
  for (const auto& event : OfType(events, kStartRenderVideoFrame)) textures.push_back(TextureIdOf(event));
  for (const auto& item : ListOf(OfType(events, 19).at(0))) textures.push_back(MemberOf<int64_t>(item, "textureId"));
  // One texture from the remote stream and two from the screens. The exact count keeps the loop
  // below from passing on an empty list.
  ASSERT_EQ(textures.size(), 3u);
  Call("destory");
  for (int64_t texture : textures) EXPECT_FALSE(TextureSize(texture)) << texture;
  EXPECT_TRUE(Events(1s).empty());
  // A second "destory" with nothing left to release still answers with a null value and no error.
  EXPECT_EQ(Call("destory").value, EncodableValue());
}

}  // namespace
}  // namespace zevo_interact_plugin_test
