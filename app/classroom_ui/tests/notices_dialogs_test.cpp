// The classroom's notices (stacking, lifetimes, removal, width) and its
// confirmation dialog (buttons, order of closing and confirming, mobile header).
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "qt_test_env.h"
#include "screen_host.h"
#include "core/services/platform.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvo::classroom_ui {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::ScreenHost;

const QString alert = QStringLiteral("assets/images/common/common_alert.png");

// The overlay is a single instance shared by all tests in the process, so what one test leaves
// listed would shift the notices of the next.
class NoticesTest : public ::testing::Test {
protected:
  void SetUp() override { host = std::make_unique<ScreenHost>(QSize(1000, 700)); }
  void TearDown() override {
    // The notices are removed while the host that shows them still exists. The platform override
    // is global too, and is cleared for the tests that follow.
    EasyOverlay::instance().removeAll();
    host.reset();
    Platform::setOverride(std::nullopt);
  }
  EasyOverlay& overlay() { return EasyOverlay::instance(); }
  // Gives an invalid rectangle once the notice is gone, which the tests use to see that it expired
  // or was removed.
  QRect geometry(const EasyOverlay::Entry& entry) { return host->overlay().placedNoticeGeometry(entry.id); }
  QWidget* context() { return host->navigator().topPage(); }

  // As a member, the fake clock is in place before SetUp() builds the host and outlasts
  // TearDown(). Notices expire when a test advances it.
  kelvo::testing::FakeClockGuard time;
  std::unique_ptr<ScreenHost> host;
};

TEST_F(NoticesTest, NonCentredNoticesStackAndKeepTheirPlaces) {
  const auto a = overlay().showOverlay(context(), alert, false, 1, QStringLiteral("一"));
  const auto b = overlay().showOverlay(context(), alert, false, 3, QStringLiteral("二"));
  const auto c = overlay().showOverlay(context(), alert, false, 3, QStringLiteral("三"));
  EXPECT_EQ(geometry(a).top(), 60);
  EXPECT_EQ(geometry(b).top(), 120);
  EXPECT_EQ(geometry(c).top(), 180);
  // Only the first notice has a lifetime of one second. The others keep their places and do not
  // move up into the gap.
  time.clock.advance(1s);
  EXPECT_FALSE(geometry(a).isValid());
  // Two still listed: the fourth goes to 180, over the third.
  const auto d = overlay().showOverlay(context(), alert, false, 3, QStringLiteral("四"));
  EXPECT_EQ(geometry(d).top(), 180);
  EXPECT_EQ(geometry(b).top(), 120);
  EXPECT_EQ(overlay().listedCount(), 3);
}

TEST_F(NoticesTest, CentredNoticesSitInTheMiddleAndCountForStacking) {
  const auto first = overlay().showOverlay(context(), alert, false, 3, QStringLiteral("一"));
  const auto middle = overlay().showOverlay(context(), alert, true, 3, QStringLiteral("服务器连接成功"));
  EXPECT_EQ(geometry(middle).top(), (700 - 36) / 2);
  const auto third = overlay().showOverlay(context(), alert, false, 3, QStringLiteral("三"));
  // One notice above it is centred, yet both count: 60 * (2 + 1) = 180.
  EXPECT_EQ(geometry(third).top(), 180);
  EXPECT_EQ(geometry(first).height(), 36);
  // Centred across the window, also after it resizes.
  EXPECT_NEAR(QRectF(geometry(middle)).center().x(), 500, 0.5);
  host->window().resize(1200, 700);
  // The position is checked right after the resize. Half a pixel is allowed because a notice of
  // odd width cannot be centred exactly on whole pixels.
  EXPECT_NEAR(QRectF(geometry(middle)).center().x(), 600, 0.5);
  EXPECT_EQ(geometry(middle).top(), (700 - 36) / 2);
}

