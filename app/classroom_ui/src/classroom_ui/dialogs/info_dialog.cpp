/*
 * Lays out a confirmation by hand, in a desktop or a smaller mobile size, and shows it as a dialog
 * on a navigator. The constructor only builds the widgets; open() finds the navigator and hands
 * the dialog over. Cancel and close merely pop the dialog, and only confirm() goes on to run the
 * action. The closing callback belongs to the navigator's dialog call and not to a button.
 */
#include "classroom_ui/dialogs/info_dialog.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "classroom_ui/widgets/text_elide.h"
#include "core/services/platform.h"
#include "core/views/navigator.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kelvo::classroom_ui {

namespace {

constexpr QSize desktopSize(460, 256);
constexpr QSize mobileSize(300, 200);
constexpr QSize buttonSize(108, 36);
constexpr int headerHeight = 56;
constexpr int buttonsBottom = 24;

QPushButton* makeButton(const QString& text, bool filled, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFixedSize(buttonSize);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(filled ? QStringLiteral("QPushButton { background: #3d7eff; color: white; border: none; "
                                                "border-radius: 4px; font-size: 14px; }"
                                                "QPushButton:pressed { background: #2f66d6; }")
                               : QStringLiteral("QPushButton { background: white; color: #333333; "
                                                "border: 1px solid #dcdfe6; border-radius: 4px; font-size: 14px; }"
                                                "QPushButton:pressed { background: #f2f3f5; }"));
  return button;
}

}  // namespace

InfoDialog::InfoDialog(const QString& message, const QString& confirmText, std::function<void()> onConfirm,
                       bool singleButton, QWidget* parent)
    : QWidget(parent), _message(message), _onConfirm(std::move(onConfirm)), _desktop(isDeskTop()) {
  const QSize size = _desktop ? desktopSize : mobileSize;
  setFixedSize(size);

  auto* title = new QLabel(QStringLiteral("提示"), this);
  title->setStyleSheet(QStringLiteral("color: #333333; font-size: 16px; font-weight: 500;"));
  if (_desktop) {
    title->setGeometry(24, 0, size.width() - 80, headerHeight);
    title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // The close button exists only on the desktop and only beside a cancel button, so
    // closeButton() is null in the other forms.
    if (!singleButton) {
      _close = new QPushButton(this);
      _close->setIcon(roomIcon(assets::commonCloseBlack, 16));
      _close->setIconSize(QSize(16, 16));
      _close->setFlat(true);
      _close->setFocusPolicy(Qt::NoFocus);
      _close->setGeometry(size.width() - 24 - 16, (headerHeight - 16) / 2, 16, 16);
      _close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
      connect(_close, &QPushButton::clicked, this, [this] { navigatorPop(this); });
    }
  } else {
    title->setGeometry(0, 0, size.width(), 48);
    title->setAlignment(Qt::AlignCenter);
  }

  auto* body = new QLabel(this);
  QFont bodyFont = font();
  // The same font goes to the label and to elideToLines(). A size set only in the style sheet
  // would be missing from bodyFont, and the text would be fitted for the wrong size.
  bodyFont.setPixelSize(_desktop ? 16 : 14);
  body->setFont(bodyFont);
  body->setStyleSheet(QStringLiteral("color: #666666;"));
  body->setAlignment(Qt::AlignCenter);
  // On the desktop the body starts one pixel below the line that paintEvent() draws under the
  // header.
  const int top = _desktop ? headerHeight + 1 : 48;
  // Leaves 8 above the buttons. The desktop body runs from 57 to 188, the mobile one from 48 to
  // 132.
  const int bodyBottom = size.height() - buttonsBottom - buttonSize.height() - 8;
  body->setGeometry(24, top, size.width() - 48, bodyBottom - top);
  body->setText(elideToLines(message, bodyFont, body->width(), 4));

  const int buttonsTop = size.height() - buttonsBottom - buttonSize.height();
  _confirm = makeButton(confirmText, true, this);
  connect(_confirm, &QPushButton::clicked, this, &InfoDialog::confirm);
  if (singleButton) {
    _confirm->move((size.width() - buttonSize.width()) / 2, buttonsTop);
  } else {
    _cancel = makeButton(QStringLiteral("取消"), false, this);
    connect(_cancel, &QPushButton::clicked, this, [this] { navigatorPop(this); });
    const int gap = 24;
    // Centres the two buttons as a pair: cancel and confirm start at 110 and 242 on the desktop,
    // at 30 and 162 on mobile.
    const int left = (size.width() - 2 * buttonSize.width() - gap) / 2;
    _cancel->move(left, buttonsTop);
    _confirm->move(left + buttonSize.width() + gap, buttonsTop);
  }
}

QPointer<InfoDialog> InfoDialog::open(QWidget* context, const QString& message, const QString& confirmText,
                                      std::function<void()> onConfirm, bool singleButton,
                                      std::function<void()> onClosed) {
  // The context may be the navigator itself, so that is tried before looking one up from the
  // widget.
  Navigator* navigator = qobject_cast<Navigator*>(context);
  if (!navigator) navigator = Navigator::of(context);
  // Without a navigator nothing is shown, the result is null and neither callback runs.
  if (!navigator) return {};
  auto* dialog = new InfoDialog(message, confirmText, std::move(onConfirm), singleButton);
  navigator->showDialog(dialog, true, [onClosed = std::move(onClosed)](const QVariant&) {
    if (onClosed) onClosed();
  });
  // Returned as a QPointer, which turns null once the dialog is deleted, so callers can hold it
  // past the closing.
  return dialog;
}

void InfoDialog::dismiss() {
  Navigator* navigator = Navigator::of(this);
  // pop() acts on the navigator and not on a given page, so without this check a route lying above
  // the dialog could be closed instead.
  if (navigator && navigator->topPage() == this) navigator->pop();
}

void InfoDialog::confirm() {
  // The action runs after the route is gone; the dialog itself is deleted later.
  const std::function<void()> action = _onConfirm;
  navigatorPop(this);
  if (action) action();
}

void InfoDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
  if (_desktop) {
    // Drawn after the white background, which would otherwise cover it.
    p.setPen(QColor(0xe5, 0xe6, 0xeb));
    p.drawLine(0, headerHeight, width(), headerHeight);
  }
}

}  // namespace kelvo::classroom_ui
