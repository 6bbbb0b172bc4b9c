// The backend client against the fake HTTPS backend: the reply and error
// table, the credential rules and server-side sign-out.
#include "backend_fixture.h"
#include "core/net/network_basic.h"
#include "core/net/url_helper.h"
#include "qt_test_env.h"
#include "core/services/event_bus.h"
#include "core/services/preferences.h"
#include "core/user/user_manager.h"
#include "core/views/toast.h"

#include <QProcess>
#include <QTcpServer>

using namespace kelvo;
using namespace kelvo::testing;
using namespace std::chrono_literals;
using Mode = FakeBackend::Mode;

namespace {

// Posts forms through the NetworkBasic singleton to a fake HTTPS backend and checks what becomes
// of each reply or connection failure. A success gives a value, a refusal or transport failure
// gives an error with code and text, and a reply that is not JSON gives otherError. Tests script
// the reply before they post, since it holds until it is replaced. Time limits run on time.clock,
// which tests advance by hand, while spinUntil() lets real socket events through. The client
// outlives each test, so a leave-room handler set on it has to be cleared again.
class NetworkBasicTest : public BackendTest {
protected:
  QString url(const char* path = "/Teacher/getCourseList") const { return UrlHelper::baseUrl() + path; }
  // An empty address means the default endpoint. The default form has a field because an empty
  // form is treated differently: it gets no school field when the user is signed in.
  QFuture<ResponseData> post(const FormData& form = FormData().add("a", "1"), const QString& address = {}) {
    return NetworkBasic::instance().post(address.isEmpty() ? url() : address, form);
  }
};

}  // namespace

TEST_F(NetworkBasicTest, EnvelopeAndErrorTable) {
  struct Case {
    const char* name;
    FakeBackend::Reply reply;
    const char* code;
    const char* msg;
  };
  // The code arrives as text whether errno was a number, a text or an object; an object becomes
  // "{e: 1}", without quotes. A success that lacks data is an error too and keeps code 0 and the
  // backend's message. A redirect is not followed but counts as an abnormal reply, just like
  // status 500.
  const Case cases[] = {
      {"errno as number", {Mode::errnoNumber, "1001"}, "1001", "服务器错误"},
      {"errno as text", {Mode::errnoText, "E42"}, "E42", "服务器错误"},
      {"success without data", {Mode::successWithoutData}, "0", "msg"},
      {"http 500", {Mode::httpStatus, "500"}, "-903", "服务器响应异常"},
      {"http 302", {Mode::httpStatus, "302"}, "-903", "服务器响应异常"},
      // A failure that says "ok" shows the client's text for an abnormal reply.
      {"object errno with errmsg ok", FakeBackend::Reply::raw(R"({"errno":{"e":1},"errmsg":"ok","data":{}})"), "{e: 1}",
       "服务器响应异常"},
      {"errno 1 with errmsg OK", FakeBackend::Reply::raw(R"({"errno":1,"errmsg":" OK ","data":null})"), "1",
       "服务器响应异常"},
      {"errmsg that only holds ok", {Mode::errnoText, "7", "ok now"}, "7", "ok now"},
  };
  for (const Case& c : cases) {
    backend->setReply("*", c.reply);
    const auto outcome = settle(post());
    ASSERT_TRUE(outcome.error) << c.name;
    EXPECT_EQ(outcome.error->code, QString::fromLatin1(c.code)) << c.name;
    EXPECT_EQ(outcome.error->msg, QString::fromUtf8(c.msg)) << c.name;
  }
  backend->setReply("*", {Mode::successWithoutData});
  // The caller finds an empty object here and not a null, so it can look into data without a check
  // for null.
  EXPECT_EQ(settle(post()).error->data, Json::object());

  backend->setReply("*", {Mode::normal});
  const auto ok = settle(post());
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->code, "0");
  EXPECT_EQ(ok.value->msg, "success");
  // At this level the data stays as the backend sent it, so the count is still the text "12".
  // Turning it into a number is left to the models.
  EXPECT_EQ(ok.value->data.at(0).at("course_session_counts"), "12");

  backend->setReply("*", {Mode::notJson});
  const auto notJson = settle(post());
  EXPECT_FALSE(notJson.error);
  EXPECT_TRUE(notJson.otherError);
}

