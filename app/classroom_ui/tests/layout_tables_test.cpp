// The classroom screens' arithmetic as tables: the video grid and the share
// layout, the picker's thumbnails and cells, the clock label, the notices'
// stacking, the device menus' origins and the statistics lines.
#include "classroom/live/grid_shape.h"
#include "classroom/live/merge_layout.h"
#include "classroom_ui/bars/device_menu_geometry.h"
#include "classroom_ui/bars/lesson_clock_text.h"
#include "classroom_ui/content/stream_stats_text.h"
#include "classroom_ui/content/video_layout.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/share/share_picker_layout.h"
#include "classroom_ui/widgets/text_elide.h"
#include "qt_test_env.h"

#include <QFontMetrics>
#include <gtest/gtest.h>
#include <cmath>

namespace kelvo::classroom_ui {
namespace {

using namespace std::chrono_literals;

// Checks each count against a written table and against closed formulas, so a slip in either one
// shows. The tiles per row are then counted from the rectangles themselves.
TEST(VideoGridTest, RowsColumnsAndTilesPerRowForZeroToThirteenStreams) {
  struct Case {
    int n;
    int rows;
    int columns;
    std::vector<int> perRow;
  };
  const Case cases[] = {
      {0, 0, 0, {}},          {1, 1, 1, {1}},          {2, 1, 2, {2}},          {3, 2, 2, {2, 1}},
      {4, 2, 2, {2, 2}},      {5, 2, 3, {3, 2}},       {6, 2, 3, {3, 3}},       {7, 3, 3, {3, 3, 1}},
      {8, 3, 3, {3, 3, 2}},   {9, 3, 3, {3, 3, 3}},    {10, 3, 4, {4, 4, 2}},   {11, 3, 4, {4, 4, 3}},
      {12, 3, 4, {4, 4, 4}},  {13, 4, 4, {4, 4, 4, 1}},
  };
  // The area is exactly 16:9, so the grid's box fills it and tile widths can be checked against
  // 1600.
  const QSizeF area(1600, 900);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The broadcast's canvas and the video area count rows and columns alike.
    EXPECT_EQ(classroom::gridShape(c.n), (classroom::GridShape{c.rows, c.columns}));
    // This is the smallest r with r * (r + 1) >= n. For 6 the root of 6.25 is 2.5, less 0.5 gives
    // 2 rows; for 7 it comes to about 2.19 and rounds up to 3.
    EXPECT_EQ(c.rows, c.n == 0 ? 0 : static_cast<int>(std::ceil(std::sqrt(c.n + 0.25) - 0.5)));
    // The smallest c with c * c >= n: 9 streams fit 3 columns, and 10 need 4.
    EXPECT_EQ(c.columns, static_cast<int>(std::ceil(std::sqrt(c.n))));
    const GridLayout grid = gridLayout(c.n, area);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.columns, c.columns);
    ASSERT_EQ(static_cast<int>(grid.tiles.size()), c.n);
    std::vector<int> perRow;
    // No tile starts at -1, so the first one opens a row and perRow is not empty when its last
    // count is raised.
    double rowTop = -1;
    for (const QRectF& tile : grid.tiles) {
      // Tiles come row by row, and a changed top edge means a new row. Five streams give two
      // different tops, counted as 3 and 2.
      if (std::abs(tile.top() - rowTop) > 0.01) {
        perRow.push_back(0);
        rowTop = tile.top();
      }
      ++perRow.back();
      EXPECT_NEAR(tile.width() / tile.height(), 16.0 / 9.0, 1e-9);
      // Each tile gives up 0.001 of the box's width. With three columns that is 533.33 - 1.6,
      // about 531.73 px.
      EXPECT_NEAR(tile.width(), (1.0 / c.columns - 0.001) * 1600, 1e-9);
      EXPECT_TRUE(grid.box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(tile));
    }
    EXPECT_EQ(perRow, c.perRow);
  }
}

