// The bytes of the user centre's requests: parameter strings, signatures, the
// request address, and what the fake user centre receives and reads back.
#include "account/login/full_uri.h"
#include "account/login/login_handler.h"
#include "account/login/login_manager.h"
#include "core/services/preferences.h"
#include "user_centre_fixture.h"

#include <QCryptographicHash>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;

namespace {

// Rebuilds the user centre's request texts by hand and compares them with what the client makes,
// first as plain strings and then as the fake user centre reads them back. A body keeps its pairs
// in the order given, with sig last. The signed text is sorted by key, joined as key=value without
// separators and followed by the salt before the MD5 is taken. This salt has to equal the one the
// client uses by default, or the expected signatures no longer match.
const QString salt = QStringLiteral("c3e8a1f5");

QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

class LoginRequestTest : public UserCentreTest {};

}  // namespace

TEST(LoginRequest, ParameterStringsAndSignatures) {
  ensureApp();
  // The password enters both the body and the signed text as its MD5 in hex, not as typed.
  const QString pw = md5(QStringLiteral("secret"));
  const QString base = QStringLiteral("method=UserIntf.login&username=13800000000&password=") + pw +
                       QStringLiteral("&head_type=n&is_keep_alive=1&v=1.1&format=json");
  const QString baseSigned = QStringLiteral("format=jsonhead_type=nis_keep_alive=1method=UserIntf.loginpassword=") + pw +
                             QStringLiteral("username=13800000000v=1.1");
  struct Case {
    const char* what;
    QString captchaText;
    std::optional<QString> token;
    QString expectedBody;   // without "&sig=…"
    QString expectedSigned; // the signed text without the salt
  };
  // sc and uc go together or not at all: a text without a token and a token without a text both
  // leave the body at base. When present they stand last in the body but between password and
  // username in the signed text, as the sorting demands. The last row sends "a%20b" but signs "a
  // b".
  const Case cases[] = {
      {"first attempt: no token, so no sc and uc even with text", "1234", std::nullopt, base, baseSigned},
      {"token but no text: neither", "", QStringLiteral("tok"), base, baseSigned},
      {"token and text: both, last before sig", "1234", QStringLiteral("tok"),
       base + QStringLiteral("&sc=tok&uc=1234"),
       QStringLiteral("format=jsonhead_type=nis_keep_alive=1method=UserIntf.loginpassword=") + pw +
           QStringLiteral("sc=tokuc=1234username=13800000000v=1.1")},
      {"captcha text sent encoded, signed plain", "a b", QStringLiteral("tok"),
       base + QStringLiteral("&sc=tok&uc=a%20b"),
       QStringLiteral("format=jsonhead_type=nis_keep_alive=1method=UserIntf.loginpassword=") + pw +
           QStringLiteral("sc=tokuc=a busername=13800000000v=1.1")},
  };
  for (const Case& c : cases) {
    const LoginPairs pairs = LoginHandler::signInPairs(QStringLiteral("13800000000"), QStringLiteral("secret"),
                                                       c.captchaText, c.token);
    const QString sig = md5(c.expectedSigned + salt);
    EXPECT_EQ(LoginHandler::toRequestBody2(pairs), c.expectedBody + QStringLiteral("&sig=") + sig) << c.what;
    EXPECT_EQ(pairs.last().first, "sig") << c.what;
  }
  // The captcha request follows the same rules: its body runs method, v, format, while its signed
  // text runs format, method, v.
  const LoginPairs captcha = LoginHandler::captchaPairs();
  EXPECT_EQ(LoginHandler::toRequestBody2(captcha),
            QStringLiteral("method=UserIntf.getCaptcha&v=1.1&format=json&sig=") +
                md5(QStringLiteral("format=jsonmethod=UserIntf.getCaptchav=1.1") + salt));
}

TEST(LoginRequest, EmptyValuesAreSentButNotSignedAndAbsentOnesAreLeftOut) {
  ensureApp();
  // Each pair is one case. The empty value is sent as "a=" but not signed, the absent one appears
  // in neither text, and "x%2By" is sent as it stands but signed as "x+y". Pairs thus hold values
  // that are already encoded, and signing decodes them.
  const LoginPairs pairs = {{"a", QStringLiteral("")}, {"b", std::nullopt}, {"c", QStringLiteral("x%2By")}};
  EXPECT_EQ(LoginHandler::toRequestBody2(pairs), "a=&c=x%2By");
  EXPECT_EQ(LoginHandler::signMap2(pairs), md5(QStringLiteral("c=x+y") + salt));
}

