// Overlays, the shared dialogs and small views, and the debug page.
#include "fake_clock.h"
#include "qt_test_env.h"
#include "core/services/app_config.h"
#include "core/services/cache_system.h"
#include "core/services/event_bus.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "core/startup/my_app.h"
#include "core/startup/root_window.h"
#include "core/user/user_manager.h"
#include "core/views/asset_icons.h"
#include "core/views/balance_shape.h"
#include "core/views/clamped_text.h"
#include "core/views/custom_position_dialog.h"
#include "core/views/debug_page.h"
#include "core/views/info_dialog.h"
#include "core/views/intro_screen.h"
#include "core/views/intro_slider.h"
#include "core/views/mouse_region_container.h"
#include "core/views/navigator.h"
#include "core/views/overlay_layer.h"
#include "core/views/toast.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::testing;
using namespace std::chrono_literals;

// Placement keeps 10 clear of the screen's edges. A left of 1000 with width 80 is pulled back to
// 1024 - 80 - 10 = 934; a right of 40 gives 1024 - 40 - 80 = 904. A top of 600 with height 190
// would run off the bottom and becomes 768 - 190 - 10 = 568, and a bottom of 50 gives 768 - 50 -
// 100 = 618. Without a position the box is centred, with no margin involved: (1024 - 80) / 2 =
// 472.
TEST(CustomPositionDialog, PlacementTable) {
  struct Case { QSizeF screen; double width, height; std::optional<RelativeRect> position; QPointF expected; };
  const Case cases[] = {
      {{1024, 768}, 80, 100, RelativeRect{1000, 0, 0, 0}, {934, 10}},
      {{1024, 768}, 80, 100, RelativeRect{0, 0, 40, 0}, {904, 10}},
      {{1024, 768}, 80, 100, RelativeRect{0, 0, 0, 0}, {10, 10}},
      {{1024, 768}, 80, 190, RelativeRect{0, 600, 0, 0}, {10, 568}},
      {{1024, 768}, 80, 100, RelativeRect{0, 0, 0, 50}, {10, 618}},
      {{1024, 768}, 80, 100, RelativeRect{200, 300, 0, 0}, {200, 300}},
      {{1024, 768}, 80, 100, std::nullopt, {472, 334}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CustomPositionDialog::placement(c.screen, c.width, c.height, c.position), c.expected);
  }
  // A thickness of 0 is drawn as 1. The line is centred in the height: 10 + (40 - 1) / 2 = 29.5,
  // and for a thickness of 4 it is (40 - 4) / 2 = 18.
  EXPECT_EQ(BalanceShape::preferredRect({5, 10}, {300, 40}, 0), QRectF(5, 29.5, 300, 1));
  EXPECT_EQ(BalanceShape::preferredRect({0, 0}, {300, 40}, 4), QRectF(0, 18, 300, 4));
}

TEST(AssetIcons, EveryAssetDrawsFromAnInstalledThemeIcon) {
  ensureApp();
  ASSERT_FALSE(AssetIcons::themeFolder().isEmpty()) << "the Breeze icon theme is not installed";
  const QStringList names = AssetIcons::assetNames();
  EXPECT_GE(names.size(), 90);
  for (const QString& name : names) {
    const std::optional<AssetLook> look = AssetIcons::look(name);
    ASSERT_TRUE(look) << name.toStdString();
    // An asset may have a look without a theme file; it skips the file check but must still draw
    // something below.
    if (!look->iconFile.isEmpty()) {
      EXPECT_TRUE(QFile::exists(AssetIcons::themeFolder() + QLatin1Char('/') + look->iconFile)) << name.toStdString();
    }
    const QImage drawn = AssetIcons::pixmap(name, QSize(24, 24)).toImage();
    ASSERT_FALSE(drawn.isNull()) << name.toStdString();
    // A pixmap can be valid and yet fully transparent, so one pixel with some alpha is looked for.
    // Both loops stop at the first one found.
    bool painted = false;
    for (int y = 0; y < drawn.height() && !painted; ++y) {
      for (int x = 0; x < drawn.width() && !painted; ++x) painted = qAlpha(drawn.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(painted) << name.toStdString();
  }
  // The same asset with or without the resource prefix; a tint recolours.
  EXPECT_TRUE(AssetIcons::look(QStringLiteral(":/assets/images/refresh.png")));
  // An unknown name gives no look and a null pixmap, so a caller can tell it from an asset that
  // exists.
  EXPECT_FALSE(AssetIcons::look(QStringLiteral("assets/images/no_such.png")));
  EXPECT_TRUE(AssetIcons::pixmap(QStringLiteral("assets/images/no_such.png"), QSize(8, 8)).isNull());
  const QImage red = AssetIcons::pixmap(QStringLiteral("assets/images/refresh.png"), QSize(22, 22), Qt::red).toImage();
  bool reddish = false;
  for (int y = 0; y < red.height(); ++y) {
    // Nearly opaque pixels alone are judged, because the faint ones at an icon's smoothed edges
    // say little about the tint.
    for (int x = 0; x < red.width(); ++x) reddish |= qAlpha(red.pixel(x, y)) > 200 && qRed(red.pixel(x, y)) > 200;
  }
  EXPECT_TRUE(reddish);
}

// Gives each test a fresh 960 by 640 window with its root view started, on a clock that the test
// moves by hand. Expected positions below are worked out from that size.
class ViewsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Application and user state are cleared before the window is built, so that it starts from
    // defaults and not from what an earlier test left.
    resetAppState();
    UserManager::instance().resetForTesting();
    window = std::make_unique<RootWindow>();
    window->resize(960, 640);
    // nav() goes through the root view without a check, so this must have run before a test uses
    // it.
    window->startRootView();
  }
  Navigator& nav() { return *window->rootView()->navigator(); }
  // Declared before the window so that it is in place first and destroyed last: members go in
  // reverse order, and the window never outlives the fake clock.
  FakeClockGuard time;
  std::unique_ptr<RootWindow> window;
};