TEST(VideoGridTest, RowsAreCentredAndMeetInTheMiddle) {
  // A wide area: the 16:9 box is centred with bars at the sides.
  const GridLayout one = gridLayout(1, QSizeF(2000, 900));
  // A height of 900 allows a width of 1600 at 16:9. The 400 px left over are split into 200 on
  // each side.
  EXPECT_EQ(one.box, QRectF(200, 0, 1600, 900));
  EXPECT_NEAR(one.tiles[0].center().x(), 1000, 1e-9);
  EXPECT_NEAR(one.tiles[0].center().y(), 450, 1e-9);

  const GridLayout three = gridLayout(3, QSizeF(1600, 900));
  // Three streams make two rows, so each has half of the 900 px.
  const double band = 450;
  // The upper row is pushed down to the middle, the lower row up to it.
  EXPECT_NEAR(three.tiles[0].bottom(), band, 1e-9);
  EXPECT_NEAR(three.tiles[2].top(), band, 1e-9);
  // The short row is centred across the box.
  EXPECT_NEAR(three.tiles[2].center().x(), 800, 1e-9);
  // The first tile's left margin equals the second's right margin exactly when these two edges add
  // up to the width.
  EXPECT_NEAR(three.tiles[0].left() + three.tiles[1].right(), 1600, 1e-9);

  const GridLayout thirteen = gridLayout(13, QSizeF(1600, 900));
  // Four rows have 225 px each. The first row rests on the lower edge of its band and the second
  // touches the upper edge of its own, both at 225. The thirteenth tile is alone in the last row,
  // which starts at 675.
  EXPECT_NEAR(thirteen.tiles[0].bottom(), 900.0 / 4, 1e-9);
  EXPECT_NEAR(thirteen.tiles[4].top(), 900.0 / 4, 1e-9);
  EXPECT_NEAR(thirteen.tiles[12].top(), 900.0 * 3 / 4, 1e-9);

  const GridLayout none = gridLayout(0, QSizeF(1600, 1000));
  // Without streams the box is still worked out: 1600 px wide means 900 high, which leaves 50 px
  // above and below.
  EXPECT_EQ(none.box, QRectF(0, 50, 1600, 900));
  EXPECT_TRUE(none.tiles.empty());
}

TEST(VideoGridTest, TheBroadcastGridStillPlacesItsExamples) {
  // The live canvas counts rows and columns with the same function.
  const std::vector<classroom::Tile> five = classroom::gridTiles(5, 1280, 720);
  ASSERT_EQ(five.size(), 5u);
  // These tiles are in whole pixels. Three of 426 px leave 2 of the 1280, so the first starts at
  // 1, and 121 + 239 puts its lower edge at 360, the middle of the canvas.
  EXPECT_EQ(five[0], (classroom::Tile{1, 121, 426, 239}));
  // The second row has two tiles: (1280 - 2 * 426) / 2 = 214.
  EXPECT_EQ(five[3].x, 214);
  const std::vector<classroom::Tile> three = classroom::gridTiles(3, 1920, 1080);
  EXPECT_EQ(three[2].x, 480);
}

TEST(ShareLayoutTest, ShareTileAndCameraColumn) {
  const QSizeF area(1600, 900);
  const ShareLayout layout = shareLayout(6, false, area);
  // The share takes 1273.6 px and the camera column 318.4. Together they make 1592, so centring
  // the pair leaves 4 px on either side.
  EXPECT_NEAR(layout.share.width(), 0.796 * 1600, 1e-9);
  EXPECT_NEAR(layout.share.height(), 0.796 * 900, 1e-9);
  EXPECT_NEAR(layout.share.top(), 0, 1e-9);
  ASSERT_EQ(layout.cameras.size(), 6u);
  EXPECT_NEAR(layout.cameras[0].left(), layout.share.right(), 1e-9);
  EXPECT_NEAR(layout.cameras[0].width(), 0.199 * 1600, 1e-9);
  EXPECT_NEAR(layout.cameras[1].top(), layout.cameras[0].bottom(), 1e-9);
  // Five tiles fill the box's height; the sixth lies beyond it.
  EXPECT_LT(layout.cameras[4].bottom(), 900);
  EXPECT_GT(layout.cameras[5].bottom(), 900);
  // The pair is centred across the box.
  EXPECT_NEAR(layout.share.left() + layout.cameras[0].right(), 1600, 1e-9);

  // With no cameras there is no column to allow for, and the share itself is centred.
  const ShareLayout alone = shareLayout(0, false, area);
  EXPECT_NEAR(alone.share.center().x(), 800, 1e-9);
  EXPECT_TRUE(alone.cameras.empty());
  // With the flag set the share gets the whole area and no camera is placed, although four are
  // asked for.
  const ShareLayout full = shareLayout(4, true, area);
  EXPECT_EQ(full.share, QRectF(0, 0, 1600, 900));
  EXPECT_TRUE(full.cameras.empty());
}

