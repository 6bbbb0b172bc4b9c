/*
 * Shows a text above two buttons in a box of fixed size, larger on desktop. The platform is read
 * once into _desktop, and both the constructor's sizes and styles and the later layout in
 * resizeEvent follow it. Both buttons close the dialog through the navigator; the confirm button
 * runs its callback first, if it has one.
 */
#include "core/views/info_dialog.h"

#include "core/services/app_config.h"
#include "core/services/platform.h"
#include "core/views/clamped_text.h"
#include "core/views/navigator.h"

#include <QPushButton>

namespace kelvo {

namespace {

constexpr QSize buttonSize(104, 36);
// The 80 below the text are 24 under the buttons, 36 of button and 20 between button and text.
constexpr int textSide = 24, textTop = 32, textBottom = 80;
constexpr int buttonsBottom = 24;
constexpr int desktopRowInset = 60;

}  // namespace

InfoDialog::InfoDialog(const QString& content, const QString& confirmText, std::function<void()> onConfirm,
                       QWidget* parent)
    : QWidget(parent), _desktop(isDeskTop()) {
  const bool desktop = _desktop;
  setObjectName(QStringLiteral("infoDialog"));
  // A QWidget subclass needs this for its style sheet background to be painted.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#infoDialog { background: white; border-radius: 4px; }"));
  setFixedSize(desktop ? QSize(460, 256) : QSize(320, 184));

  _content = new ClampedText(content, 4, this);
  QFont font = _content->font();
  font.setPixelSize(desktop ? 16 : 14);
  _content->setFont(font);
  _content->setColor(AppConfig::textBlack);

  // 18 is half the button height, which makes the button ends fully round.
  const int radius = desktop ? 4 : 18;
  _cancel = new QPushButton(QStringLiteral("取消"), this);
  _confirm = new QPushButton(confirmText, this);
  for (QPushButton* button : {_cancel, _confirm}) button->setFixedSize(buttonSize);
  _cancel->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: %2px; }")
                             .arg(desktop ? AppConfig::lineGray.name() : AppConfig::textBlueColor.name())
                             .arg(radius));
  _confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px; }")
                              .arg(AppConfig::textBlueColor.name())
                              .arg(radius));

  connect(_cancel, &QPushButton::clicked, this, [this] { navigatorPop(this); });
  connect(_confirm, &QPushButton::clicked, this, [this, onConfirm] {
    if (onConfirm) onConfirm();
    navigatorPop(this);
  });
}

std::pair<int, int> InfoDialog::buttonLefts(int rowWidth, int buttonWidth) {
  // On desktop the row is 460 - 2 * 60 = 340 wide: the gap is (340 - 208) / 3 = 44 and the lefts
  // are 44 and 192, which resizeEvent shifts by 60 to 104 and 252. The mobile width of 320 gives
  // 37 and 178, the division rounding down.
  const int gap = (rowWidth - 2 * buttonWidth) / 3;
  return {gap, 2 * gap + buttonWidth};
}

void InfoDialog::resizeEvent(QResizeEvent*) {
  _content->setGeometry(textSide, textTop, width() - 2 * textSide, height() - textTop - textBottom);
  const int inset = _desktop ? desktopRowInset : 0;
  const auto [cancelLeft, confirmLeft] = buttonLefts(width() - 2 * inset, buttonSize.width());
  const int top = height() - buttonsBottom - buttonSize.height();
  _cancel->move(inset + cancelLeft, top);
  _confirm->move(inset + confirmLeft, top);
}

}  // namespace kelvo