TEST_F(ViewsTest, ToastsShowForTwoSecondsOverAUsablePage) {
  Toast::show(QStringLiteral("登录凭证已过期，请重新登录"));
  EXPECT_EQ(window->overlay()->toastText(), "登录凭证已过期，请重新登录");
  // The overlay lies over the page, so it has to let the mouse through for the page to stay usable
  // under a toast.
  EXPECT_TRUE(window->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
  // One millisecond short of two seconds the toast is still there; the next millisecond removes
  // it.
  time.clock.advance(1999ms);
  EXPECT_FALSE(window->overlay()->toastText().isEmpty());
  time.clock.advance(1ms);
  EXPECT_TRUE(window->overlay()->toastText().isEmpty());

  window->overlay()->showLoading();
  EXPECT_TRUE(window->overlay()->isLoadingShown());
  window->overlay()->dismissLoading();
  EXPECT_FALSE(window->overlay()->isLoadingShown());

  window->overlay()->showNotice("a", 1000ms);
  // Each notice has its own time. After 1000 ms the first goes while the second, with 2000 ms
  // left, moves up in the list.
  window->overlay()->showNotice("b", 3000ms);
  EXPECT_EQ(window->overlay()->noticeTexts(), QStringList({"a", "b"}));
  time.clock.advance(1000ms);
  EXPECT_EQ(window->overlay()->noticeTexts(), QStringList({"b"}));
}

TEST_F(ViewsTest, PlacedNoticesKeepTheirTopAndFollowTheWidth) {
  OverlayLayer& layer = *window->overlay();
  const QString text = QStringLiteral("服务器连接成功");
  // The last value is the distance from the top; the left edge is not given, as the layer centres
  // the notice itself.
  const OverlayLayer::NoticeId first = layer.addPlacedNotice({text, QPixmap(), 60});
  const OverlayLayer::NoticeId second = layer.addPlacedNotice({QStringLiteral("b"), QPixmap(), 302});
  EXPECT_EQ(layer.placedNoticeGeometry(first),
            QRect((960 - OverlayLayer::placedNoticeWidth(text)) / 2, 60, OverlayLayer::placedNoticeWidth(text), 36));
  window->resize(1200, 640);
  // The left edge is worked out again from the new width of 1200, while the tops stay at the
  // values given.
  EXPECT_EQ(layer.placedNoticeGeometry(first).left(), (1200 - OverlayLayer::placedNoticeWidth(text)) / 2);
  EXPECT_EQ(layer.placedNoticeGeometry(second).top(), 302);
  layer.removePlacedNotice(first);
  // Removing a notice twice must do no harm, so a caller need not track whether it has already
  // gone.
  layer.removePlacedNotice(first);
  EXPECT_FALSE(layer.placedNoticeGeometry(first).isValid());
  EXPECT_EQ(layer.placedNoticeTexts(), QStringList({"b"}));
  EXPECT_TRUE(nav().contains(nav().topPage()));
  // The layer is not one of the navigator's pages, so notices do not count in its depth and cannot
  // be popped.
  EXPECT_FALSE(nav().contains(&layer));
}

TEST_F(ViewsTest, InfoDialogConfirmsThenCloses) {
  int confirmed = 0;
  // The third argument runs on confirmation. The counter shows both that it ran and that it ran
  // once.
  auto* dialog = new InfoDialog(QStringLiteral("确定要退出登录吗?"), QStringLiteral("确定"), [&] { ++confirmed; });
  nav().showDialog(dialog, true);
  EXPECT_EQ(dialog->size(), QSize(460, 256));
  EXPECT_EQ(dialog->cancelButton()->text(), "取消");
  // 60 in from each side, then the same gap before, between and after the buttons.
  EXPECT_EQ(dialog->cancelButton()->geometry(), QRect(104, 196, 104, 36));
  // Of the 460 width, 340 remain inside the sides, and 132 after two buttons of 104. Split in
  // three, that gives gaps of 44: the first button starts at 60 + 44 = 104, the second at 104 +
  // 104 + 44 = 252.
  EXPECT_EQ(dialog->confirmButton()->geometry(), QRect(252, 196, 104, 36));
  EXPECT_EQ(dialog->content()->shownLines(), QStringList({"确定要退出登录吗?"}));
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(confirmed, 1);
  // A depth of 1 means that just the root page is left, so the dialog closed itself.
  EXPECT_EQ(nav().depth(), 1);

  // Without an action the confirm button still has to close the dialog.
  auto* withoutAction = new InfoDialog(QStringLiteral("x"), QStringLiteral("确定"));
  nav().showDialog(withoutAction, true);
  QTest::mouseClick(withoutAction->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(nav().depth(), 1);
  auto* cancelled = new InfoDialog(QStringLiteral("x"), QStringLiteral("确定"), [&] { ++confirmed; });
  nav().showDialog(cancelled, true);
  QTest::mouseClick(cancelled->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(nav().depth(), 1);
  // Cancelling closes the dialog too but must not run the action, so the count stays where the
  // first dialog left it.
  EXPECT_EQ(confirmed, 1);
}

TEST_F(ViewsTest, InfoDialogCutsItsTextAfterFourLinesAndSpreadsItsButtonsOnMobile) {
  // Four hundred wide characters without a break are far more than four lines can hold at this
  // width.
  auto* dialog = new InfoDialog(QString(400, QChar(0x5B57)), QStringLiteral("确定"));
  nav().showDialog(dialog, true);
  // The text box is 460 less 24 on each side, and its height of 144 leaves 36 for each of four
  // lines.
  EXPECT_EQ(dialog->content()->geometry(), QRect(24, 32, 412, 144));
  const QStringList lines = dialog->content()->shownLines();
  ASSERT_EQ(lines.size(), 4);
  // The ellipsis stands at the end of the last line shown, where the text is cut, and not on lines
  // that merely wrap.
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_FALSE(lines.first().endsWith(QChar(0x2026)));
  nav().pop();

  // The override has to cover both the building and the showing of the dialog. It is lifted right
  // after, and the mobile layout must hold without it.
  Platform::setOverride(PlatformKind::android);
  auto* mobile = new InfoDialog(QStringLiteral("是否退出登录"), QStringLiteral("确定"));
  nav().showDialog(mobile, true);
  Platform::setOverride(std::nullopt);
  EXPECT_EQ(mobile->size(), QSize(320, 184));
  // On mobile the gaps use the full width, with no 60 at the sides: 320 - 208 = 112, a third of
  // which is 37 in whole pixels. The second button then starts at 37 + 104 + 37 = 178.
  EXPECT_EQ(mobile->cancelButton()->geometry(), QRect(37, 124, 104, 36));
  EXPECT_EQ(mobile->confirmButton()->geometry(), QRect(178, 124, 104, 36));
}

TEST_F(ViewsTest, MouseRegionRebuildsWhenThePointerComesAndGoes) {
  QList<MouseState> seen;
  // The builder is called again for each new state and returns a new child of the given parent;
  // the list keeps the states in order.
  auto* region = new MouseRegionContainer2([&](QWidget* parent, MouseState state) {
    seen << state;
    return new QLabel(state == MouseState::hover ? "hover" : "normal", parent);
  });
  nav().push(region);
  // The window is not shown here, so the enter and leave events are sent by hand instead of coming
  // from a real pointer.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(region, &enter);
  // A move inside the region is no change of state. Were it to rebuild, the list below would have
  // a fourth entry.
  QTest::mouseMove(region, QPoint(6, 6));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(region, &leave);
  EXPECT_EQ(region->state(), MouseState::normal);
  EXPECT_EQ(seen, (QList<MouseState>{MouseState::normal, MouseState::hover, MouseState::normal}));
  EXPECT_EQ(region->builds(), seen.size());
}

TEST_F(ViewsTest, AButtonInAMouseRegionGetsTheClickAndMayRebuildItsRegion) {
  int clicks = 0;
  // The pointer is declared apart from its value because the builder's click handler uses it by
  // reference.
  MouseRegionContainer2* region = nullptr;
  region = new MouseRegionContainer2([&](QWidget* parent, MouseState state) {
    auto* button = new QPushButton(state == MouseState::hover ? "hover" : "normal", parent);
    // The handler belongs to the parent, not to the button, which the refresh replaces.
    QObject::connect(button, &QPushButton::clicked, parent, [&] {
      ++clicks;
      region->refresh();  // the clicked button goes away while its signal runs
    });
    return button;
  });
  region->setFixedSize(80, 30);
  nav().push(region);
  window->show();
  // Hover comes from real pointer movement this time, and that needs a window which is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::mouseMove(region, QPoint(40, 15));
  ASSERT_TRUE(spinUntil([&] { return region->state() == MouseState::hover; }));
  for (int i = 0; i < 2; ++i) {
    // The child is looked up afresh in each round, since the button clicked before has been
    // replaced.
    QTest::mouseClick(region->childAt(40, 15), Qt::LeftButton);
    // Buttons given up with deleteLater() wait for the event loop. Handling those deletions now
    // makes a second round meet the new button alone and lets the count below be exact.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(region->findChildren<QPushButton*>().size(), 1);
  // The rebuild keeps the current state: the pointer has not left, so the new button is built as
  // hover.
  EXPECT_EQ(region->findChild<QPushButton*>()->text(), "hover");
}

TEST_F(ViewsTest, DebugPageSwitchesToTheTestEnvironment) {
  // The cache information is loaded before the page opens, because switching the environment is
  // expected to write it back.
  ASSERT_TRUE(waitFor(CacheSystem::_getInstance().loadCacheInfo()));
  ASSERT_TRUE(nav().pushNamed("debug"));
  auto* page = qobject_cast<DebugPage*>(nav().topPage());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->banner(), "现在是正式环境");
  // The rows can arrive after the page is shown, so the test waits for both before tapping.
  ASSERT_TRUE(spinUntil([&] { return page->cells().size() == 2; }));

  int signedOut = 0;
  EventSubscriptions subscriptions;
  subscriptions.on(EventNames::logoutDesktop, this, "out", [&](const QVariant&) { ++signedOut; });
  // Indexes outside the two rows, on either side, are ignored. The single sign-out below proves
  // that they set nothing off.
  page->tapCell(7);   // no such row
  page->tapCell(-1);
  page->tapCell(1);   // the test cell
  ASSERT_TRUE(spinUntil([&] { return signedOut == 1; }));
  // The choice is kept in two places with different values: false in the preferences and 1 in the
  // cache file both mean the test environment.
  EXPECT_EQ(Preferences::instance().getBool(DebugPage::environmentKey), false);
  QFile cache(AppConfig::cacheInfoPath);
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  EXPECT_TRUE(cache.readAll().contains("\"environment\":1"));
  // The page stays for half a second after the switch and then closes by itself, so it is still on
  // the stack until the clock moves.
  EXPECT_EQ(nav().depth(), 2);
  time.clock.advance(500ms);
  EXPECT_EQ(nav().depth(), 1);
}

TEST_F(ViewsTest, DebugCellsEndInAnArrowAndADivider) {
  ASSERT_TRUE(nav().pushNamed("debug"));
  auto* page = qobject_cast<DebugPage*>(nav().topPage());
  ASSERT_TRUE(spinUntil([&] { return page->findChildren<QWidget*>(QStringLiteral("debugCell")).size() == 2; }));
  QWidget* cell = page->findChildren<QWidget*>(QStringLiteral("debugCell")).first();
  ASSERT_TRUE(spinUntil([&] { return cell->isVisible(); }));
  const QImage shot = page->grab().toImage();
  const QRect area(cell->mapTo(page, QPoint(0, 0)), cell->size());
  // Reads a pixel by its place in the cell, moved by the cell's own offset within the page
  // picture.
  auto at = [&](int x, int y) { return QColor(shot.pixel(area.left() + x, area.top() + y)); };
  // The divider runs along the bottom from 21 on the left.
  EXPECT_EQ(at(10, area.height() - 1), QColor(Qt::white));
  // Any value below 250 counts as drawn, which leaves the divider's exact colour free. At 10 from
  // the left the row is still white, as the line starts at 21.
  EXPECT_LT(at(30, area.height() - 1).value(), 250);
  EXPECT_LT(at(area.width() - 5, area.height() - 1).value(), 250);
  // The arrow stands 20 from the right edge, 18 wide.
  int arrowPixels = 0;
  // These are the 18 columns from 38 to 20 off the right edge. The last two rows are left out so
  // that the divider is not counted as part of the arrow.
  for (int x = area.width() - 38; x < area.width() - 20; ++x) {
    for (int y = 0; y < area.height() - 2; ++y) arrowPixels += at(x, y) != QColor(Qt::white);
  }
  EXPECT_GT(arrowPixels, 10);
  // The margin to the right of the arrow must stay blank all the way down, which pins the arrow's
  // right edge.
  for (int y = 0; y < area.height() - 2; ++y) EXPECT_EQ(at(area.width() - 10, y), QColor(Qt::white)) << y;
}

TEST_F(ViewsTest, IntroPagesFollowTheFingerAndTheConsentBoxShowsItsImages) {
  Platform::setOverride(PlatformKind::android);
  auto* intro = new IntroScreen;
  nav().push(intro);
  IntroSlider* slider = intro->slider();
  // The width is the unit of the page value: a drag of 960 is one whole page, and the fractions
  // below depend on it.
  ASSERT_EQ(slider->width(), 960);
  // Before the first page the pages do not go.
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(100, 300));
  // A drag of 800 to the right would lead before page 0, so the value is held at 0.
  QTest::mouseMove(slider, QPoint(900, 300));
  EXPECT_DOUBLE_EQ(slider->pageValue(), 0.0);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(900, 300));
  // A small move is a tap, not a swipe.
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(500, 300));
  // Five pixels are too few to count as a drag, so the pages have not moved at all on release.
  QTest::mouseMove(slider, QPoint(505, 300));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(505, 300));
  EXPECT_EQ(slider->pageValue(), 0.0);
  // The page is under the finger while it moves, and settles on the next one.
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(700, 300));
  QTest::mouseMove(slider, QPoint(460, 300));
  // From 700 to 460 is 240 to the left, and 240 / 960 = 0.25. Going back to 580 leaves 120, or
  // 0.125, so the page follows the finger both ways.
  EXPECT_DOUBLE_EQ(slider->pageValue(), 0.25);
  QTest::mouseMove(slider, QPoint(580, 300));
  EXPECT_DOUBLE_EQ(slider->pageValue(), 0.125);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(580, 300));
  // Let go an eighth of the way over, the slider goes on to page 1 and not back to 0. It glides
  // there, hence the wait.
  ASSERT_TRUE(spinUntil([&] { return slider->pageValue() == 1.0; }));

  // The consent dialog comes up a short while after the last page is reached, on the fake clock.
  time.clock.advance(100ms);
  auto* dialog = qobject_cast<ProtocolDialog*>(nav().topPage());
  ASSERT_TRUE(dialog);
  const QSize box(12, 12);
  // Both pictures are drawn at the same 12 by 12 size, so the comparison shows which asset the box
  // uses.
  EXPECT_EQ(dialog->tickBoxImage().toImage(),
            AssetIcons::pixmap(QStringLiteral("assets/images/checkbox.png"), box).toImage());
  QTest::mouseClick(dialog->consentLine(), Qt::LeftButton);
  EXPECT_TRUE(dialog->isConsentTicked());
  EXPECT_EQ(dialog->tickBoxImage().toImage(),
            AssetIcons::pixmap(QStringLiteral("assets/images/checkbox_selected.png"), box).toImage());
  Platform::setOverride(std::nullopt);
}