TEST_F(NoticesTest, WidthIsTheTextPlusSixtyThree) {
  QFont font;
  font.setPixelSize(14);
  for (const QString& text : {QStringLiteral("已开始上课"), QStringLiteral("房间正在初始化，请稍候..."),
                              QStringLiteral("正在使用USB Microphone输入设备")}) {
    const auto entry = overlay().showOverlay(context(), alert, true, 3, text);
    // The text's width is rounded up before the 63 is added, so a text 70.2 px wide makes a notice
    // of 71 + 63 = 134.
    EXPECT_EQ(geometry(entry).width(), qCeil(QFontMetricsF(font).horizontalAdvance(text)) + 63) << text.toStdString();
    EXPECT_EQ(geometry(entry).width(), OverlayLayer::placedNoticeWidth(text));
  }
  // A missing icon leaves the notice as it is.
  const auto noIcon = overlay().showOverlay(context(), QStringLiteral("assets/images/none.png"), false, 3,
                                            QStringLiteral("已开始上课"));
  EXPECT_EQ(geometry(noIcon).width(), OverlayLayer::placedNoticeWidth(QStringLiteral("已开始上课")));
}

TEST_F(NoticesTest, NoticesWithoutLifetimeStayUntilRemoved) {
  // Zero and a negative lifetime mean the same: the notice does not expire, even after ten
  // minutes.
  for (int lifetime : {0, -1}) {
    const auto entry = overlay().showOverlay(context(), alert, true, lifetime, QStringLiteral("服务器已断开，正在重连..."));
    time.clock.advance(600s);
    EXPECT_TRUE(geometry(entry).isValid());
    overlay().removeOverlay(entry);
    EXPECT_FALSE(geometry(entry).isValid());
    EXPECT_EQ(overlay().listedCount(), 0);
    // Removing the same entry twice, or an entry that was never shown, must change nothing. The
    // count stays at 0 and does not go below it.
    overlay().removeOverlay(entry);
    overlay().removeOverlay({});
    EXPECT_EQ(overlay().listedCount(), 0);
  }
}

TEST_F(NoticesTest, RemoveAllTakesEverythingAndLaterExpiriesDoNothing) {
  overlay().showOverlay(context(), alert, false, 3, QStringLiteral("一"));
  overlay().showOverlay(context(), alert, true, 5, QStringLiteral("二"));
  overlay().showOverlay(context(), alert, false, -1, QStringLiteral("三"));
  overlay().removeAll();
  EXPECT_TRUE(host->overlay().placedNoticeTexts().isEmpty());
  const auto next = overlay().showOverlay(context(), alert, false, 10, QStringLiteral("四"));
  // Back at 60, so removeAll() has emptied the count as well as the screen.
  EXPECT_EQ(geometry(next).top(), 60);
  // Five seconds reach the lifetimes of the removed notices, 3 and 5, but not the new one's 10. An
  // expiry left over from them that touched the new notice would show here.
  time.clock.advance(5s);
  EXPECT_EQ(host->overlay().placedNoticeTexts(), QStringList({"四"}));
}

class InfoDialogTest : public NoticesTest {
protected:
  // Opens a dialog on the host's top page and returns a plain pointer, so a test can go straight
  // on to its buttons. The pointer is for use while the dialog is open.
  InfoDialog* openDialog(const QString& message, std::function<void()> onConfirm = {}, bool singleButton = false,
                         std::function<void()> onClosed = {}) {
    InfoDialog* dialog =
        InfoDialog::open(context(), message, QStringLiteral("确定"), std::move(onConfirm), singleButton, std::move(onClosed))
            .data();
    // GoogleTest's ASSERT macros need a function that returns void. The exception fails the test
    // instead, before a caller uses a null pointer.
    if (!dialog) throw std::runtime_error("no dialog");
    return dialog;
  }
};

