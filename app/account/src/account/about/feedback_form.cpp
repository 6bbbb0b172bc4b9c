/*
 * Turns what the user typed into a signed form in two separate steps. The checks give the first
 * notice to show, and the field builder assembles the form without checking anything, so callers
 * run checkFeedback first. The time is passed in rather than read here, so equal input gives an
 * equal signature as long as the settings stay the same.
 */
#include "account/about/feedback_form.h"

#include "account/about/feedback_settings.h"
#include "account/login/md5_hex.h"

#include <QRegularExpression>

namespace kelvo::account {

bool isValidContact(const QString& contact) {
  // 145 and 147 are two prefixes; "15" takes any digit but 4. Digits are
  // ASCII digits only.
  static const QRegularExpression phone(QRegularExpression::anchoredPattern(
      QStringLiteral("((13[0-9])|(15[0-35-9])|(166)|(17[0-8])|(18[0-9])|(19[8-9])|(147|145))[0-9]{8}")));
  static const QRegularExpression mail(
      QRegularExpression::anchoredPattern(QStringLiteral("\\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*")));
  return phone.match(contact).hasMatch() || mail.match(contact).hasMatch();
}

std::optional<QString> checkFeedback(const QString& content, const QString& contact) {
  if (content.isEmpty()) return QStringLiteral("请填写反馈内容");
  if (contact.isEmpty()) return QStringLiteral("请填写联系方式");
  if (!isValidContact(contact)) return QStringLiteral("请填写正确的联系方式");
  return std::nullopt;
}

QString feedbackSignature(const QString& channelId, const QString& signingKey, qint64 seconds) {
  return md5Hex((channelId + signingKey + QString::number(seconds)).toUtf8());
}

// The same seconds go into the signature and into "unix_time", so the receiver can compute the
// signature again from the fields.
FormData feedbackFields(const QString& content, const QString& contact, qint64 seconds) {
  const QString channelId = FeedbackSettings::channelId();
  FormData form;
  form.add(QStringLiteral("channel_id"), channelId)
      .add(QStringLiteral("tag"), QStringLiteral("feedback"))
      .add(QStringLiteral("sign"), feedbackSignature(channelId, FeedbackSettings::signingKey(), seconds))
      .add(QStringLiteral("unix_time"), QString::number(seconds))
      .add(QStringLiteral("content"), content)
      .add(QStringLiteral("contact"), contact);
  return form;
}

}  // namespace kelvo::account
