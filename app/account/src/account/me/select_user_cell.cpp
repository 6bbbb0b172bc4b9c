/*
 * Draws one school identity of an account as a card and makes it the selected one on a tap. The
 * cell holds its own copy of the whole UserInfo plus an index into userEdus, so it does not depend
 * on the page's data. A tap stores a copy with the new selection, returns to the first page and
 * shows a toast, all in a later event loop turn.
 */
#include "account/me/select_user_cell.h"

#include "account/me/row_views.h"
#include "core/startup/my_app.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"
#include "core/views/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::account {

namespace {

QLabel* line(const QString& text, const QString& style, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setStyleSheet(style);
  // Text wider than 220 pixels ends in an ellipsis; the label does not keep the full string.
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 220));
  return label;
}

}  // namespace

SelectUserCell::SelectUserCell(UserInfo userInfo, int index, QWidget* parent)
    : QWidget(parent), _userInfo(std::move(userInfo)), _index(index) {
  // The index must lie within userEdus, as at() throws otherwise. The reference points into the
  // member, since the parameter has already been moved from.
  const UserEdu& edu = _userInfo.userEdus.at(size_t(index));
  // Identities are compared by id. With no selection yet, no card is marked as current.
  _current = _userInfo.selectUserEdu && _userInfo.selectUserEdu->id == edu.id;
  setObjectName(QStringLiteral("selectUserCell"));
  // A QWidget subclass paints its style sheet background only with this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#selectUserCell { background: white; border-radius: 8px; }"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(96);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(accountAvatar(_userInfo, 56, this));
  auto* texts = new QVBoxLayout;
  texts->addWidget(line(edu.name.value_or(QString()), QStringLiteral("color: #333333; font-size: 17px;"), this));
  texts->addWidget(line(edu.studentNumber.value_or(QString()), QStringLiteral("color: #999999; font-size: 13px;"), this));
  texts->addWidget(line(edu.schoolName.value_or(QString()), QStringLiteral("color: #999999; font-size: 13px;"), this));
  layout->addLayout(texts, 1);
  if (_current) {
    auto* badge = new QLabel(QStringLiteral("当前登录"), this);
    badge->setStyleSheet(QStringLiteral("color: white; background: #1677FF; border-radius: 4px; padding: 2px 6px; "
                                        "font-size: 12px;"));
    layout->addWidget(badge, 0, Qt::AlignTop);
  }
}

QString SelectUserCell::identityName() const { return _userInfo.userEdus.at(size_t(_index)).name.value_or(QString()); }

void SelectUserCell::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the card before the release does not count as a tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void SelectUserCell::tap() {
  const bool hadSelection = _userInfo.selectUserEdu.has_value();
  UserInfo chosen = _userInfo;
  chosen.selectUserEdu = chosen.userEdus.at(size_t(_index));
  // Looked up now, while the cell is still in the widget tree; the lambda holds copies and guarded
  // pointers, never this.
  QPointer<Navigator> navigator(Navigator::of(this));
  // Leaving the page deletes this cell: that happens in a later turn, once
  // the tap's event is over.
  QTimer::singleShot(0, qApp, [chosen, hadSelection, navigator] {
    UserManager::instance().storeUserInfo(chosen);
    if (navigator) popToFirstPage(*navigator);
    // The wording depends on the state before the tap: an earlier selection makes it a switch,
    // none makes it a sign-in.
    Toast::show(hadSelection ? QStringLiteral("切换账户成功") : QStringLiteral("登录成功"));
  });
}

}  // namespace kelvo::account
