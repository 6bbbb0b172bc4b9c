// The feedback page's signed form against the fake feedback service, which
// checks the signature with the channel's key as the real service does.
#include "account/about/report_page.h"
#include "fake_feedback_service.h"
#include "kelvo_testing/test_certificates.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "user_centre_fixture.h"
#include "core/views/navigator.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;

namespace {

// Submits the feedback form through simulated typing and clicks, then checks both the post the
// service recorded and what the user sees. SetUp() starts the service, stores its address, signs
// in and opens the form above a blank page. send() fills in and submits the form and returns once
// toasts holds a text, so a test that sends twice has to clear toasts in between. A platform or
// key override must come before send(). An accepted form takes the navigator back to its root,
// after which page no longer points to the form on top.
class FeedbackServiceTest : public UserCentreTest {
protected:
  void SetUp() override {
    UserCentreTest::SetUp();
    const TestCertificates& certs = TestCertificates::shared();
    QString error;
    service.reset(FakeFeedbackService::fromFiles(QString::fromStdString(certs.serverCertificate.string()),
                                                 QString::fromStdString(certs.serverKey.string()), nullptr, &error));
    // A fatal failure in SetUp() keeps the test body from running, so the tests use service and
    // page without checking them again.
    ASSERT_TRUE(service) << error.toStdString();
    ASSERT_TRUE(service->listenOnLoopback()) << service->listenError().toStdString();
    Preferences::instance().setString(QStringLiteral("feedback/baseUrl"), service->baseUrl());
    signIn();
    MyApp& app = openWindow();
    // The blank page tells a return to the root from a single step back: an accepted form must end
    // at depth 1, not 2.
    app.navigator()->push(new QWidget);
    app.navigator()->pushNamed(QStringLiteral("report"));
    page = qobject_cast<ReportPage*>(app.navigator()->topPage());
    ASSERT_TRUE(page);
  }
  void TearDown() override {
    service.reset();
    UserCentreTest::TearDown();
  }
  // Types the form and clicks "提交反馈"; waits for the notice it brings.
  void send(const QString& content, const QString& contact) {
    // The text edit is a scroll area. Keys sent to its viewport pass on to the edit itself.
    QTest::keyClicks(page->contentField()->viewport(), content);
    QTest::mouseClick(page->contactField(), Qt::LeftButton);
    QTest::keyClicks(page->contactField(), contact);
    QPushButton* submit = nullptr;
    // The button is found by its caption, so a changed caption leaves submit null and fails the
    // assertion below.
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("提交反馈")) submit = button;
    }
    ASSERT_TRUE(submit);
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
  }

  std::unique_ptr<FakeFeedbackService> service;
  ReportPage* page = nullptr;
};

}  // namespace

TEST_F(FeedbackServiceTest, EachMobilePlatformsSignedFormIsAccepted) {
  const struct {
    PlatformKind platform;
    const char* channel;
  } cases[] = {{PlatformKind::android, "8b21e4d09c7f3a56"}, {PlatformKind::ios, "3f9a0c7e12b45d68"}};
  for (const auto& platform : cases) {
    SCOPED_TRACE(platform.channel);
    // The first pass uses the form opened by SetUp(). Its success unwinds to depth 1, so the
    // second pass has to open a new form and point page at it.
    if (root->navigator()->depth() == 1) {
      root->navigator()->pushNamed(QStringLiteral("report"));
      page = qobject_cast<ReportPage*>(root->navigator()->topPage());
      ASSERT_TRUE(page);
    }
    // Without this, send() would return at once on the toast of the previous pass.
    toasts.clear();
    Platform::setOverride(platform.platform);
    send(QStringLiteral("Playback is smooth"), QStringLiteral("13912345678"));
    EXPECT_EQ(toasts, QStringList({"提交成功，感谢您的反馈"}));
    ASSERT_FALSE(service->posts().isEmpty());
    // The service keeps the posts of both passes, so the newest one belongs to this platform.
    const FeedbackPost& post = service->posts().last();
    EXPECT_EQ(post.refusal, "");
    EXPECT_EQ(post.field("channel_id"), platform.channel);
    EXPECT_EQ(post.field("content"), "Playback is smooth");
    EXPECT_EQ(root->navigator()->depth(), 1);
  }
  EXPECT_EQ(service->posts().size(), 2);
}

TEST_F(FeedbackServiceTest, AFormSignedWithAnotherKeyIsRefusedAndThePageStays) {
  Platform::setOverride(PlatformKind::android);
  // The form is already open here, so the test also requires that the key is read when the form is
  // submitted.
  Preferences::instance().setString(QStringLiteral("feedback/androidSigningKey"),
                                    QStringLiteral("00000000-0000-0000-0000-000000000000"));
  send(QStringLiteral("There is an echo"), QStringLiteral("a.b@c.cn"));
  EXPECT_EQ(toasts, QStringList({"签名错误"}));
  ASSERT_EQ(service->posts().size(), 1);
  EXPECT_EQ(service->posts().first().refusal, "签名错误");
  // Unlike an accepted form, a refused one keeps its page and text, so the user can send it again.
  EXPECT_EQ(root->navigator()->topPage(), page);
  EXPECT_EQ(page->contentField()->toPlainText(), "There is an echo");
  EXPECT_FALSE(loadingShown());
}

TEST_F(FeedbackServiceTest, AFormFromAPlatformWithoutAChannelIsRefused) {
  // No platform is overridden here. The form is posted all the same with an empty channel id, so
  // the refusal is the service's and not a check in the page.
  send(QStringLiteral("text"), QStringLiteral("a@b.cn"));
  EXPECT_EQ(toasts, QStringList({"渠道不存在"}));
  ASSERT_EQ(service->posts().size(), 1);
  EXPECT_EQ(service->posts().first().field("channel_id"), "");
}
