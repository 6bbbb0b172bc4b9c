// The captcha round trip with the fake user centre: demanded, fetched with its
// token, answered wrongly, renewed, answered rightly.
#include "account/login/login_manager.h"
#include "user_centre_fixture.h"

#include <QImage>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;

namespace {

// Drives the login manager directly, without a window, and reads back what the fake user centre
// received.
class CaptchaTest : public UserCentreTest {
protected:
  // Returns the error texts in the order they were reported. The callbacks write to locals by
  // reference, so the login must be over once settle() returns.
  QStringList signIn(const QString& captchaText, bool* signedIn = nullptr) {
    QStringList errors;
    settle(LoginManager::instance().login(
        QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"), captchaText,
        [&](const QString& e) { errors << e; },
        [&](const QString&, const QString&, const QString&) {
          if (signedIn) *signedIn = true;
        }));
    return errors;
  }
  // Reads the latest request only, so it has to be called before anything else is sent. A request
  // without parameters gives nullopt, as does one without a token.
  std::optional<QString> sentToken() const {
    const auto& parameters = centre->requests().last().parameters;
    return parameters ? parameters->value(QStringLiteral("sc")) : std::nullopt;
  }
};

}  // namespace

TEST_F(CaptchaTest, DemandedFetchedAnsweredRenewedAndAccepted) {
  centre->demandCaptcha(5010, QStringLiteral("请输入图形验证码"));
  LoginManager& manager = LoginManager::instance();

  // One refused attempt reports two errors: the centre's own text, then the prompt for the code
  // once the image is there. The two requests are the sign-in and the captcha fetch.
  EXPECT_EQ(signIn(QStringLiteral("9999")), QStringList({"请输入图形验证码", "请输入验证码"}));
  ASSERT_EQ(centre->requests().size(), 2);
  EXPECT_FALSE(centre->requests().first().parameters->value("sc"));  // the first attempt carries none
  EXPECT_FALSE(centre->requests().first().parameters->value("uc"));
  const QImage picture = QImage::fromData(manager.captchaImage());
  EXPECT_EQ(picture.size(), QSize(158, 92));
  EXPECT_EQ(manager.handler()->captchaToken(), centre->lastCaptchaToken());

  // An empty answer is refused by the form while the image shows.
  EXPECT_EQ(signIn(QString()), QStringList({"请输入验证码"}));
  // Still two: the empty answer was turned down locally.
  EXPECT_EQ(centre->requests().size(), 2);

  // Kept now, because the wrong answer below makes the centre issue a new token.
  const QString firstToken = centre->lastCaptchaToken();
  // Picks a code that cannot be right by chance: 0000, unless that is the correct one, then 1111.
  const QString wrong = centre->lastCaptchaCode() == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
  EXPECT_EQ(signIn(wrong), QStringList({"验证码错误"}));
  // Index 2 is the second sign-in, after the first sign-in and the first captcha fetch; the
  // renewal that follows makes four.
  EXPECT_EQ(centre->requests().at(2).parameters->value("sc"), firstToken);
  EXPECT_EQ(centre->requests().at(2).parameters->value("uc"), wrong);
  EXPECT_TRUE(centre->requests().at(2).signatureValid);
  // 5011 brought a new image and token.
  EXPECT_EQ(centre->requests().size(), 4);
  EXPECT_NE(manager.handler()->captchaToken(), firstToken);
  EXPECT_EQ(manager.handler()->captchaToken(), centre->lastCaptchaToken());

  const QString secondToken = centre->lastCaptchaToken();
  bool signedIn = false;
  EXPECT_TRUE(signIn(centre->lastCaptchaCode(), &signedIn).isEmpty());
  EXPECT_TRUE(signedIn);
  // An accepted sign-in fetches no further captcha, so the last request is the sign-in itself.
  EXPECT_EQ(sentToken(), secondToken);
  EXPECT_FALSE(manager.handler()->captchaToken());  // dropped after the sign-in
}

TEST_F(CaptchaTest, ATapOnTheImageRenewsItAndItsToken) {
  LoginManager& manager = LoginManager::instance();
  settle(manager.changeCaptcha());
  const QByteArray first = manager.captchaImage();
  const QString firstToken = centre->lastCaptchaToken();
  EXPECT_FALSE(first.isEmpty());
  EXPECT_EQ(manager.handler()->captchaToken(), firstToken);
  settle(manager.changeCaptcha());
  EXPECT_EQ(manager.handler()->captchaToken(), centre->lastCaptchaToken());
  EXPECT_NE(manager.handler()->captchaToken(), firstToken);

  // A failed fetch keeps the image on show.
  const QByteArray shown = manager.captchaImage();
  // Only the image is compared afterwards: it must be the very bytes shown before the failed
  // fetch.
  centre->scriptCaptchas({{FakeUserCentre::Mode::httpStatus, 500, {}}});
  settle(manager.changeCaptcha());
  EXPECT_EQ(manager.captchaImage(), shown);
}

TEST_F(CaptchaTest, FiveOhNineRenewsOnlyAnImageAlreadyShown) {
  LoginManager& manager = LoginManager::instance();
  centre->scriptSignIns({{FakeUserCentre::Mode::refuse, 5009, "请稍后再试"}});
  // An empty code passes here, since no image is on show yet; the refusal must not bring one.
  EXPECT_EQ(signIn(QString()), QStringList({"请稍后再试"}));
  EXPECT_TRUE(manager.captchaImage().isEmpty());
  settle(manager.changeCaptcha());
  // Counted after the explicit fetch, so the difference below covers the next sign-in alone.
  const int before = int(centre->requests().size());
  centre->scriptSignIns({{FakeUserCentre::Mode::refuse, 5009, "请稍后再试"}});
  // With an image on show the code must not be empty, or no request would be sent.
  EXPECT_EQ(signIn(QStringLiteral("1234")), QStringList({"请稍后再试"}));
  // Two more requests: the refused sign-in and the renewal of the image.
  EXPECT_EQ(centre->requests().size(), before + 2);
  EXPECT_EQ(centre->requests().last().method, "UserIntf.getCaptcha");
}
