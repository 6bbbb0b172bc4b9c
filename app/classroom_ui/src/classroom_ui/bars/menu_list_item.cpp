/*
 * Builds menu rows as widgets inside QWidgetAction objects, because the rows need their own
 * heights, opacity and hover colour. The action carries the state and the data, while MenuRow
 * paints itself from it and turns a mouse release into a trigger of that action. The caller's menu
 * owns the actions and receives them in the order of the calls.
 */
#include "classroom_ui/bars/menu_list_item.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "core/services/app_config.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace kelvo::classroom_ui {

namespace {

constexpr int menuWidth = 220;

// Draws one title or device row. It keeps a plain pointer to the action that holds it as default
// widget, so the two share a lifetime, and it asks the action at paint and click time whether it
// is enabled.
class MenuRow : public QWidget {
public:
  MenuRow(QWidgetAction* action, int height, QString icon, int iconGap, QString text, double textOpacity,
          bool bold = false)
      : _action(action), _icon(std::move(icon)), _iconGap(iconGap), _text(std::move(text)), _textOpacity(textOpacity) {
    setFixedSize(menuWidth, height);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QFont rowFont = font();
    rowFont.setPixelSize(12);
    // The bold weight marks the chosen device alone.
    rowFont.setWeight(bold ? QFont::Weight(AppConfig::fontWeightBold) : QFont::Normal);
    setFont(rowFont);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Disabled rows, such as titles, get no hover highlight.
    if (_action->isEnabled() && underMouse()) p.fillRect(rect(), QColor(255, 255, 255, 20));
    int x = 12;
    if (!_icon.isEmpty()) {
      p.drawPixmap(x, (height() - 16) / 2, roomImage(_icon, 16));
      x += 16;
    }
    x += _iconGap;
    QColor color(Qt::white);
    color.setAlphaF(_textOpacity);
    p.setPen(color);
    // Only device names are cut, as they can be of any length; a title is drawn whole.
    const QString shown = _action->isEnabled() ? fontMetrics().elidedText(_text, Qt::ElideRight, 160) : _text;
    p.drawText(QRect(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
  }
  // The highlight is worked out while painting, so entering and leaving need no more than a
  // repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the row and released outside chooses nothing.
    if (!_action->isEnabled() || !rect().contains(event->position().toPoint())) return;
    // A widget row is not triggered by its menu: it triggers itself and closes the menu.
    QMenu* menu = qobject_cast<QMenu*>(parentWidget());
    _action->trigger();
    if (menu) menu->hide();
  }

private:
  QWidgetAction* _action;
  QString _icon;
  int _iconGap;
  QString _text;
  double _textOpacity;
};

class DividerRow : public QWidget {
public:
  DividerRow() { setFixedSize(menuWidth, 1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255, 31));
  }
};

// The menu is the action's parent and deletes it. The action is not in the menu yet: the caller
// sets the widget first and then adds it.
QWidgetAction* addRow(QMenu* menu, bool enabled) {
  auto* action = new QWidgetAction(menu);
  action->setEnabled(enabled);
  return action;
}

}  // namespace

QWidgetAction* titleMenuItem(QMenu* menu, const QString& icon, const QString& title) {
  QWidgetAction* action = addRow(menu, false);
  action->setDefaultWidget(new MenuRow(action, 39, icon, icon.isEmpty() ? 0 : 10, title, 0.45));
  action->setText(title);
  menu->addAction(action);
  return action;
}

QWidgetAction* checkMenuItem(QMenu* menu, bool mark, const QString& label, const QString& value) {
  QWidgetAction* action = addRow(menu, true);
  // The text of a marked row starts at 12 + 16 + 10 = 38 pixels and that of an unmarked one at 12
  // + 24 = 36, so the labels line up to within two pixels.
  action->setDefaultWidget(
      new MenuRow(action, 30, mark ? QString(assets::checked) : QString(), mark ? 10 : 24, label, 0.85, mark));
  // The row paints its own copy of the label; this text and the checked state below describe the
  // action to other code.
  action->setText(label);
  action->setData(value);
  action->setCheckable(true);
  action->setChecked(mark);
  menu->addAction(action);
  return action;
}

QWidgetAction* dividerMenuItem(QMenu* menu) {
  QWidgetAction* action = addRow(menu, false);
  action->setDefaultWidget(new DividerRow);
  menu->addAction(action);
  return action;
}

}  // namespace kelvo::classroom_ui
