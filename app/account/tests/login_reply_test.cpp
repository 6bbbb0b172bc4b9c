// Every way a sign-in attempt ends: the texts shown, the captcha fetched or
// not, the loading indicator, and what is stored.
#include "account/login/loading_barrier.h"
#include "account/login/login_manager.h"
#include "core/net/reply_bounds.h"
#include "core/services/preferences.h"
#include "user_centre_fixture.h"

#include <QFile>
#include <QTcpServer>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;
using namespace std::chrono_literals;
using Mode = FakeUserCentre::Mode;

namespace {

// Scripts the fake user centre's replies and checks how LoginManager::login() ends for each: the
// error texts in order, the account, the captcha and the loading indicator. Replies have to be
// scripted before attempt(), which starts a login and waits for its future. LoginManager,
// LoadingBarrier and Preferences are shared instances, so a captcha or an indicator left by one
// attempt is still there for the next one in the same test unless it is reset or dismissed.
class LoginReplyTest : public UserCentreTest {
protected:
  // account stays nullopt until the success callback runs, which keeps "no success" apart from a
  // success with empty values.
  struct Attempt {
    QStringList errors;
    std::optional<QStringList> account;  // n, t, nid
    QFuture<void> done;
  };
  Attempt attempt(const QString& password = QStringLiteral("kelvo-demo")) {
    // Both callbacks share ownership of the result. If the wait gives up early, a late callback
    // still writes to live memory, though the copy returned below no longer sees it.
    auto result = std::make_shared<Attempt>();
    result->done = LoginManager::instance().login(
        QStringLiteral("13800000000"), password, QString(), [result](const QString& e) { result->errors << e; },
        [result](const QString& n, const QString& t, const QString& nid) { result->account = QStringList{n, t, nid}; });
    EXPECT_TRUE(waitFor(result->done));
    return *result;
  }
  int captchaRequests() const {
    int count = 0;
    // Sign-ins and captcha fetches land in one request list, so they are told apart by method.
    // Each comparison adds 0 or 1.
    for (const UserCentreRequest& r : centre->requests()) count += r.method == QLatin1String("UserIntf.getCaptcha");
    return count;
  }
};

}  // namespace

TEST_F(LoginReplyTest, EachReplyEndsWithItsText) {
  struct Case {
    const char* what;
    FakeUserCentre::Reply reply;
    QStringList errors;
    bool captchaFetched;
  };
  // Code 5012 is reworded only together with the text "无效的请求"; with another text the reply's own
  // words are shown. 5010 and 5011 fetch a captcha, and 5010 adds a second text asking for it,
  // while 5009 fetches none here. An empty refusal text, a success without values, malformed JSON
  // and an HTTP error all end in the same general text.
  const QList<Case> cases = {
      {"wrong password", {Mode::refuse, 5012, "无效的请求"}, {"账号或密码错误"}, false},
      {"5012 with another text", {Mode::refuse, 5012, "请求过于频繁"}, {"请求过于频繁"}, false},
      {"another code", {Mode::refuse, 4001, "账号已冻结"}, {"账号已冻结"}, false},
      {"errno as text", {Mode::refuseAsText, 4001, "账号已冻结"}, {"账号已冻结"}, false},
      {"a refusal without a text", {Mode::refuse, 4002, ""}, {"登录失败,请重试"}, false},
      {"5009 before any captcha", {Mode::refuse, 5009, "请稍后再试"}, {"请稍后再试"}, false},
      {"5011 as text", {Mode::refuseAsText, 5011, "验证码错误"}, {"验证码错误"}, true},
      {"5010", {Mode::refuse, 5010, "需要验证码"}, {"需要验证码", "请输入验证码"}, true},
      {"success without the account's values", {Mode::noAccount, 0, {}}, {"登录失败,请重试"}, false},
      {"malformed JSON", {Mode::malformedJson, 0, {}}, {"登录失败,请重试"}, false},
      {"HTTP error status", {Mode::httpStatus, 503, {}}, {"登录失败,请重试"}, false},
  };
  for (const Case& c : cases) {
    // The 5011 and 5010 rows leave a captcha image behind, which would break the rows after them
    // that expect none.
    LoginManager::instance().resetForTesting();
    // The request list grows over the whole table, so a row is judged by the increase and not by
    // the total.
    const int captchasBefore = captchaRequests();
    centre->scriptSignIns({c.reply});
    const Attempt result = attempt();
    EXPECT_EQ(result.errors, c.errors) << c.what;
    EXPECT_FALSE(result.account) << c.what;
    EXPECT_EQ(captchaRequests() > captchasBefore, c.captchaFetched) << c.what;
    EXPECT_EQ(LoginManager::instance().captchaImage().isEmpty(), !c.captchaFetched) << c.what;
    EXPECT_FALSE(LoadingBarrier::instance().isShown()) << c.what;
  }
  // None of the failed attempts above may have stored the phone number.
  EXPECT_FALSE(Preferences::instance().contains(QStringLiteral("userAccount")));
}

TEST_F(LoginReplyTest, SuccessHandsOverTheAccountAndRemembersOnlyThePhoneNumber) {
  openWindow();
  centre->scriptSignIns({{Mode::textSuccess, 0, {}}});  // errno "0" as text is success too
  const Attempt result = attempt();
  EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(",").toStdString();
  ASSERT_TRUE(result.account);
  // The values contain "+", "/", "=" and "&" and must arrive unchanged. An extra URL decoding step
  // would turn the "+" into a space or cut at the "&".
  EXPECT_EQ(*result.account, QStringList({"n-cookie+1/=", "t-cookie&2", "10001"}));
  EXPECT_EQ(Preferences::instance().getString(QStringLiteral("userAccount")), QStringLiteral("13800000000"));
  // Searching the raw file finds the password under whatever key it might have been stored.
  QFile store(Preferences::instance().path());
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  EXPECT_FALSE(store.readAll().contains("kelvo-demo"));
  // The indicator stays for the sign-in handler's next step.
  EXPECT_TRUE(LoadingBarrier::instance().isShown());
  EXPECT_TRUE(loadingShown());
}

