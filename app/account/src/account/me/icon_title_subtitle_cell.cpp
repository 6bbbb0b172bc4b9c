/*
 * Shows a title and a value that is worked out once, in the constructor, from the row's kind and
 * the user info; a later change of the user needs a new cell.
 */
#include "account/me/icon_title_subtitle_cell.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kelvo::account {

// Missing data gives an empty text, not an error. The name, student number and class come from the
// selected account, the mobile number from the user itself: with no account selected the mobile
// row can still show its number while the others stay blank.
QString IconTitleSubTitleCell::valueFor(std::optional<LocalFunctionType> kind, const std::optional<UserInfo>& userInfo) {
  if (!kind || !userInfo) return {};
  const std::optional<UserEdu>& edu = userInfo->selectUserEdu;
  switch (*kind) {
    case LocalFunctionType::userName: return edu ? edu->name.value_or(QString()) : QString();
    case LocalFunctionType::studentNumber: return edu ? edu->studentNumber.value_or(QString()) : QString();
    case LocalFunctionType::mobile: return userInfo->userTarn.mobile.value_or(QString());
    case LocalFunctionType::classNumber: return edu ? edu->gradeName.value_or(QString()) : QString();
    default: return {};
  }
}

IconTitleSubTitleCell::IconTitleSubTitleCell(const LocalModel& model, const std::optional<UserInfo>& userInfo,
                                             QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(54);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 0);
  auto* title = new QLabel(model.title.value_or(QString()), this);
  title->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
  _value = new QLabel(valueFor(model.functionType(), userInfo), this);
  _value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _value->setStyleSheet(QStringLiteral("color: #666666; font-size: 15px;"));
  layout->addWidget(title);
  // The value takes all the width the title leaves, which puts its right-aligned text at the row's
  // edge.
  layout->addWidget(_value, 1);
}

QString IconTitleSubTitleCell::value() const { return _value->text(); }

}  // namespace kelvo::account
