/*
 * Asks a yes-or-no question and returns the answer as a future. Both buttons and the closing of
 * the route feed one shared promise, and the first answer wins. Each button therefore answers
 * before it pops: the closing callback also answers, with false, and must come too late to count.
 */
#include "classroom_ui/dialogs/alert_dialog.h"

#include "core/views/navigator.h"

#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <memory>

namespace kelvo::classroom_ui {

AlertDialog::AlertDialog(const QString& title, QWidget* parent)
    : QWidget(parent), _title(title), _cancel(new QPushButton(QStringLiteral("取消"), this)),
      _confirm(new QPushButton(QStringLiteral("确定"), this)) {
  setFixedSize(320, 150);
  auto* label = new QLabel(title, this);
  label->setGeometry(24, 24, width() - 48, 40);
  label->setStyleSheet(QStringLiteral("color: #222222; font-size: 16px; font-weight: 500;"));
  for (QPushButton* button : {_cancel, _confirm}) {
    button->setFixedSize(72, 32);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #3d7eff; border: none; font-size: 14px; }"));
  }
  // Laid out from the right edge: in the width of 320, cancel starts at 144 and confirm at 224,
  // with 8 between them.
  _cancel->move(width() - 24 - 72 - 8 - 72, height() - 24 - 32);
  _confirm->move(width() - 24 - 72, height() - 24 - 32);
}

QFuture<bool> AlertDialog::ask(QWidget* context, const QString& title) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) return QtFuture::makeReadyFuture(true);
  // QPromise can be moved but not copied, and several callbacks need it, so they share it through
  // a pointer.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  auto answered = std::make_shared<bool>(false);
  const auto answer = [promise, answered](bool value) {
    // A promise must not be finished twice, and a click is followed by the closing callback, so
    // later answers are dropped.
    if (*answered) return;
    *answered = true;
    promise->addResult(value);
    promise->finish();
  };
  auto* dialog = new AlertDialog(title);
  connect(dialog->_cancel, &QPushButton::clicked, dialog, [dialog, answer] {
    answer(false);
    navigatorPop(dialog);
  });
  connect(dialog->_confirm, &QPushButton::clicked, dialog, [dialog, answer] {
    answer(true);
    navigatorPop(dialog);
  });
  navigator->showDialog(dialog, false, [answer](const QVariant&) { answer(false); });
  return promise->future();
}

void AlertDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace kelvo::classroom_ui
