/*
 * Gives a dialog and its buttons their fixed look through sizes and Qt style sheets; each function
 * changes just the widget it is handed and keeps no state, so the calls can come in any order.
 */
#include "window_style.h"

#include <QDialog>
#include <QPushButton>

namespace login_channel_stand_in {

void styleWindow(QDialog* window) {
  window->setFixedWidth(320);
  window->setStyleSheet(QStringLiteral("QDialog { background: white; }"));
}

void stylePrimaryButton(QPushButton* button) {
  button->setMinimumHeight(40);
  // The :disabled rule swaps in a paler blue, so a button that is switched off looks different
  // from one that can be clicked.
  button->setStyleSheet(QStringLiteral("QPushButton { background: #1677FF; color: white; border: none; "
                                       "border-radius: 4px; font-size: 15px; } "
                                       "QPushButton:disabled { background: #8CBBFF; }"));
}

void styleSecondaryButton(QPushButton* button) {
  button->setMinimumHeight(40);
  button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1677FF; border: 1px solid #1677FF; "
                                       "border-radius: 4px; font-size: 15px; }"));
}

}  // namespace login_channel_stand_in