TEST_F(ViewsTest, APositionedDialogClosesOnATapOutsideItsBoxOnly) {
  auto* child = new QWidget;
  CustomPositionOptions options;
  options.height = 200;
  auto* dialog = new CustomPositionDialog(child, BoxDecoration{}, 300, options);
  nav().showDialog(dialog, true, {}, Qt::transparent);
  ASSERT_EQ(nav().depth(), 2);
  // A tap in the middle of the box must be kept from the barrier, or using the dialog would close
  // it.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->boxGeometry().center());
  EXPECT_EQ(nav().depth(), 2);
  // The barrier is clear: the page shows beside the box.
  const QImage shot = window->grab().toImage();
  // This point lies near the window's bottom left corner, well outside the centred box. A dimming
  // barrier would darken it.
  EXPECT_GT(QColor(shot.pixel(5, 635)).value(), 200);
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(nav().depth(), 1);
}

TEST_F(ViewsTest, APositionedBoxComesInWithinItsConstraintsAndCastsItsShadow) {
  CustomPositionOptions options;
  options.height = 200;
  // The limits run minimum and maximum width, then minimum and maximum height, and they win over
  // the requested size. With 250 by 220 the centred box starts at (960 - 250) / 2 = 355 and (640 -
  // 220) / 2 = 210.
  options.constraints = BoxConstraints{0, 250, 220, 400};
  const BoxDecoration decoration(Qt::white, Qt::transparent, 8, {BoxShadow{QColor(0, 0, 0, 160), QPointF(0, 4), 12}});
  auto* dialog = new CustomPositionDialog(new QWidget, decoration, 300, options);
  nav().showDialog(dialog, true, {}, Qt::transparent);
  // 300 wide is held to 250, 200 high raised to 220, and the box stays centred.
  EXPECT_EQ(dialog->boxGeometry(), QRect(355, 210, 250, 220));
  // It comes in from a little lower and settles in its place.
  EXPECT_LT(dialog->entryProgress(), 1.0);
  // The shown box differs from its final place only while the entry runs; boxGeometry() gives the
  // final place from the start.
  EXPECT_GT(dialog->shownBoxGeometry().top(), 210);
  ASSERT_TRUE(spinUntil([&] { return dialog->entryProgress() == 1.0; }));
  EXPECT_EQ(dialog->shownBoxGeometry(), dialog->boxGeometry());
  // The child has to end where the box does, not where the entry began.
  EXPECT_EQ(dialog->findChild<QWidget*>()->geometry(), dialog->boxGeometry());

  const QImage shot = window->grab().toImage();
  // The box ends at 210 + 220 = 430. Four below that lies in the shadow, which is moved down by 4
  // and blurred by 12; sixty below is beyond its reach.
  const QPoint under = dialog->mapTo(window.get(), QPoint(480, 430 + 4));
  const QPoint away = dialog->mapTo(window.get(), QPoint(480, 430 + 60));
  // The 10 levels of difference keep a slight unevenness in the page from passing for a shadow.
  EXPECT_LT(QColor(shot.pixel(under)).value() + 10, QColor(shot.pixel(away)).value());
  EXPECT_EQ(QColor(shot.pixel(dialog->mapTo(window.get(), QPoint(480, 300)))), QColor(Qt::white));
}