TEST_F(LoginReplyTest, ASilentOrTricklingUserCentreEndsTheAttemptAtTheDeadline) {
  openWindow();
  for (const Mode mode : {Mode::silent, Mode::trickle}) {
    const qsizetype before = centre->requests().size();
    centre->scriptSignIns({{mode, 0, {}}});
    Attempt result;
    result.done = LoginManager::instance().login(QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"), QString(),
                                                 [&](const QString& e) { result.errors << e; }, [](auto&&...) {});
    // The clock may move only after the request has arrived, so that the time measured is spent
    // waiting for the answer.
    ASSERT_TRUE(spinUntil([&] { return centre->requests().size() == before + 1; }));
    EXPECT_TRUE(loadingShown());
    // A trickling answer brings bytes within every step: the deadline holds all the same.
    for (auto elapsed = 0s; elapsed + 1s < ReplyBounds::deadline; elapsed += 1s) {
      time.clock.advance(1s);
      // The condition is never true, so this runs the event loop for its full time, two trickle
      // intervals, and lets more bytes arrive before the next step.
      spinUntil([] { return false; }, int(2 * FakeBackend::trickleInterval.count()));
      ASSERT_FALSE(result.done.isFinished()) << int(mode) << " ended after " << elapsed.count() << " s";
    }
    time.clock.advance(1s);
    ASSERT_TRUE(waitFor(result.done));
    EXPECT_EQ(result.errors, QStringList({"响应超时"})) << int(mode);
    EXPECT_FALSE(loadingShown());
  }
}

TEST_F(LoginReplyTest, AnswersAboveTheBackendsSizeCapAreRefused) {
  struct Case {
    const char* what;
    FakeUserCentre::Reply reply;
    bool refused;
  };
  const qint64 cap = ReplyBounds::maxBytes;
  const Case cases[] = {
      {"just under the cap", {Mode::padded, cap - 1024, {}}, false},
      {"announced above the cap", {Mode::padded, cap + 1, {}}, true},
      {"above the cap without a length", {Mode::paddedChunked, 2 * cap, {}}, true},
  };
  for (const Case& c : cases) {
    centre->scriptSignIns({c.reply});
    const Attempt result = attempt();
    if (!c.refused) {
      EXPECT_TRUE(result.errors.isEmpty()) << c.what;
      EXPECT_TRUE(result.account) << c.what;
      // A success leaves the indicator up, and the following rows expect it to be gone.
      LoadingBarrier::instance().dismiss();
      continue;
    }
    EXPECT_EQ(result.errors, QStringList({"服务器响应异常"})) << c.what;
    EXPECT_FALSE(result.account) << c.what;
    EXPECT_FALSE(LoadingBarrier::instance().isShown()) << c.what;
  }
}

TEST_F(LoginReplyTest, NoUserCentreAtAllIsANetworkFailure) {
  // Listening and closing again yields a port that was free a moment ago, so the connection meets
  // no server.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  Preferences::instance().setString(QStringLiteral("userCentre/baseUrl"), QStringLiteral("https://localhost:%1").arg(port));
  EXPECT_EQ(attempt().errors, QStringList({"网络连接失败，请检查网络"}));
  EXPECT_FALSE(LoadingBarrier::instance().isShown());
}

TEST_F(LoginReplyTest, AFailedCaptchaFetchKeepsTheRefusalText) {
  // One fetch fails by its status, the other by its size. Neither may add a second text to the
  // refusal or leave an image.
  const FakeUserCentre::Reply failures[] = {{Mode::httpStatus, 500, {}}, {Mode::padded, ReplyBounds::maxBytes + 1, {}}};
  for (const FakeUserCentre::Reply& failure : failures) {
    LoginManager::instance().resetForTesting();
    centre->scriptSignIns({{Mode::refuse, 5011, "验证码错误"}});
    // Captchas have a script of their own: the sign-in gets the 5011 refusal, and the fetch it
    // sets off gets this failure.
    centre->scriptCaptchas({failure});
    EXPECT_EQ(attempt().errors, QStringList({"验证码错误"})) << int(failure.mode);
    EXPECT_TRUE(LoginManager::instance().captchaImage().isEmpty()) << int(failure.mode);
    EXPECT_FALSE(LoadingBarrier::instance().isShown()) << int(failure.mode);
  }
}

TEST_F(LoginReplyTest, FormRefusalsSendNothing) {
  QStringList errors;
  settle(LoginManager::instance().login("12345", "pw", "", [&](const QString& e) { errors << e; }, [](auto&&...) {}));
  settle(LoginManager::instance().login("13800000000", "", "", [&](const QString& e) { errors << e; }, [](auto&&...) {}));
  EXPECT_EQ(errors, QStringList({"请输入有效的手机号码", "请输入密码"}));
  // The list covers sign-ins and captcha fetches alike, so both forms were refused before anything
  // was sent.
  EXPECT_TRUE(centre->requests().isEmpty());
  EXPECT_FALSE(LoadingBarrier::instance().isShown());
}
