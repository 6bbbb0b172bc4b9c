#include "lessons/mobile/end_drawer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace kelvo::lessons {

EndDrawer::EndDrawer(QWidget* panel, QWidget* page) : QWidget(page), _panel(panel) {
  setObjectName(QStringLiteral("endDrawer"));
  _panel->setParent(this);
  page->installEventFilter(this);
  // Swipes are read where the pointer reaches the window: they may start on
  // the panel's rows, which take the presses themselves, or on a list whose
  // scroller keeps the drag from the widgets under it.
  qApp->installEventFilter(this);
  fit();
  _panel->show();
  show();
  raise();
}

void EndDrawer::dismiss() {
  if (_dismissed) return;
  _dismissed = true;
  qApp->removeEventFilter(this);
  // The press that swiped may still reach a row, or end on one: neither chooses it.
  setEnabled(false);
  hide();
  Q_EMIT closed();
  deleteLater();
}

void EndDrawer::fit() {
  QWidget* page = parentWidget();
  if (!page) return;
  setGeometry(page->rect());
  _panel->setGeometry(width() - _panel->width(), 0, _panel->width(), height());
}

bool EndDrawer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fit();
  if (!_dismissed) watchSwipe(watched, event);
  return QWidget::eventFilter(watched, event);
}

void EndDrawer::watchSwipe(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return;
  if (!watched->isWindowType() || watched != window()->windowHandle()) return;
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress: {
      QWidget* under = window()->childAt(mouse->position().toPoint());
      _tracking = under && (under == this || isAncestorOf(under));
      _swipeFrom = mouse->globalPosition().toPoint();
      break;
    }
    case QEvent::MouseMove:
      if (_tracking && mouse->globalPosition().x() - _swipeFrom.x() > swipeDistance) {
        _tracking = false;
        dismiss();
      }
      break;
    default:
      _tracking = false;
      break;
  }
}

void EndDrawer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void EndDrawer::mousePressEvent(QMouseEvent* event) {
  // Presses on the panel's own background reach here too; only the scrim closes.
  if (!_panel->geometry().contains(event->position().toPoint())) {
    event->accept();
    _tracking = false;
    dismiss();
  }
}

}  // namespace kelvo::lessons
