// The video area against a fake room system: tiles in the grid and in the
// share layout, the full-screen toggle, the sharing banner and its actions,
// and what a tile shows.
#include "classroom_ui/content/room_canvas.h"
#include "classroom_ui/content/room_content.h"
#include "classroom_ui/content/room_screen_sharing_alert.h"
#include "classroom_ui/content/video_layout.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/room/room.h"
#include "classroom_ui/share/room_screen_share_dialog.h"
#include "room_screen_test.h"
#include "qt_test_env.h"
#include "screen_host.h"
#include "core/services/cache_system.h"
#include "core/services/window_close_hook.h"
#include "core/services/window_utils.h"
#include "toolkit_qt/texture_view.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace kelvo::classroom_ui {
namespace {

using namespace std::chrono_literals;
using classroom::ClientRole;
using classroom::StreamType;
using kelvo::testing::RoomScreenTest;
using kelvo::testing::ScreenHost;

class ContentTest : public RoomScreenTest {
protected:
  RoomContent& open() {
    page = openRoom();
    room.takeCalls();
    return *page->content();
  }
  // Tile rectangles in the area's coordinates.
  static QRect inArea(RoomContent& content, QWidget* tile) {
    return QRect(tile->mapTo(&content, QPoint(0, 0)), tile->size());
  }

  Room* page = nullptr;
};

TEST_F(ContentTest, GridFollowsTheStreamList) {
  RoomContent& content = open();
  EXPECT_TRUE(content.cameraTiles().empty());
  const QRectF emptyBox = content.layoutBox();
  EXPECT_NEAR(emptyBox.width() / emptyBox.height(), 16.0 / 9.0, 0.01);
  room.publishOwnStream();
  for (int i = 2; i <= 5; ++i) {
    room.addCameraStream(QString::number(2000 + i), QStringLiteral("学生%1").arg(i), QStringLiteral("cam-%1").arg(i));
  }
  // A burst of changes is laid out once, in a later turn of the loop.
  EXPECT_TRUE(content.cameraTiles().empty());
  ScreenHost::settle();
  ASSERT_EQ(content.cameraTiles().size(), 5u);
  const GridLayout expected = gridLayout(5, content.size());
  for (std::size_t i = 0; i < 5; ++i) {
    const QRect actual = inArea(content, content.cameraTiles()[i]);
    EXPECT_LE((actual.topLeft() - expected.tiles[i].topLeft().toPoint()).manhattanLength(), 2) << i;
  }
  // Tiles are kept across rebuilds: the third stream's tile is the same widget after the first guest leaves.
  RoomCanvas* third = content.cameraTiles()[2];
  room.cameraStreams().removeWhere([](const classroom::StreamRef& s) { return s->value()->streamName == "cam-2"; });
  ScreenHost::settle();
  ASSERT_EQ(content.cameraTiles().size(), 4u);
  EXPECT_EQ(content.cameraTiles()[1], third);
}

TEST_F(ContentTest, ABurstOfStreamsGetsItsTilesOverSeveralTurns) {
  RoomContent& content = open();
  constexpr int burst = 300;
  // Posted behind the area's own update of the burst, so it runs right after the first turn's tiles: then
  // the first user (with a tile) and the last 50 (without one yet) leave, and five more arrive.
  std::optional<std::size_t> firstTurn;
  bool probing = false;
  const auto probe = room.cameraStreams().addListener([&] {
    if (probing) return;
    probing = true;
    QMetaObject::invokeMethod(
        &content,
        [&] {
          firstTurn = content.cameraTiles().size();
          room.cameraStreams().removeWhere([](const classroom::StreamRef& s) {
            const int id = s->value()->userId.toInt();
            return id == 3000 || id >= 3000 + burst - 50;
          });
          for (int i = 0; i < 5; ++i) {
            room.addCameraStream(QString::number(4000 + i), QStringLiteral("新生%1").arg(i),
                                 QStringLiteral("late-%1").arg(i));
          }
        },
        Qt::QueuedConnection);
  });
  for (int i = 0; i < burst; ++i) {
    room.addCameraStream(QString::number(3000 + i), QStringLiteral("学生%1").arg(i), QStringLiteral("cam-%1").arg(i));
  }
  ASSERT_TRUE(kelvo::testing::spinUntil([&] { return firstTurn.has_value(); }));
  room.cameraStreams().removeListener(probe);
  EXPECT_EQ(*firstTurn, RoomContent::tilesPerTurn);

  const std::size_t expected = burst - 1 - 50 + 5;
  // Some 250 tiles take seconds of CPU under the sanitizers, and many times that
  // on a loaded machine: the wait is long, since only the outcome is checked here.
  ASSERT_TRUE(kelvo::testing::spinUntil([&] { return content.cameraTiles().size() == expected; }, 180000))
      << content.cameraTiles().size();
  ScreenHost::settle();

  // One tile per stream, in list order, and none left over for those who left.
  const std::vector<classroom::StreamRef>& streams = room.cameraStreams().value();
  const std::vector<RoomCanvas*> tiles = content.cameraTiles();
  ASSERT_EQ(tiles.size(), streams.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i]->stream(), streams[i]->value()) << i;
  EXPECT_EQ(content.findChildren<RoomCanvas*>().size(), static_cast<qsizetype>(expected));
  EXPECT_EQ(std::set<RoomCanvas*>(tiles.begin(), tiles.end()).size(), expected);
  const GridLayout grid = gridLayout(static_cast<int>(expected), content.size());
  EXPECT_LE((inArea(content, tiles.back()).topLeft() - grid.tiles.back().topLeft().toPoint()).manhattanLength(), 2);
}

