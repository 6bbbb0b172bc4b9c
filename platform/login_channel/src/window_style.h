// The look that the sign-in and password windows share: a white window with
// the blue buttons of the application's own dialogs.
#pragma once

class QDialog;
class QPushButton;

namespace login_channel_stand_in {

void styleWindow(QDialog* window);
void stylePrimaryButton(QPushButton* button);
void styleSecondaryButton(QPushButton* button);

}  // namespace login_channel_stand_in
