// The page of the route "webview" with the web engine itself, against the
// agreement pages of the fake backend over HTTPS.
#include "backend_fixture.h"
#include "kelvo_testing/test_certificates.h"
#include "core/startup/my_app.h"
#include "core/views/navigator.h"
#include "core/views/web_view_page.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::testing;

namespace {

class WebViewPageTest : public BackendTest {
protected:
  void SetUp() override {
    // CI runs the tests as root, where Chromium's sandbox refuses to start;
    // only then, and only for this test process, is it switched off.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    BackendTest::SetUp();
    app = std::make_unique<MyApp>();
    app->resize(960, 640);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
  }
  void TearDown() override {
    app.reset();
    BackendTest::TearDown();
  }

  QString agreementPage(const FakeBackend& server, const char* path) const {
    return QStringLiteral("https://localhost:%1%2").arg(server.serverPort()).arg(QLatin1String(path));
  }
  // Opens the route "webview" on `address` and returns the engine's view in it.
  QWidget* openWebView(const QString& address) {
    Navigator& navigator = *app->navigator();
    if (!navigator.pushNamed(QStringLiteral("webview"), address)) return nullptr;
    auto* page = qobject_cast<WebViewPage*>(navigator.topPage());
    if (!page) return nullptr;
    for (QWidget* child : page->findChildren<QWidget*>()) {
      if (child->inherits("QWebEngineView")) return child;
    }
    return nullptr;
  }

  std::unique_ptr<MyApp> app;
};

// Input that reaches the engine before it is ready for it is dropped, so a
// user's action is repeated (at most twice a second) until its effect shows.
bool repeatUntil(const std::function<void()>& action, const std::function<bool()>& done) {
  QElapsedTimer sinceAction;
  return spinUntil([&] {
    if (done()) return true;
    if (!sinceAction.isValid() || sinceAction.elapsed() >= 500) {
      action();
      sinceAction.start();
    }
    return false;
  });
}

QString titleOf(const QWidget* view) { return view->property("title").toString(); }
QString pathOf(const QWidget* view) { return view->property("url").toUrl().path(); }

}  // namespace

TEST_F(WebViewPageTest, ShowsThePageWithoutScriptsFollowsItsLinksAndGoesBack) {
  QWidget* view = openWebView(agreementPage(*backend, "/service.html"));
  ASSERT_TRUE(view);
  QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
  ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }));
  EXPECT_TRUE(loaded.first().first().toBool());
  // The page's own title stays: its script, which would retitle it, never ran.
  EXPECT_EQ(titleOf(view), "服务协议");
  ASSERT_FALSE(backend->requests().isEmpty());
  EXPECT_EQ(backend->requests().first().path, "/service.html");

  auto* page = qobject_cast<WebViewPage*>(app->navigator()->topPage());
  auto* bar = page->findChild<QWidget*>(QStringLiteral("appBar"));
  ASSERT_TRUE(bar);
  const QList<QLabel*> titles = bar->findChildren<QLabel*>();
  ASSERT_EQ(titles.size(), 1);
  EXPECT_EQ(titles.first()->text(), QString());
  EXPECT_GE(view->geometry().top(), bar->geometry().bottom());

  // The text, selected as a user would with the keyboard.
  ASSERT_TRUE(spinUntil([&] { return view->focusProxy() != nullptr; }));
  QWidget* surface = view->focusProxy();
  surface->setFocus();
  EXPECT_TRUE(repeatUntil([&] { QTest::keyClick(surface, Qt::Key_A, Qt::ControlModifier); },
                          [&] { return view->property("selectedText").toString().contains("服务协议的正文"); }))
      << view->property("selectedText").toString().toStdString();

  // A link opens in the view itself: the page's block at its top leads to the next page.
  loaded.clear();
  QSignalSpy started(view, SIGNAL(loadStarted()));
  ASSERT_TRUE(repeatUntil([&] { QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 100)); },
                          [&] { return !started.isEmpty(); }));
  ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }));
  EXPECT_TRUE(loaded.first().first().toBool());
  EXPECT_EQ(pathOf(view), "/secret.html");
  EXPECT_EQ(titleOf(view), "隐私政策");
  EXPECT_EQ(app->navigator()->topPage(), page);

  auto* back = bar->findChild<QToolButton*>(QStringLiteral("backButton"));
  ASSERT_TRUE(back);
  const int depth = app->navigator()->depth();
  QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
  EXPECT_TRUE(spinUntil([&] { return app->navigator()->depth() == depth - 1; }));
  EXPECT_NE(app->navigator()->topPage(), page);
}

TEST_F(WebViewPageTest, RefusesAServerOfAnAuthorityTheApplicationDoesNotTrust) {
  QTemporaryDir otherRoot;
  ASSERT_TRUE(otherRoot.isValid());
  const TestCertificates other = TestCertificates::inCache(otherRoot.path().toStdString());
  std::unique_ptr<FakeBackend> stranger(FakeBackend::fromFiles(QString::fromStdString(other.serverCertificate.string()),
                                                               QString::fromStdString(other.serverKey.string())));
  ASSERT_TRUE(stranger && stranger->listenOnLoopback());

  QWidget* view = openWebView(agreementPage(*stranger, "/service.html"));
  ASSERT_TRUE(view);
  QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
  ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }));
  EXPECT_FALSE(loaded.first().first().toBool());
  EXPECT_NE(titleOf(view), "服务协议");
  EXPECT_TRUE(stranger->requests().isEmpty());

  // The trusted server still shows its page in a second view.
  QWidget* trusted = openWebView(agreementPage(*backend, "/noduty.html"));
  ASSERT_TRUE(trusted);
  QSignalSpy trustedLoaded(trusted, SIGNAL(loadFinished(bool)));
  ASSERT_TRUE(spinUntil([&] { return !trustedLoaded.isEmpty(); }));
  EXPECT_TRUE(trustedLoaded.first().first().toBool());
  EXPECT_EQ(titleOf(trusted), "免责声明");
}