TEST_F(NetworkBasicTest, NumberZeroCountsAsSuccessAndTextFormIsStable) {
  backend->setData("/Teacher/getCourseList", Json{{"k", Json::array({1, "x", nullptr, 2.5})}});
  const auto ok = settle(post());
  ASSERT_TRUE(ok.value);
  // Texts inside data are written without quotes, so this form is for reading and cannot be parsed
  // back as JSON.
  EXPECT_EQ(ok.value->toString(), "ResponseData{msg: success, code: 0, data: {k: [1, x, null, 2.5]}}");
}

TEST_F(NetworkBasicTest, ReceiveTimeOutAfterTheRequestWasSent) {
  backend->setReply("*", {Mode::silent});
  QFuture<ResponseData> call = post();
  // The receive limit counts from the moment the request is out, so the clock may move only once
  // the client waits for the reply. The limit is 5000 ms: at 4999 the call is still open, and one
  // more millisecond ends it.
  ASSERT_TRUE(spinUntil([&] { return NetworkBasic::instance().awaitingReply() == 1; }));
  time.clock.advance(4999ms);
  // The condition is never true, so this just runs the event loop for 50 ms of real time and gives
  // a time-out that fires too early the chance to show.
  spinUntil([] { return false; }, 50);
  EXPECT_FALSE(call.isFinished());
  time.clock.advance(1ms);
  const auto outcome = settle(call);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, "-905");
  EXPECT_EQ(outcome.error->msg, "响应超时");
}

TEST_F(NetworkBasicTest, ConnectTimeOutWhenTheHandshakeNeverCompletes) {
  backend->setStallHandshake(true);
  QFuture<ResponseData> call = post();
  // The connection is accepted but the TLS handshake stays open, so no request can go out. That is
  // why the result is the connect time-out -901 and not the receive time-out -905.
  ASSERT_TRUE(spinUntil([&] { return backend->connectionsAccepted() > 0; }));
  time.clock.advance(5000ms);
  const auto outcome = settle(call);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, "-901");
  EXPECT_EQ(outcome.error->msg, "连接超时");
}

TEST_F(NetworkBasicTest, RefusedConnectionIsNetworkUnavailable) {
  // Listening for a moment yields a port number that is free on this machine. After close() nobody
  // answers there, so the connection is refused at once and no clock has to be moved.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  const auto outcome = settle(post(FormData(), QStringLiteral("https://localhost:%1/api/x").arg(port)));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, "-900");
  EXPECT_EQ(outcome.error->msg, "网络不可用");
}

TEST_F(NetworkBasicTest, FormIsUrlEncodedAndPlusArrivesAsPlus) {
  const QString tricky = QString::fromUtf8("a+b c&d=e/é%");
  settle(post(FormData().add("q", tricky).add("n", 5)));
  ASSERT_EQ(backend->requests().size(), 1);
  const RecordedRequest& request = backend->requests().first();
  EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(request.field("q"), tricky);
  EXPECT_EQ(request.field("n"), "5");
  // In a form body a plus sign stands for a space. The plus in "a+b" therefore has to go out
  // percent-encoded, and the space is not sent as a plus either, which leaves no plus in the body
  // at all.
  EXPECT_FALSE(request.body.contains('+'));
}

TEST_F(NetworkBasicTest, CredentialsOnlyForTheBackendWhileSignedIn) {
  // Not signed in: the caller's cookie and form stay as they are.
  NetworkBasic::instance().post(url(), FormData().add("school_id", "1"), {{"Cookie", "mine=1"}});
  // The future is dropped, so the test waits until the request has arrived instead of waiting for
  // a result.
  ASSERT_TRUE(spinUntil([&] { return backend->requests().size() == 1; }));
  EXPECT_EQ(backend->requests().last().cookie, "mine=1");
  EXPECT_EQ(backend->requests().last().field("school_id"), "1");

  signIn();
  settle(NetworkBasic::instance().post(url(), FormData().add("school_id", "1").add("x", "y"), {{"Cookie", "mine=1"}}));
  const RecordedRequest& signedIn = backend->requests().last();
  // The caller's cookie is replaced and not merged. The caller's school_id of 1 becomes 88 in its
  // old place, so the field appears once and the order stays school_id, x.
  EXPECT_EQ(signedIn.cookie, "N=n-cookie+1/=;T=t-cookie&2;");
  EXPECT_EQ(signedIn.fieldNames(), QStringList({"school_id", "x"}));
  EXPECT_EQ(signedIn.field("school_id"), "88");

  // An empty form gets no school field.
  settle(NetworkBasic::instance().post(url(), FormData()));
  EXPECT_TRUE(backend->requests().last().form.isEmpty());

  // Another origin (same server, other host name) gets neither.
  const QString other = QStringLiteral("https://127.0.0.1:%1/feedback").arg(backend->serverPort());
  // Neither the cookie nor a school_id may reach this origin although the user is still signed in:
  // the address decides, not the sign-in state alone.
  settle(NetworkBasic::instance().post(other, FormData().add("content", "hi")));
  EXPECT_TRUE(backend->requests().last().cookie.isEmpty());
  EXPECT_EQ(backend->requests().last().fieldNames(), QStringList({"content"}));
}

