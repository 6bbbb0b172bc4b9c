// The checks of the sign-in form and of the feedback form, as tables.
#include "account/about/feedback_form.h"
#include "account/login/login_form_check.h"
#include "qt_test_env.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace kelvo::account;

// Calls the form checks and the signature function directly, without a window or a server.
// checkLoginForm() and checkFeedback() return the text to show, or nullopt when the form may be
// sent, and report one problem at a time. The expected texts therefore fix the order of the checks
// too: an empty phone number with an empty password gives the text about the phone number.
TEST(FormChecks, SignInFormInItsOrder) {
  struct Case {
    QString phone, password, captcha;
    bool captchaShown;
    std::optional<QString> refusal;
  };
  // The line break row catches a pattern ending in "$", which also matches before a final line
  // break. The Arabic-Indic row catches a digit test such as QChar::isDigit(). An empty captcha is
  // refused only where captchaShown is true.
  const Case cases[] = {
      {"", "", "", false, QStringLiteral("请输入手机号码")},
      {"1380000000", "pw", "", false, QStringLiteral("请输入有效的手机号码")},    // 10 digits
      {"138000000000", "pw", "", false, QStringLiteral("请输入有效的手机号码")},  // 12 digits
      {"12800000000", "pw", "", false, QStringLiteral("请输入有效的手机号码")},   // begins with 12
      {"13800000000\n", "pw", "", false, QStringLiteral("请输入有效的手机号码")},
      {QString::fromUtf8("1380000000٠"), "pw", "", false, QStringLiteral("请输入有效的手机号码")},  // Arabic-Indic zero
      {"13800000000", "", "", false, QStringLiteral("请输入密码")},
      {"13000000000", "pw", "", false, std::nullopt},
      {"19912345678", "pw", "", true, QStringLiteral("请输入验证码")},
      {"19912345678", "pw", "12", true, std::nullopt},
      {"19912345678", "pw", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkLoginForm(c.phone, c.password, c.captcha, c.captchaShown), c.refusal) << c.phone.toStdString();
  }
}

TEST(FormChecks, FeedbackContactIsAPhoneNumberOrAnEmailAddress) {
  struct Case {
    const char* contact;
    bool valid;
  };
  // The first three digits decide: 147 and 145 pass while 146 fails, and 166 passes while 165
  // fails. "a@b" fails for want of a dot in its domain.
  const Case cases[] = {
      {"word.word@word.word", true}, {"a-b+c@d-e.f.org", true}, {"13912345678", true}, {"15012345678", true},
      {"15412345678", false},        {"16612345678", true},      {"16512345678", false}, {"14712345678", true},
      {"14512345678", true},         {"14612345678", false},     {"1471234567", false},  {"147,1451234567", false},
      {"15x12345678", false},        {"19812345678", true},      {"19712345678", false}, {"no-at-sign.com", false},
      {"a@b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidContact(QString::fromUtf8(c.contact)), c.valid) << c.contact;
  EXPECT_EQ(checkFeedback("", "a@b.cn"), QStringLiteral("请填写反馈内容"));
  EXPECT_EQ(checkFeedback("text", ""), QStringLiteral("请填写联系方式"));
  EXPECT_EQ(checkFeedback("text", "nobody"), QStringLiteral("请填写正确的联系方式"));
  EXPECT_EQ(checkFeedback("text", "a@b.cn"), std::nullopt);
}

TEST(FormChecks, FeedbackSignatureCoversChannelKeyAndSeconds) {
  // The parts are joined without separators, so the key's final 1 runs straight into the seconds.
  const QString expected = QString::fromLatin1(
      QCryptographicHash::hash("chanKEY-11683163800", QCryptographicHash::Md5).toHex());
  EXPECT_EQ(feedbackSignature("chan", "KEY-1", 1683163800), expected);
  // With an empty channel and key the signed text is the seconds alone.
  EXPECT_EQ(feedbackSignature("", "", 1683163800),
            QString::fromLatin1(QCryptographicHash::hash("1683163800", QCryptographicHash::Md5).toHex()));
}