TEST(VideoLayoutTest, TextureAspectFallsBackToSixteenByNine) {
  EXPECT_DOUBLE_EQ(textureAspect(640, 360), 640.0 / 360);
  EXPECT_DOUBLE_EQ(textureAspect(640, 0), 16.0 / 9.0);
  EXPECT_DOUBLE_EQ(textureAspect(0, 360), 16.0 / 9.0);
  // Two negative sizes would divide to a plausible 4:3, so each side has to be checked for itself
  // and not just the quotient.
  EXPECT_DOUBLE_EQ(textureAspect(-4, -3), 16.0 / 9.0);
}

// The scale is the smaller of the picture's aspect and 1.66 divided by the larger, so it does not
// exceed 1. 800 by 600 gives 1.333 / 1.66, about 0.80. A size with a zero or negative side counts
// as square, which gives 1 / 1.66.
TEST(SharePickerLayoutTest, ThumbnailScales) {
  struct Case {
    double width, height, scale;
  };
  const Case cases[] = {{1920, 1080, 1.66 / (1920.0 / 1080)}, {1280, 1024, 1280.0 / 1024 / 1.66},
                        {800, 600, 800.0 / 600 / 1.66},       {166, 100, 1.0},
                        {0, 0, 1 / 1.66},                     {640, 0, 1 / 1.66},
                        {-5, 100, 1 / 1.66}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_NEAR(thumbnailScale(c.width, c.height), c.scale, 1e-12);
  }
  EXPECT_NEAR(thumbnailScale(1920, 1080), 0.93, 0.01);
  EXPECT_NEAR(thumbnailScale(800, 600), 0.80, 0.01);
  EXPECT_NEAR(thumbnailScale(0, 0), 0.60, 0.01);
  const QRectF rect = thumbnailRect(0, 0);
  // (70, 42) is the middle of a 140 by 84 space. The picture of unknown size stays centred there
  // and is about 84.3 px wide.
  EXPECT_NEAR(rect.center().x(), 70, 1e-9);
  EXPECT_NEAR(rect.center().y(), 42, 1e-9);
  EXPECT_NEAR(rect.width(), 140 / 1.66, 1e-9);
}

TEST(SharePickerLayoutTest, CellsOfThreeColumns) {
  const PickerGrid grid = pickerGrid(614);
  // Margins of 27 and 19 and two gaps of 24 leave 520 of the 614 px, about 173.3 for each of the
  // three cells.
  EXPECT_NEAR(grid.cellWidth, (614 - 27 - 19 - 48) / 3.0, 1e-9);
  EXPECT_NEAR(grid.cellWidth / grid.cellHeight, 1.375, 1e-9);
  EXPECT_NEAR(grid.cell(0).left(), 27, 1e-9);
  EXPECT_NEAR(grid.cell(2).right(), 614 - 19, 1e-9);
  EXPECT_NEAR(grid.cell(3).top(), grid.cellHeight + 24, 1e-9);
  // Four cells need two rows with one gap between them. No cells give 0, with no gap counted.
  EXPECT_NEAR(grid.height(4), 2 * grid.cellHeight + 24, 1e-9);
  EXPECT_EQ(grid.height(0), 0);
  EXPECT_EQ(shareItemLabel(QStringLiteral("0"), QStringLiteral("桌面")), "桌面-0");
  EXPECT_EQ(shareItemLabel(QStringLiteral("笔记"), QString()), "笔记");
}

TEST(LessonClockTest, ElapsedTimeAndLabel) {
  EXPECT_EQ(elapsedText(0s), "00:00:00");
  EXPECT_EQ(elapsedText(65s), "00:01:05");
  EXPECT_EQ(elapsedText(9h + 59min + 59s), "09:59:59");
  EXPECT_EQ(elapsedText(10h), "10:00:00");
  // The hours do not wrap at a day and may grow past two digits.
  EXPECT_EQ(elapsedText(123h + 4s), "123:00:04");
  EXPECT_EQ(lessonClockLabel(QStringLiteral("上课中"), 65s, 3, true), "上课中  00:01:05 丨 3人");
  EXPECT_EQ(lessonClockLabel(QStringLiteral("未上课"), 0s, 1, false), "未上课  00:00:00    1人");
}

