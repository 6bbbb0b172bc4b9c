// The feedback page against a second fake backend standing for the feedback
// service, at another origin than the education backend.
#include "account/about/report_page.h"
#include "kelvo_testing/test_certificates.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "hand.h"
#include "user_centre_fixture.h"
#include "core/views/navigator.h"
#include "core/views/overlay_layer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;

namespace {

// Submits the feedback form to a fake service that records it and checks the posted fields, the
// signature and how the page reacts. Most tests set the fields with fill() and wait for
// reportAction() instead of clicking the button; the last one types after real taps. Expected
// signatures are the MD5 of channel id, key and seconds, with the seconds taken from the test
// clock. SetUp() opens the form above a blank page, so an accepted form ends at depth 1 while a
// refused one keeps its page.
QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

class ReportPageTest : public UserCentreTest {
protected:
  void SetUp() override {
    UserCentreTest::SetUp();
    const TestCertificates& certs = TestCertificates::shared();
    feedback.reset(FakeBackend::fromFiles(QString::fromStdString(certs.serverCertificate.string()),
                                          QString::fromStdString(certs.serverKey.string())));
    // The first operand guards the second: without a service there is nothing to call.
    ASSERT_TRUE(feedback && feedback->listenOnLoopback());
    // This fake answers as it is told and does not judge the form: a post with an empty channel id
    // succeeds here, while FeedbackServiceTest expects it to be refused.
    feedback->setData("/feedback", true);
    // The port is known only once the service listens, so the address is stored after that.
    Preferences::instance().setString(QStringLiteral("feedback/baseUrl"),
                                      QStringLiteral("https://127.0.0.1:%1").arg(feedback->serverPort()));
    signIn();
    MyApp& app = openWindow();
    app.navigator()->push(new QWidget);
    app.navigator()->pushNamed(QStringLiteral("report"));
    page = qobject_cast<ReportPage*>(app.navigator()->topPage());
    ASSERT_TRUE(page);
  }
  void TearDown() override {
    feedback.reset();
    UserCentreTest::TearDown();
  }
  // Replaces both texts instead of adding to them, so one page can be filled several times in a
  // test.
  void fill(const QString& content, const QString& contact) {
    page->contentField()->setPlainText(content);
    page->contactField()->setText(contact);
  }

  std::unique_ptr<FakeBackend> feedback;
  ReportPage* page = nullptr;
};

}  // namespace

TEST_F(ReportPageTest, ASignedFormGoesToTheFeedbackServiceWithoutTheBackendsCookie) {
  fill(QStringLiteral("播放很流畅"), QStringLiteral("a.b@c.cn"));
  settle(page->reportAction());
  ASSERT_EQ(feedback->requests().size(), 1);
  const RecordedRequest& post = feedback->requests().first();
  EXPECT_EQ(post.path, "/feedback");
  // SetUp() has signed a user in to the education backend, and that session must not travel to
  // another origin.
  EXPECT_TRUE(post.cookie.isEmpty());
  // The lists are compared in order, so the order of the fields is fixed as well.
  EXPECT_EQ(post.fieldNames(), QStringList({"channel_id", "tag", "sign", "unix_time", "content", "contact"}));
  // Whole seconds by integer division: 1683163800999 ms gives 1683163800. The test does not move
  // the clock, so this equals the time of the post.
  const QString seconds = QString::number(time.clock.msecsSinceEpoch() / 1000);
  EXPECT_EQ(post.field("unix_time"), seconds);
  EXPECT_EQ(post.field("channel_id"), "");  // a desktop has no channel id
  // Without a channel and a key the signed text is just the seconds.
  EXPECT_EQ(post.field("sign"), md5(seconds));
  EXPECT_EQ(post.field("tag"), "feedback");
  EXPECT_EQ(post.field("content"), "播放很流畅");
  EXPECT_EQ(toasts, QStringList({"提交成功，感谢您的反馈"}));
  EXPECT_EQ(OverlayLayer::current()->toastIcon(), ToastIcon::success);  // with its check-mark
  EXPECT_EQ(root->navigator()->depth(), 1);
  EXPECT_FALSE(loadingShown());
}