TEST_F(InfoDialogTest, ConfirmClosesFirstThenRunsTheAction) {
  int depthAtConfirm = -1;
  InfoDialog* dialog = openDialog(QStringLiteral("确定要结束共享吗?"), [&] { depthAtConfirm = host->navigator().depth(); });
  EXPECT_EQ(dialog->size(), QSize(460, 256));
  EXPECT_EQ(dialog->confirmButton()->size(), QSize(108, 36));
  EXPECT_EQ(dialog->cancelButton()->text(), "取消");
  ASSERT_NE(dialog->closeButton(), nullptr);
  EXPECT_LT(dialog->cancelButton()->x(), dialog->confirmButton()->x());
  dialog->confirmButton()->click();
  // Depth 1 is the page alone, so the dialog had already left the stack when the action ran. The
  // starting value of -1 would remain if it had not run.
  EXPECT_EQ(depthAtConfirm, 1);
  EXPECT_EQ(host->navigator().depth(), 1);
}

TEST_F(InfoDialogTest, CancelCloseAndDismissalRunNothing) {
  int confirmed = 0;
  int closed = 0;
  const auto confirm = [&] { ++confirmed; };
  const auto onClosed = [&] { ++closed; };
  openDialog(QStringLiteral("a"), confirm, false, onClosed)->cancelButton()->click();
  openDialog(QStringLiteral("b"), confirm, false, onClosed)->closeButton()->click();
  openDialog(QStringLiteral("c"), confirm, false, onClosed);
  // The third way out goes through the navigator and none of the dialog's buttons, and it must
  // still report the closing.
  EXPECT_TRUE(host->navigator().maybePop());
  // Confirming without an action must also work, since calling an empty std::function throws. It
  // has no callbacks, so it adds to neither counter.
  openDialog(QStringLiteral("d"))->confirmButton()->click();
  EXPECT_EQ(confirmed, 0);
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(host->navigator().depth(), 1);
}

TEST_F(InfoDialogTest, SingleButtonAndLongMessages) {
  InfoDialog* dialog = openDialog(QStringLiteral("当前有人正在共享文件，无法发起新的共享"), {}, true);
  EXPECT_EQ(dialog->cancelButton(), nullptr);
  EXPECT_EQ(dialog->closeButton(), nullptr);
  EXPECT_NEAR(QRectF(dialog->confirmButton()->geometry()).center().x(), dialog->width() / 2.0, 0.5);
  // The dialog is taken off the stack so that the long one opens over the page alone.
  host->navigator().pop();

  const QString longMessage = QStringLiteral("正在共享屏幕，确定要结束当前的共享吗？").repeated(12);
  InfoDialog* longDialog = openDialog(longMessage);
  QLabel* body = nullptr;
  for (QLabel* label : longDialog->findChildren<QLabel*>()) {
    // The label is found by how its text begins, because the end of a long message is cut off.
    if (label->text().startsWith(QStringLiteral("正在共享"))) body = label;
  }
  ASSERT_NE(body, nullptr);
  // Three line breaks mean four lines, the most the body shows, and the last one ends in an
  // ellipsis.
  EXPECT_EQ(body->text().count(QLatin1Char('\n')), 3);
  EXPECT_TRUE(body->text().endsWith(QChar(0x2026)));
}

TEST_F(InfoDialogTest, MobileHeaderIsOnlyTheCentredTitle) {
  // The platform is set before the dialog opens, so its header is built for mobile.
  Platform::setOverride(PlatformKind::ios);
  InfoDialog* dialog = openDialog(QStringLiteral("是否开启全体静音"));
  EXPECT_EQ(dialog->closeButton(), nullptr);
  QLabel* title = nullptr;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("提示")) title = label;
  }
  ASSERT_NE(title, nullptr);
  // Both checks are needed: a label in the middle of the dialog could still hold its text at the
  // left.
  EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
  EXPECT_NEAR(QRectF(title->geometry()).center().x(), dialog->width() / 2.0, 0.5);
}

}  // namespace
}  // namespace kelvo::classroom_ui
