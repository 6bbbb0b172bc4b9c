// Small pieces of the personal pages' rows: the icon, the arrow, the avatar
// of the signed-in account, all drawn since the image assets are not in this build.
#pragma once

#include "core/models/user_models.h"

#include <QLabel>
#include <optional>

namespace kelvo::account {

QLabel* rowIcon(const QString& asset, int size, QWidget* parent);
QLabel* rowArrow(QWidget* parent);
// The account's head_pic, or the default avatar when there is none.
QWidget* accountAvatar(const std::optional<UserInfo>& user, int diameter, QWidget* parent);

}  // namespace kelvo::account