TEST(LoginRequest, FullUriEncodingKeepsReservedCharacters) {
  EXPECT_EQ(encodeFullUri(QStringLiteral("13800000000")), "13800000000");
  // Only the space changes here; "&", "=", "/", "?", "#" and "+" pass through.
  EXPECT_EQ(encodeFullUri(QStringLiteral("a b&c=d/e?f#g+h")), "a%20b&c=d/e?f#g+h");
  // The character takes three bytes in UTF-8, and each becomes one escape.
  EXPECT_EQ(encodeFullUri(QStringLiteral("验")), "%E9%AA%8C");
  // Decoding does more than undo the encoding: it turns "%2B" into "+", although encodeFullUri()
  // leaves a "+" as it is.
  EXPECT_EQ(decodeFullUri(QStringLiteral("a%20b%2B%E9%AA%8C")), QStringLiteral("a b+验"));
}

TEST_F(LoginRequestTest, TheAddressEncodesTheQueryValuesAsComponents) {
  // Unlike encodeFullUri(), this also encodes "+", "/" and "=". A raw "+" in a query may be read
  // back as a space.
  const QByteArray address = UserCentreClient::requestAddress(QStringLiteral("ab+/cd=="));
  EXPECT_EQ(address, centre->baseUrl().toUtf8() + "/api.php?parad=ab%2B%2Fcd%3D%3D&from=pcw_eduDabri");
}

TEST_F(LoginRequestTest, TheFakeUserCentreReadsTheRequestBack) {
  QStringList errors;
  bool signedIn = false;
  settle(LoginManager::instance().login(
      QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"), QString(),
      [&](const QString& e) { errors << e; }, [&](const QString&, const QString&, const QString&) { signedIn = true; }));
  EXPECT_TRUE(signedIn) << errors.join(",").toStdString();
  // A plain sign-in makes exactly one request, with no captcha fetch beside it.
  ASSERT_EQ(centre->requests().size(), 1);
  const UserCentreRequest& request = centre->requests().first();
  EXPECT_TRUE(request.signatureValid);
  EXPECT_EQ(request.from, "pcw_eduDabri");
  EXPECT_EQ(request.method, "UserIntf.login");
  ASSERT_TRUE(request.parameters);
  // The text read back equals the body rebuilt here, so packing it into the address and unpacking
  // it loses nothing. Without a captcha text and a token it has no sc or uc.
  EXPECT_EQ(request.parameters->text,
            LoginHandler::toRequestBody2(LoginHandler::signInPairs("13800000000", "kelvo-demo", {}, std::nullopt)));
  // Base64's "+", "/" and "=" arrive percent-encoded, never as raw query characters.
  const QByteArray parad = request.encodedQuery.mid(request.encodedQuery.indexOf("parad=") + 6);
  EXPECT_FALSE(parad.left(parad.indexOf('&')).contains('+'));
  EXPECT_FALSE(parad.left(parad.indexOf('&')).contains('/'));
  EXPECT_TRUE(request.encodedQuery.endsWith("&from=pcw_eduDabri"));
}

TEST_F(LoginRequestTest, ADifferentSaltIsAnInvalidSignatureForTheUserCentre) {
  // This changes the salt on the client's side, while the fake user centre goes on checking with
  // its own. The request is still sent, and the text shown comes from the reply.
  Preferences::instance().setString(QStringLiteral("userCentre/signSalt"), QStringLiteral("00000000"));
  QStringList errors;
  settle(LoginManager::instance().login(QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"), QString(),
                                        [&](const QString& e) { errors << e; }, [](auto&&...) {}));
  ASSERT_EQ(centre->requests().size(), 1);
  EXPECT_FALSE(centre->requests().first().signatureValid);
  EXPECT_EQ(errors, QStringList({"签名错误"}));
}

TEST_F(LoginRequestTest, NeitherTheAddressNorTheParametersReachTheLog) {
  QStringList errors;
  // An HTTP error makes the client write to the log, which gives the checks below something to
  // look at.
  centre->scriptSignIns({{FakeUserCentre::Mode::httpStatus, 502, {}}});
  settle(LoginManager::instance().login(QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"), QString(),
                                        [&](const QString& e) { errors << e; }, [](auto&&...) {}));
  EXPECT_EQ(errors, QStringList({"登录失败,请重试"}));
  // Finding the status proves that the log was captured; without it the checks for absent text
  // would pass on an empty log.
  EXPECT_TRUE(logText().contains(QStringLiteral("502"))) << logText().toStdString();
  EXPECT_FALSE(logText().contains(QStringLiteral("parad")));
  // A "?" would betray a logged query even if its parameter had another name.
  EXPECT_FALSE(logText().contains(QStringLiteral("?")));
  EXPECT_FALSE(Preferences::instance().contains(QStringLiteral("password")));
}