TEST_F(ViewsTest, DebugPageRedrawsOnResizeWhileShown) {
  // Stored before the page opens, because the banner is read as soon as it is on top.
  Preferences::instance().setBool(DebugPage::environmentKey, false);
  ASSERT_TRUE(nav().pushNamed("debug"));
  auto* page = qobject_cast<DebugPage*>(nav().topPage());
  EXPECT_EQ(page->banner(), "现在是测试环境");
  const int before = page->builds();
  window->resize(1000, 700);
  // More builds than before is enough; how many a resize causes is left open.
  EXPECT_GT(page->builds(), before);
  auto* dialog = new InfoDialog(QStringLiteral("确定要退出登录吗?"), QStringLiteral("确定"));
  nav().showDialog(dialog, true);
  const QImage shot = window->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(1000, 700));
  // Pictures for a look at the CJK text, when asked for.
  if (const QString folder = qEnvironmentVariable("KELVO_TEST_SCREENSHOTS"); !folder.isEmpty()) {
    // Written only when the environment variable names a folder, so a normal run leaves no
    // pictures behind.
    shot.save(folder + QStringLiteral("/debug_page.png"));
  }
  nav().pop();
  nav().pop();
  // The condition never holds, so this simply runs the event loop for 50 ms, time for the popped
  // pages to be deleted before the next resize.
  spinUntil([] { return false; }, 50);
  window->resize(900, 600);  // the closed page is gone and no longer watches
}
