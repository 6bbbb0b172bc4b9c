// The live canvas: grid and share layouts, and the merge task's exact JSON.
#include "classroom/live/live_system.h"
#include "classroom/live/merge_layout.h"
#include "room_fixture.h"
#include "core/services/cache_system.h"

#include <gtest/gtest.h>

namespace kelvo::classroom {
namespace {

// Checks the tile arithmetic by itself first, then the JSON task that is built from it. The layout
// tests compare whole rectangles in exact pixels. The task tests put streams into a
// MergeTaskInput, hand it to LiveSystem, decode the task carried inside the returned message and
// look at its inputs and output. LiveSystem is a single shared instance whose task version rises
// with each task, so versions are compared with the value read at the start of a test.
TEST(MergeLayoutTest, GridPlacesRowsCentredWithTilesOfTheCanvasAspect) {
  struct Case {
    int count, width, height;
    std::vector<Tile> tiles;
  };
  // Five tiles on 1280 x 720 need three columns: width 1280 / 3 = 426, height 426 * 720 / 1280 =
  // 239, both rounded down. Two rows take 478, so the first starts at (720 - 478) / 2 = 121 and
  // the second at 360. The full row starts at (1280 - 1278) / 2 = 1, the row of two at (1280 -
  // 852) / 2 = 214.
  const std::vector<Case> cases{
      {0, 1280, 720, {}},
      {1, 1280, 720, {{0, 0, 1280, 720}}},
      {5, 1280, 720, {{1, 121, 426, 239}, {427, 121, 426, 239}, {853, 121, 426, 239}, {214, 360, 426, 239},
                      {640, 360, 426, 239}}},
      {2, 1920, 1080, {{0, 270, 960, 540}, {960, 270, 960, 540}}},
      {3, 1920, 1080, {{0, 0, 960, 540}, {960, 0, 960, 540}, {480, 540, 960, 540}}},
      {4, 1280, 720, {{0, 0, 640, 360}, {640, 0, 640, 360}, {0, 360, 640, 360}, {640, 360, 640, 360}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(gridTiles(c.count, c.width, c.height), c.tiles);
  }
}

TEST(MergeLayoutTest, ShareTakesFourFifthsUnderATopRowAndExtraCamerasGoDownTheRightEdge) {
  // The share gets 4/5 of each side, 1024 x 576, and a camera 1/5, 256 x 144. The share sits below
  // the camera row at y = 144 and is centred at (1280 - 1024) / 2 = 128. Three cameras take 768,
  // so their row starts at (1280 - 768) / 2 = 256.
  const ShareTiles three = shareTiles(3, 1280, 720, false);
  EXPECT_EQ(three.share, (Tile{128, 144, 1024, 576}));
  EXPECT_EQ(three.cameras, (std::vector<Tile>{{256, 0, 256, 144}, {512, 0, 256, 144}, {768, 0, 256, 144}}));

  // Five cameras fill the top row (5 * 256 = 1280). The sixth and seventh go below the fifth at x
  // = 1024, with y = 144 and 288, and the share moves from x = 128 to 0 to leave that column free.
  const ShareTiles seven = shareTiles(7, 1280, 720, false);
  EXPECT_EQ(seven.share, (Tile{0, 144, 1024, 576}));
  ASSERT_EQ(seven.cameras.size(), 7u);
  EXPECT_EQ(seven.cameras[0], (Tile{0, 0, 256, 144}));
  EXPECT_EQ(seven.cameras[4], (Tile{1024, 0, 256, 144}));
  EXPECT_EQ(seven.cameras[5], (Tile{1024, 144, 256, 144}));
  EXPECT_EQ(seven.cameras[6], (Tile{1024, 288, 256, 144}));

  // With the last argument true the share covers the canvas and no camera gets a tile, whatever
  // the camera count.
  const ShareTiles full = shareTiles(3, 1920, 1080, true);
  EXPECT_EQ(full.share, (Tile{0, 0, 1920, 1080}));
  EXPECT_TRUE(full.cameras.empty());
}

class MergeTaskTest : public testing::ClassroomTest {
protected:
  // The relay id has three states that the tests tell apart: not set, set but empty (a null
  // QString), and set to a text.
  static StreamPtr camera(const QString& user, const QString& name, std::optional<QString> relay,
                          StreamType type = StreamType::audioAndVideo) {
    StreamModel stream;
    stream.userId = user;
    stream.streamName = name;
    stream.relaySN = std::move(relay);
    stream.streamType = type;
    return std::make_shared<const StreamModel>(stream);
  }
  // The stream is video only and in screen mode, and its name is derived from the user id.
  static StreamPtr share(const QString& user, std::optional<QString> relay) {
    StreamModel stream;
    stream.userId = user;
    stream.streamName = user + QStringLiteral("_share");
    stream.streamMode = StreamMode::screen;
    stream.streamType = StreamType::videoOnly;
    stream.relaySN = std::move(relay);
    return std::make_shared<const StreamModel>(stream);
  }
  // The base input of the tests: one camera, which belongs to the teacher, and a push address with
  // a signature in its query. Tests change single fields of the returned copy.
  MergeTaskInput teacherAlone(std::optional<QString> relay) {
    MergeTaskInput input;
    input.roomId = QStringLiteral("room1");
    input.pushAddress = QStringLiteral("rtmp://push.example/live/room1?sign=abc");
    input.cameraStreams = {camera(QStringLiteral("601"), QStringLiteral("cam601"), std::move(relay))};
    input.teacherUserId = QStringLiteral("601");
    return input;
  }
  // The task text that the message carries.
  static QByteArray taskOf(const nlohmann::ordered_json& message) {
    return QByteArray::fromBase64(QByteArray::fromStdString(message["mergecontext"].get<std::string>()));
  }
  // Parsing into the plain json type sorts the keys, so this form suits lookups by name. A check
  // of the key order has to compare the bytes from taskOf.
  static nlohmann::json task(const nlohmann::ordered_json& message) {
    return nlohmann::json::parse(taskOf(message).toStdString());
  }
};

TEST_F(MergeTaskTest, TeacherAloneGivesExactlyOneIconAndOneFullCanvasVideo) {
  LiveSystem& live = LiveSystem::instance();
  // Read before the task is built, because a task carries the version from before the increase.
  const int version = live.taskVersion();
  const auto message = live.updateMergeStreamTask(teacherAlone(QStringLiteral("rtc://relay/601")), false);
  EXPECT_EQ(message["type"], "mergecontext");
  EXPECT_EQ(message["subtype"], "mergecontext");
  // The text is compared byte for byte, so key order counts too. The 80 x 80 icon is centred on
  // the video: x = (1280 - 80) / 2 = 600 and y = (720 - 80) / 2 = 320. Icon and video carry the
  // same version, which is why %2 stands in both.
  const QByteArray expected =
      QStringLiteral(
          R"({"tid":"room1","ttype":2,"output":{"dst":"rtmp://push.example/live/room1?sign=abc",)"
          R"("v_w":1280,"v_h":720,"v_bitrate":2000},)"
          R"("input":[{"sid":"cam601_iconImage","src":"%1","type":"image","url_type":"live","ver":%2,)"
          R"("layout":{"w":80,"h":80,"x":600,"y":320,"z":4,"scale":1}},)"
          R"({"sid":"rtc://relay/601","src":"rtc://relay/601","type":"video","url_type":"rtc","enable_video":true,)"
          R"("enable_audio":true,"ver":%2,"layout":{"w":1280,"h":720,"x":0,"y":0,"z":5,"scale":1}}]})")
          .arg(LiveSystem::iconImageUrl())
          .arg(version)
          .toUtf8();
  EXPECT_EQ(taskOf(message), expected);
  EXPECT_EQ(live.taskVersion(), version + 1);
  EXPECT_EQ(task(live.updateMergeStreamTask(teacherAlone(QStringLiteral("r")), false))["input"][0]["ver"], version + 1);
  // The push address carries a signature: the logged task shows it without.
  EXPECT_TRUE(logged(QStringLiteral(R"("dst":"rtmp://push.example/live/room1")")));
  EXPECT_FALSE(logged(QStringLiteral("sign=abc")));
}

TEST_F(MergeTaskTest, WithoutARelayIdOrAPushAddressTheTaskStillGoesOut) {
  // This relay id is set but empty. In the grid layout such a camera is left out entirely, its
  // icon included.
  MergeTaskInput input = teacherAlone(QString());
  input.pushAddress.reset();
  const auto json = task(LiveSystem::instance().updateMergeStreamTask(input, false));
  EXPECT_TRUE(json["input"].is_array());
  // With nothing to show, "input" remains an empty array, and a push address that is not set
  // becomes a null "dst"; both keys stay in the task.
  EXPECT_TRUE(json["input"].empty());
  EXPECT_TRUE(json["output"]["dst"].is_null());
}

// The second argument of the update, true here, marks the teacher as leaving. Only the teacher's
// entries change; the other camera keeps its normal icon and its video.
TEST_F(MergeTaskTest, LeavingDarkensTheTeachersCameraAndShowsTheOfflineIcon) {
  // An rtmp relay address gives the video the url_type "live", while the rtc address used earlier
  // gives "rtc".
  MergeTaskInput input = teacherAlone(QStringLiteral("rtmp://relay/601"));
  input.cameraStreams.push_back(camera(QStringLiteral("7"), QStringLiteral("cam7"), QStringLiteral("r7")));
  const auto json = task(LiveSystem::instance().updateMergeStreamTask(input, true));
  // Two cameras give four entries: icons of cam7 and cam601, then videos of 601 and 7.
  ASSERT_EQ(json["input"].size(), 4u);
  const auto& teacherIcon = json["input"][1];
  EXPECT_EQ(teacherIcon["sid"], "cam601_offlineIconImage");
  EXPECT_EQ(teacherIcon["src"], LiveSystem::offlineIconImageUrl().toStdString());
  const auto& teacherVideo = json["input"][2];
  EXPECT_EQ(teacherVideo["url_type"], "live");
  EXPECT_EQ(teacherVideo["enable_video"], false);
  EXPECT_EQ(teacherVideo["enable_audio"], false);
  EXPECT_EQ(json["input"][3]["enable_video"], true);
  EXPECT_EQ(json["input"][0]["sid"], "cam7_iconImage");
}

TEST_F(MergeTaskTest, IconsComeFirstInReverseOrderThenVideosInOrderWithTheirEnableFlags) {
  MergeTaskInput input = teacherAlone(QStringLiteral("r601"));
  input.cameraStreams.push_back(camera(QStringLiteral("7"), QStringLiteral("cam7"), QStringLiteral("r7"),
                                       StreamType::videoOnly));
  input.cameraStreams.push_back(camera(QStringLiteral("8"), QStringLiteral("cam8"), QStringLiteral("r8"),
                                       StreamType::audioOnly));
  const auto json = task(LiveSystem::instance().updateMergeStreamTask(input, false));
  std::vector<std::string> order;
  for (const auto& entry : json["input"]) order.push_back(entry["sid"]);
  EXPECT_EQ(order, (std::vector<std::string>{"cam8_iconImage", "cam7_iconImage", "cam601_iconImage", "r601", "r7",
                                             "r8"}));
  // Index 4 is r7, a video-only stream, and index 5 is r8, an audio-only one. Each flag follows
  // the stream type.
  EXPECT_EQ(json["input"][4]["enable_audio"], false);
  EXPECT_EQ(json["input"][4]["enable_video"], true);
  EXPECT_EQ(json["input"][5]["enable_video"], false);
  EXPECT_EQ(json["input"][5]["enable_audio"], true);
}

TEST_F(MergeTaskTest, AShareWithARelayIdSetUsesTheShareLayoutOnTheCachedCanvas) {
  // Value 1 selects the 1920 x 1080 canvas. It is read from the cache when the task is built, so
  // it has to be set before the update.
  CacheSystem::_getInstance().cacheModel().debugParam.liveResolution = 1;
  MergeTaskInput input = teacherAlone(QString());
  input.share = share(QStringLiteral("7"), QString());
  input.shareFillsCanvas = true;
  const auto full = task(LiveSystem::instance().updateMergeStreamTask(input, false));
  EXPECT_EQ(full["output"]["v_w"], 1920);
  EXPECT_EQ(full["output"]["v_h"], 1080);
  // The share's icon and its video; the teacher's camera has no tile when the share fills the
  // canvas.
  ASSERT_EQ(full["input"].size(), 2u);
  EXPECT_EQ(full["input"][1]["layout"]["w"], 1920);
  EXPECT_EQ(full["input"][1]["sid"], "");
  EXPECT_EQ(full["input"][1]["url_type"], "rtc");
  // Audio is on although the share is a video-only stream, so the flag of a share does not follow
  // its stream type as that of a camera does.
  EXPECT_EQ(full["input"][1]["enable_audio"], true);

  input.shareFillsCanvas = false;
  const auto beside = task(LiveSystem::instance().updateMergeStreamTask(input, false));
  // Share and teacher camera (placed although its relay id is empty).
  ASSERT_EQ(beside["input"].size(), 4u);
  // Entries 0 and 1 are icons. The share is 1920 * 4 / 5 = 1536 wide and starts at (1920 - 1536) /
  // 2 = 192; a camera is 1920 / 5 = 384 wide.
  EXPECT_EQ(beside["input"][2]["layout"]["x"], 192);
  EXPECT_EQ(beside["input"][3]["layout"]["w"], 384);

  // A share whose relay id is not set does not count as a share. The grid applies again, and it
  // drops the teacher's camera for its empty relay id, so nothing is left.
  input.share = share(QStringLiteral("7"), std::nullopt);
  const auto grid = task(LiveSystem::instance().updateMergeStreamTask(input, false));
  EXPECT_TRUE(grid["input"].empty());
}

}  // namespace
}  // namespace kelvo::classroom
