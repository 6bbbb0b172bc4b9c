#include "lessons/mobile/end_drawer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace kelvo::lessons {

EndDrawer::EndDrawer(QWidget* panel, QWidget* page) : QWidget(page), _panel(panel) {
  setObjectName(QStringLiteral("endDrawer"));
  _panel->setParent(this);
  page->installEventFilter(this);
  // Swipes may start on the panel's rows, which take the presses themselves.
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
  if (!_dismissed && watchSwipe(watched, event)) return true;
  return QWidget::eventFilter(watched, event);
}

bool EndDrawer::watchSwipe(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (widget != this && !isAncestorOf(widget))) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      _swipeFrom = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      _tracking = true;
      return false;
    case QEvent::MouseMove:
      if (_tracking && static_cast<QMouseEvent*>(event)->globalPosition().x() - _swipeFrom.x() > swipeDistance) {
        _tracking = false;
        dismiss();
        return true;
      }
      return false;
    case QEvent::MouseButtonRelease:
      _tracking = false;
      return false;
    default:
      return false;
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
