// The platform's answer to a password change on the mobile layout on Linux:
// the user centre changes passwords only on its own web page, so the notice
// offers that page and the change stays unknown to the application.
#pragma once

#include <QDialog>

class QPushButton;

namespace login_channel_stand_in {

class PasswordNotice : public QDialog {
  Q_OBJECT
public:
  explicit PasswordNotice(QWidget* parent = nullptr);

  QPushButton* openPageButton() const { return _openPage; }
  QPushButton* closeButton() const { return _close; }

private:
  QPushButton* _openPage;
  QPushButton* _close;
};

}  // namespace login_channel_stand_in
