#include "core/views/info_dialog.h"

#include "core/services/app_config.h"
#include "core/services/platform.h"
#include "core/views/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

InfoDialog::InfoDialog(const QString& content, const QString& confirmText, std::function<void()> onConfirm,
                       QWidget* parent)
    : QWidget(parent) {
  const bool desktop = isDeskTop();
  setObjectName(QStringLiteral("infoDialog"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#infoDialog { background: white; border-radius: 4px; }"));
  setFixedSize(desktop ? QSize(460, 256) : QSize(320, 184));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 32, 24, 24);
  auto* text = new QLabel(content, this);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(desktop ? 16 : 14).arg(AppConfig::textBlack.name()));
  layout->addWidget(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(desktop ? 60 - 24 : 0, 0, desktop ? 60 - 24 : 0, 0);
  const int radius = desktop ? 4 : 18;
  _cancel = new QPushButton(QStringLiteral("取消"), this);
  _confirm = new QPushButton(confirmText, this);
  for (QPushButton* button : {_cancel, _confirm}) button->setFixedSize(104, 36);
  _cancel->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: %2px; }")
                             .arg(desktop ? AppConfig::lineGray.name() : AppConfig::textBlueColor.name())
                             .arg(radius));
  _confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px; }")
                              .arg(AppConfig::textBlueColor.name())
                              .arg(radius));
  buttons->addWidget(_cancel);
  buttons->addStretch(1);
  buttons->addWidget(_confirm);
  layout->addLayout(buttons);

  connect(_cancel, &QPushButton::clicked, this, [this] { navigatorPop(this); });
  connect(_confirm, &QPushButton::clicked, this, [this, onConfirm] {
    if (onConfirm) onConfirm();
    navigatorPop(this);
  });
}

}  // namespace kelvo
