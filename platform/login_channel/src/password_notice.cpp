/*
 * Shows a short modal-ready notice that sends the user to a web page to change the password. One
 * button opens the page and accepts, the other rejects; both finish the dialog, which is the
 * signal its opener waits for.
 */
#include "password_notice.h"

#include "account/login/user_centre_settings.h"
#include "core/services/window_utils.h"
#include "window_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace login_channel_stand_in {

PasswordNotice::PasswordNotice(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("修改密码"));
  setObjectName(QStringLiteral("passwordNotice"));
  styleWindow(this);

  auto* text = new QLabel(QStringLiteral("请在用户中心网页修改密码。"), this);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));

  _close = new QPushButton(QStringLiteral("关闭"), this);
  _close->setObjectName(QStringLiteral("closeButton"));
  _openPage = new QPushButton(QStringLiteral("前往修改"), this);
  _openPage->setObjectName(QStringLiteral("openPageButton"));
  // Makes Enter open the page, the notice's main action.
  _openPage->setDefault(true);
  styleSecondaryButton(_close);
  stylePrimaryButton(_openPage);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(_close);
  buttons->addWidget(_openPage);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(16);
  layout->addWidget(text);
  layout->addLayout(buttons);

  connect(_close, &QPushButton::clicked, this, &QDialog::reject);
  // The page is handed to openUrl before the dialog finishes. Accepting says only that the page
  // was requested, not that a password was changed.
  connect(_openPage, &QPushButton::clicked, this, [this] {
    kelvo::openUrl(kelvo::account::UserCentreSettings::passwordRecoveryPage());
    accept();
  });
}

}  // namespace login_channel_stand_in
