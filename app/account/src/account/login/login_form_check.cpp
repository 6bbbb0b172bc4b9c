#include "account/login/login_form_check.h"

#include <QRegularExpression>

namespace kelvo::account {

bool isMobilePhoneNumber(const QString& phone) {
  // [0-9] rather than \d, which would also take digits of other scripts; the
  // anchors are \A and \z, since "$" would let a trailing newline through.
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("1[3-9][0-9]{9}")));
  return pattern.match(phone).hasMatch();
}

std::optional<QString> checkLoginForm(const QString& phone, const QString& password, const QString& captchaText,
                                      bool captchaShown) {
  if (phone.isEmpty()) return QStringLiteral("请输入手机号码");
  if (!isMobilePhoneNumber(phone)) return QStringLiteral("请输入有效的手机号码");
  if (password.isEmpty()) return QStringLiteral("请输入密码");
  if (captchaShown && captchaText.isEmpty()) return QStringLiteral("请输入验证码");
  return std::nullopt;
}

}  // namespace kelvo::account
