/*
 * Makes the small parts of a row: an icon, an arrow and the account's avatar.
 */
#include "me/row_views.h"

#include "views/avatar_view.h"

#include <QFile>
#include <QPixmap>

namespace kelvo::account {

QLabel* rowIcon(const QString& asset, int size, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setFixedSize(size, size);
  const QString resource = QStringLiteral(":/") + asset;
  // An empty name is tested first, since the bare prefix would name the resource root. Without a
  // picture the label becomes a plain tile with a corner radius of a quarter of its size: 5 for
  // size 20.
  if (!asset.isEmpty() && QFile::exists(resource)) {
    icon->setPixmap(QPixmap(resource).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    icon->setStyleSheet(QStringLiteral("background: #D6E6FF; border-radius: %1px;").arg(size / 4));
  }
  return icon;
}

QLabel* rowArrow(QWidget* parent) {
  auto* arrow = new QLabel(QStringLiteral("›"), parent);
  arrow->setFixedSize(18, 18);
  arrow->setAlignment(Qt::AlignCenter);
  arrow->setStyleSheet(QStringLiteral("color: #BBBBBB; font-size: 18px;"));
  return arrow;
}

QWidget* accountAvatar(const std::optional<UserInfo>& user, int diameter, QWidget* parent) {
  // No user and a user without a picture both give an empty address.
  const QString picture = user ? user->userTarn.headPic.value_or(QString()) : QString();
  return new AvatarView(picture, QStringLiteral("assets/images/mine_default.png"), diameter, parent);
}

}  // namespace kelvo::account