TEST_F(ReportPageTest, AMobilePlatformSignsWithItsChannelAndKey) {
  Platform::setOverride(PlatformKind::android);
  fill(QStringLiteral("text"), QStringLiteral("13912345678"));
  settle(page->reportAction());
  ASSERT_EQ(feedback->requests().size(), 1);
  const QString seconds = QString::number(time.clock.msecsSinceEpoch() / 1000);
  EXPECT_EQ(feedback->requests().first().field("channel_id"), "8b21e4d09c7f3a56");
  // Channel id, key and seconds are joined in this order without separators.
  EXPECT_EQ(feedback->requests().first().field("sign"),
            md5(QStringLiteral("8b21e4d09c7f3a56A7F03D52-1B8E-4C96-9E2D-6F41B0C8D753") + seconds));
}

TEST_F(ReportPageTest, RefusalsAndFailuresKeepThePage) {
  // Each form fails one check later than the one before: no content, no contact, then a contact
  // with an unaccepted prefix. The three toasts are compared together, and no request may have
  // been made.
  fill(QString(), QStringLiteral("a@b.cn"));
  settle(page->reportAction());
  fill(QStringLiteral("text"), QString());
  settle(page->reportAction());
  fill(QStringLiteral("text"), QStringLiteral("15412345678"));
  settle(page->reportAction());
  EXPECT_EQ(toasts, QStringList({"请填写反馈内容", "请填写联系方式", "请填写正确的联系方式"}));
  EXPECT_TRUE(feedback->requests().isEmpty());

  toasts.clear();
  // The code comes as text instead of a number, and the reply's own message must still reach the
  // toast.
  feedback->setReply("/feedback", {FakeBackend::Mode::errnoText, "3", "内容过短"});
  fill(QStringLiteral("text"), QStringLiteral("a@b.cn"));
  settle(page->reportAction());
  EXPECT_EQ(toasts, QStringList({"内容过短"}));
  EXPECT_EQ(OverlayLayer::current()->toastIcon(), ToastIcon::error);
  EXPECT_EQ(root->navigator()->topPage(), page);
  EXPECT_EQ(page->contentField()->toPlainText(), "text");
  EXPECT_FALSE(loadingShown());
}

TEST_F(ReportPageTest, TheFeedbackTextStopsAtTwoHundredCharacters) {
  QPlainTextEdit& field = *page->contentField();
  // With 198 characters present, two of the three inserted fit. The surplus is cut from the
  // insertion and not from the end of the old text, and the cursor stops behind the two that were
  // kept.
  field.setPlainText(QString(198, QChar(u'好')));
  field.moveCursor(QTextCursor::Start);
  field.insertPlainText(QStringLiteral("多一些"));  // only two more fit
  EXPECT_EQ(field.toPlainText(), QStringLiteral("多一") + QString(198, QChar(u'好')));
  EXPECT_EQ(field.textCursor().position(), 2);
  // The field is now full, so even one character at the end is dropped.
  field.moveCursor(QTextCursor::End);
  field.insertPlainText(QStringLiteral("多"));
  EXPECT_EQ(field.toPlainText().size(), 200);
  EXPECT_TRUE(field.toPlainText().endsWith(QChar(u'好')));
}

TEST_F(ReportPageTest, TheFormTakesTapsAndKeysByMouseAndByFinger) {
  // A widget has the focus only in an active window, so the waits for hasFocus() below depend on
  // this.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Taps are aimed at a point of the window and not at a widget, so they must find the field by
  // its position.
  QWindow* hand = window->windowHandle();
  const auto centreOf = [&](const QWidget* field) { return field->mapTo(window.get(), field->rect().center()); };
  for (Pointer pointer : {Pointer::mouse, Pointer::finger}) {
    SCOPED_TRACE(nameOf(pointer));
    // Clears the first pass's text; otherwise typing would add to it and give "goodgood".
    fill(QString(), QString());
    // The form scrolls with a drag: a tap reaches a field only once it ends.
    tap(hand, pointer, centreOf(page->contentField()));
    ASSERT_TRUE(spinUntil([&] { return page->contentField()->hasFocus(); }, 5000));
    // Keys go to whatever has the focus, so a tap that reached the wrong field would show up in
    // the texts below.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("good"));
    tap(hand, pointer, centreOf(page->contactField()));
    ASSERT_TRUE(spinUntil([&] { return page->contactField()->hasFocus(); }, 5000));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a.b@c.cn"));
    EXPECT_EQ(page->contentField()->toPlainText(), QStringLiteral("good"));
    EXPECT_EQ(page->contactField()->text(), QStringLiteral("a.b@c.cn"));
  }
}
