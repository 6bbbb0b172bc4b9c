/*
 * Builds the labels and the avatar that the account pages place in their rows, each owned by the
 * parent passed in.
 */
#include "account/me/row_views.h"

#include "core/views/asset_icons.h"
#include "core/views/avatar_view.h"

namespace kelvo::account {

QLabel* rowIcon(const QString& asset, int size, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setFixedSize(size, size);
  // With an empty asset the label stays blank but keeps its fixed size, so texts beside it stay
  // aligned.
  if (!asset.isEmpty()) icon->setPixmap(AssetIcons::pixmap(asset, QSize(size, size)));
  return icon;
}

QLabel* rowArrow(QWidget* parent) {
  auto* arrow = new QLabel(parent);
  arrow->setFixedSize(18, 18);
  arrow->setAlignment(Qt::AlignCenter);
  arrow->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/right_arrow.png"), QSize(14, 14)));
  return arrow;
}

QWidget* accountAvatar(const std::optional<UserInfo>& user, int diameter, QWidget* parent) {
  // No user and a user without headPic both give an empty picture path.
  const QString picture = user ? user->userTarn.headPic.value_or(QString()) : QString();
  return new AvatarView(picture, QStringLiteral("assets/images/mine_default.png"), diameter, parent);
}

}  // namespace kelvo::account
