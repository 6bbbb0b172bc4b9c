// The rows of the bottom bar's device menus: a title row, a device row with
// its check mark that yields its value when chosen, and a divider.
#pragma once

#include <QString>

class QMenu;
class QWidgetAction;

namespace kelvo::classroom_ui {

// Disabled, 39 high: the 16x16 icon and a 10-pixel gap when `icon` is not
// empty, then the title.
QWidgetAction* titleMenuItem(QMenu* menu, const QString& icon, const QString& title);
// Enabled, 30 high: the check mark and a 10-pixel gap when `mark`, else a
// 24-pixel gap, then the label cut at 160 pixels, in the bold weight only
// when marked. Choosing it triggers the action, whose data is `value`.
QWidgetAction* checkMenuItem(QMenu* menu, bool mark, const QString& label, const QString& value);
// Disabled, 1 high: a one-pixel line.
QWidgetAction* dividerMenuItem(QMenu* menu);

}  // namespace kelvo::classroom_ui