TEST_F(NetworkBasicTest, SignOutCodesSignOutLeaveTheRoomAndEndTheCall) {
  struct Case { Mode mode; const char* code; const char* toast; };
  // Code 700006 has a text of its own, while the other codes show the backend's message. Both
  // forms of errno appear, since the code has to be recognised as number and as text.
  const Case cases[] = {
      {Mode::errnoText, "700006", "登录凭证已过期，请重新登录"}, {Mode::errnoNumber, "700006", "登录凭证已过期，请重新登录"},
      {Mode::errnoText, "500", "服务器错误"}, {Mode::errnoNumber, "600", "服务器错误"},
      {Mode::errnoText, "900004", "服务器错误"}, {Mode::errnoNumber, "1000001", "服务器错误"},
  };
  for (const Case& c : cases) {
    // Each pass signs the user out, so the next one needs a fresh sign-in.
    signIn();
    QStringList order;
    NetworkBasic::instance().setLeaveRoomHandler([&] { order << "leaveRoom"; });
    EventSubscriptions subscriptions;
    subscriptions.on(EventNames::logoutDesktop, this, "logout", [&](const QVariant&) {
      order << "logout";
      // By the time the logout event arrives the stored user is already gone, so a listener must
      // not expect to read it from the preferences.
      EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::userTarn));
    });
    QStringList toasts;
    auto connection = QObject::connect(&Toast::instance(), &Toast::shown, [&](const QString& t) { toasts << t; });
    backend->setReply("*", {c.mode, c.code});

    QFuture<ResponseData> call = post();
    // Waits for the two steps and not for the call. Leaving the room has to come first, while
    // listeners of the logout event run after it.
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; })) << c.code;
    EXPECT_EQ(order, QStringList({"leaveRoom", "logout"})) << c.code;
    EXPECT_EQ(toasts, QStringList({QString::fromUtf8(c.toast)}));
    EXPECT_FALSE(UserManager::instance().isLogin());
    // The caller learns that its call ended, without a text to show again.
    const auto outcome = settle(call);
    ASSERT_TRUE(outcome.error) << c.code;
    EXPECT_EQ(outcome.error->code, QString::fromLatin1(c.code));
    EXPECT_TRUE(outcome.error->msg.isEmpty()) << c.code;
    // Does what a caller does that shows every error text. An empty text adds no toast, so the
    // user sees the one from the sign-out and no second one.
    Toast::show(outcome.error->msg);
    EXPECT_EQ(toasts.size(), 1) << c.code;
    // The connection and the handler refer to toasts and order, which end with this pass, so both
    // are removed here.
    QObject::disconnect(connection);
    NetworkBasic::instance().setLeaveRoomHandler({});
  }
}

TEST_F(NetworkBasicTest, AnotherOriginCannotSignTheUserOut) {
  signIn();
  bool left = false;
  NetworkBasic::instance().setLeaveRoomHandler([&] { left = true; });
  backend->setReply("*", {Mode::errnoText, "700006"});
  const QString other = QStringLiteral("https://127.0.0.1:%1/feedback").arg(backend->serverPort());
  // The same code that ends the session when the backend sends it is a plain error from another
  // address: the room is not left and the user stays signed in.
  const auto outcome = settle(NetworkBasic::instance().post(other, FormData().add("a", "b")));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, "700006");
  EXPECT_FALSE(left);
  EXPECT_TRUE(UserManager::instance().isLogin());
  NetworkBasic::instance().setLeaveRoomHandler({});
}