// A notice that is not centred starts at 60 * (listed + 1), so five listed ones give 360. A
// centred one ignores the count: (700 - 36) / 2 = 332, and a height of 701 is rounded down to the
// same place.
TEST(NoticeLayoutTest, StackingTable) {
  struct Case {
    bool centred;
    int listed;
    int windowHeight;
    int top;
  };
  const Case cases[] = {{false, 0, 700, 60},  {false, 1, 700, 120}, {false, 2, 700, 180},
                        {false, 5, 700, 360}, {true, 0, 700, 332},  {true, 3, 700, 332},
                        {true, 0, 701, 332}};
  for (const Case& c : cases) EXPECT_EQ(noticeTop(c.centred, c.listed, c.windowHeight), c.top);
}

TEST(DeviceMenuGeometryTest, MenusOpenAboveTheBar) {
  // The menu starts 210 px left of the given x. Four devices take six rows of 30 px, as two rows
  // are there even without devices; the next case shows those as its 60.
  EXPECT_EQ(audioMenuOrigin(500, 800, 2, 2), QPoint(290, 800 - 91 - 78 - 6 * 30 + 12));
  // 100 - 210 stays at -110: the origin is not held inside the window.
  EXPECT_EQ(audioMenuOrigin(100, 600, 0, 0), QPoint(-110, 600 - 91 - 78 - 60 + 12));
  // The camera menu has no such extra rows, so two cameras take just 60 px.
  EXPECT_EQ(cameraMenuOrigin(640, 800, 2), QPoint(430, 800 - 90 - 39 - 60 + 12));
}

TEST(StreamStatsTextTest, TwelveLinesWithTheirRules) {
  classroom::StatsModel stats;
  stats.uid = QStringLiteral("42");
  stats.streamName = QStringLiteral("meeting_42_1");
  stats.frameRate = 15;
  stats.bitrate = 800;
  stats.width = 640;
  stats.height = 360;
  stats.jitterBufferDelay = 12.345;
  stats.audioPacketLost = 5;
  stats.audioPacketTotalCount = 200;
  stats.videoPacketTotalCount = 0;
  stats.videoLossRate = 0.5;
  const QString text = streamStatsText(stats);
  // The whole text is compared, trailing spaces included. The audio loss is 5 / 200 = 0.025, shown
  // as 0.03. A video total of 0 packets gives a plain 0 and no division, while the rate of 0.5 is
  // shown with two decimals.
  EXPECT_EQ(text, QStringLiteral("uid: 42 \nsn: meeting_42_1 \nsever Ip:  \nlocal Ip:  \nfps: 15 \n码率: 800 kbps \n"
                                 "分辨率: 640 * 360 \njitterBufferDelay: 12.35\n音频总丢包率: 0.03 \n"
                                 "音频瞬时丢包率: 0 \n视频总丢包率: 0 \n视频瞬时丢包率: 0.50 \n"));
  EXPECT_EQ(streamStatsText(std::nullopt).count(QLatin1Char('\n')), 12);
}

TEST(TextElideTest, FourLinesAtMost) {
  // Font metrics need a running QGuiApplication, so it must exist before the text is measured.
  testing::ensureApp();
  QFont font;
  font.setPixelSize(16);
  const QString longText = QString(QStringLiteral("确定要结束当前的共享吗")).repeated(20);
  const QString cut = elideToLines(longText, font, 200, 4);
  const QStringList lines = cut.split(QLatin1Char('\n'));
  EXPECT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  // The limit holds for the last line as well, with its ellipsis counted in.
  for (const QString& line : lines) EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 200);
  // Text that fits comes back unchanged, without a line break or an ellipsis.
  EXPECT_EQ(elideToLines(QStringLiteral("确定要结束共享吗?"), font, 400, 4), "确定要结束共享吗?");
}

}  // namespace
}  // namespace kelvo::classroom_ui