TEST_F(ContentTest, ShareLayoutWithBannerAndFullScreen) {
  room.publishOwnStream();
  room.addCameraStream(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("cam-2002"));
  RoomContent& content = open();
  room.setShare(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("share-2002"));
  ASSERT_NE(content.shareTile(), nullptr);
  const ShareLayout expected = shareLayout(2, false, content.size());
  EXPECT_LE((inArea(content, content.shareTile()).topLeft() - expected.share.topLeft().toPoint()).manhattanLength(), 2);
  EXPECT_NEAR(content.shareTile()->width(), expected.share.width(), 1.5);
  EXPECT_NEAR(content.cameraTiles()[1]->width(), expected.cameras[1].width(), 1.5);
  ASSERT_NE(content.sharingBanner(), nullptr);
  EXPECT_EQ(content.sharingBanner()->width(), 284);
  EXPECT_EQ(content.sharingBanner()->switchButton(), nullptr);
  EXPECT_EQ(content.sharingBanner()->geometry().bottom(), content.height() - 1 - 4);

  content.fullScreenButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"setEnterFullScreen(true)"}));
  EXPECT_EQ(content.sharingBanner(), nullptr);
  EXPECT_FALSE(content.cameraTiles()[0]->isVisible());
  EXPECT_NEAR(content.shareTile()->width(), content.layoutBox().width(), 1.5);
  content.fullScreenButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"setEnterFullScreen(false)"}));
  EXPECT_NE(content.sharingBanner(), nullptr);
  EXPECT_TRUE(content.cameraTiles()[0]->isVisible());

  room.shareStream().set(nullptr);
  EXPECT_EQ(content.shareTile(), nullptr);
  EXPECT_EQ(content.sharingBanner(), nullptr);
}

TEST_F(ContentTest, BannerActionsForOwnAndOthersShares) {
  RoomContent& content = open();
  room.setShare(QStringLiteral("1001"), QStringLiteral("王老师"), QStringLiteral("meeting_1001_1_share"));
  ASSERT_NE(content.sharingBanner(), nullptr);
  EXPECT_EQ(content.sharingBanner()->width(), 344);
  ASSERT_NE(content.sharingBanner()->switchButton(), nullptr);
  content.sharingBanner()->stopButton()->click();
  EXPECT_EQ(dialog()->message(), "确定要结束共享吗?");
  dialog()->confirmButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"stopScreenSharing"}));
  content.sharingBanner()->switchButton()->click();
  EXPECT_NE(qobject_cast<RoomScreenShareDialog*>(host->navigator().topPage()), nullptr);
  host->navigator().pop();
  ScreenHost::settle();
  room.takeCalls();

  room.setShare(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("share-2002"));
  content.sharingBanner()->stopButton()->click();
  EXPECT_EQ(dialog()->message(), "学生甲正在共享屏幕，确定要结束当前的共享吗？");
  dialog()->confirmButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"stopUserShare(2002)"}));
  // A share that ended (or was replaced) meanwhile sends nothing.
  content.sharingBanner()->stopButton()->click();
  room.setShare(QStringLiteral("2003"), QStringLiteral("学生乙"), QStringLiteral("share-2003"));
  dialog()->confirmButton()->click();
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_EQ(host->overlay().toastText(), "学生甲的共享已结束");
}