TEST_F(NetworkBasicTest, ATricklingReplyEndsAtTheDeadline) {
  backend->setReply("*", FakeBackend::Reply(Mode::trickle));
  QFuture<ResponseData> call = post();
  ASSERT_TRUE(spinUntil([&] { return NetworkBasic::instance().awaitingReply() == 1; }));
  // Every step is shorter than the receive time-out and brings more bytes.
  const auto step = 1000ms;
  int receivedSteps = 0;
  // Stops one step short of the deadline so that the advance after the loop reaches it. Were the
  // deadline 30000 ms, the loop would make 29 steps and the last advance would bring the clock to
  // 30000.
  for (auto elapsed = 0ms; elapsed + step < NetworkBasic::requestDeadline; elapsed += step) {
    time.clock.advance(step);
    // Two trickle intervals of real time let new bytes arrive before the clock moves on, which
    // keeps the receive time-out from being the one that ends the call.
    spinUntil([] { return false; }, int(2 * FakeBackend::trickleInterval.count()));
    ASSERT_FALSE(call.isFinished()) << "ended after " << elapsed.count() << " ms";
    ++receivedSteps;
  }
  // Guards the test itself: with too few steps the loop would not show that the call outlasted
  // several receive time-outs.
  EXPECT_GT(receivedSteps, int(NetworkBasic::requestDeadline / NetworkBasic::receiveTimeout));
  time.clock.advance(step);
  const auto outcome = settle(call);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, "-905");
  EXPECT_EQ(outcome.error->msg, "响应超时");
  // The ended call must also be gone from the client's count, even though the backend was still
  // sending.
  EXPECT_EQ(NetworkBasic::instance().inFlight(), 0);
}

TEST_F(NetworkBasicTest, RepliesAboveTheSizeCapFailAndSmallerOnesPass) {
  struct Case {
    const char* name;
    FakeBackend::Reply reply;
    bool refused;
  };
  const qint64 cap = NetworkBasic::maxReplyBytes;
  // The second row can be refused by its announced length. The third announces none, so the client
  // has to notice the excess from the bytes that arrive.
  const Case cases[] = {
      {"just under the cap", FakeBackend::Reply::paddedTo(cap - 1024), false},
      {"announced above the cap", FakeBackend::Reply::paddedTo(cap + 1), true},
      {"above the cap without a length", FakeBackend::Reply::paddedTo(2 * cap, false), true},
  };
  for (const Case& c : cases) {
    backend->setReply("*", c.reply);
    const auto outcome = settle(post());
    if (!c.refused) {
      ASSERT_TRUE(outcome.value) << c.name;
      EXPECT_EQ(outcome.value->code, "0") << c.name;
      continue;
    }
    ASSERT_TRUE(outcome.error) << c.name;
    EXPECT_EQ(outcome.error->code, "-903") << c.name;
    EXPECT_EQ(outcome.error->msg, "服务器响应异常") << c.name;
  }
}

namespace kelvo {
namespace {

// The application ends after https calls (its window closed): the kept-alive
// connections end while the application still exists, without Qt warning of
// a connection to an application that is gone.
TEST(NetworkBasicTeardown, TheApplicationEndsWithoutAWarningAfterAnHttpsCall) {
  // The test needs an application object of its own for the path below. The probe runs as a
  // separate process because it has to destroy its application, which this one must keep.
  kelvo::testing::ensureApp();
  QProcess probe;
  probe.setProgram(QCoreApplication::applicationDirPath() + "/kelvo_network_teardown_probe");
  probe.start();
  // Well above the 20 seconds the probe allows its call, so a call without an answer ends as exit
  // code 1 and not as a time-out here. Exit code 2 means that the certificate or the server could
  // not be set up.
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QByteArray warnings = probe.readAllStandardError();
  EXPECT_EQ(probe.exitCode(), 0) << warnings.constData();
  EXPECT_FALSE(warnings.contains("invalid nullptr parameter")) << warnings.constData();
  EXPECT_FALSE(warnings.contains("QObject::connect")) << warnings.constData();
}

}  // namespace
}  // namespace kelvo