TEST_F(ContentTest, TileCoverLabelAndStatistics) {
  ASSERT_TRUE(kelvo::testing::waitFor(CacheSystem::_getInstance().loadCacheInfo()));
  room.publishOwnStream();
  classroom::StreamRef guest = room.addCameraStream(QStringLiteral("2002"), QStringLiteral("学生甲"),
                                                    QStringLiteral("cam-2002"), StreamType::audioOnly);
  RoomContent& content = open();
  RoomCanvas* own = content.cameraTiles()[0];
  RoomCanvas* other = content.cameraTiles()[1];
  // No texture yet: the cover.
  EXPECT_TRUE(own->coverShown());
  EXPECT_EQ(own->labelText(), QStringLiteral("【教师】") + breakWord(QStringLiteral("王老师")));
  EXPECT_EQ(other->labelText(), QStringLiteral("【嘉宾】") + breakWord(QStringLiteral("学生甲")));
  room.setTexture(room.localCameraStream(), 7, 640, 360);
  EXPECT_FALSE(own->coverShown());
  ASSERT_NE(own->video(), nullptr);
  EXPECT_EQ(own->video()->textureId(), 7);
  // Audio only: the cover even with a texture.
  room.setTexture(*guest, 8, 640, 360);
  EXPECT_TRUE(other->coverShown());
  EXPECT_TRUE(own->statsText().isEmpty());

  // A texture without a height is shown at 16:9.
  room.setTexture(room.localCameraStream(), 7, 640, 0);
  EXPECT_NEAR(own->videoRect().width() / own->videoRect().height(), 16.0 / 9.0, 0.01);
  room.setTexture(room.localCameraStream(), 7, 480, 480);
  EXPECT_NEAR(own->videoRect().width(), own->videoRect().height(), 0.5);

  // Statistics when the debug setting asks for them.
  CacheSystem::_getInstance().cacheModel().debugParam.isShowStreamStatus = true;
  classroom::StreamModel withStats = *room.localCameraStream().value();
  withStats.stats = classroom::StatsModel{};
  withStats.stats->frameRate = 15;
  withStats.stats->videoPacketTotalCount = 0;
  room.localCameraStream().set(std::make_shared<const classroom::StreamModel>(withStats));
  EXPECT_TRUE(own->statsText().contains(QStringLiteral("fps: 15 \n")));
  EXPECT_TRUE(own->statsText().contains(QStringLiteral("视频总丢包率: 0 \n")));

  // A screen share without a texture: a black tile without label or cover.
  room.setShare(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("share-2002"));
  EXPECT_FALSE(content.shareTile()->coverShown());
  EXPECT_TRUE(content.shareTile()->labelText().isEmpty());
}

TEST_F(ContentTest, OnlyTheShareTileZoomsAndADoubleClickResetsIt) {
  room.publishOwnStream();
  RoomContent& content = open();
  room.setShare(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("share-2002"));
  room.setTexture(room.shareStream(), 9, 1920, 1080);
  RoomCanvas* share = content.shareTile();
  QWheelEvent zoomIn(QPointF(50, 50), share->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
  for (int i = 0; i < 20; ++i) QCoreApplication::sendEvent(share, &zoomIn);
  EXPECT_DOUBLE_EQ(share->zoom(), 10.0);
  QTest::mouseDClick(share, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(share->zoom(), 1.0);
  RoomCanvas* camera = content.cameraTiles()[0];
  QCoreApplication::sendEvent(camera, &zoomIn);
  EXPECT_DOUBLE_EQ(camera->zoom(), 1.0);
}

}  // namespace
}  // namespace kelvo::classroom_ui
