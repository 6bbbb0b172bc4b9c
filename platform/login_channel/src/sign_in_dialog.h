// The platform's sign-in window of the mobile layout on Linux: phone number,
// password and, when the user centre asks for one, a captcha; it signs in at
// the user centre and stays open with the reason until it succeeds or the
// user gives up.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kelvo::account {
class LoginHandler;
}

namespace login_channel_stand_in {

struct SignedInAccount {
  QString nid, n, t, mobile;
};

class SignInDialog : public QDialog {
  Q_OBJECT
public:
  // `phone` pre-fills the phone number (the last one signed in).
  explicit SignInDialog(const QString& phone, QWidget* parent = nullptr);

  QLineEdit* phoneField() const { return _phone; }
  QLineEdit* passwordField() const { return _password; }
  QLineEdit* captchaField() const { return _captcha; }
  QPushButton* captchaPicture() const { return _captchaPicture; }
  QPushButton* signInButton() const { return _signIn; }
  QPushButton* cancelButton() const { return _cancel; }
  QLabel* errorLine() const { return _error; }
  bool isCaptchaShown() const { return _captchaShown; }
  bool isBusy() const { return _busy; }

Q_SIGNALS:
  // Once, right before the dialog is accepted.
  void signedIn(const login_channel_stand_in::SignedInAccount& account);

private:
  void attempt();
  void changeCaptcha();
  void showCaptcha(const QByteArray& image);
  // An empty message takes the line away.
  void showError(const QString& message);
  void setBusy(bool busy);

  kelvo::account::LoginHandler* _handler;  // a child: its requests end with the dialog
  QLineEdit* _phone;
  QLineEdit* _password;
  QWidget* _captchaRow;
  QLineEdit* _captcha;
  QPushButton* _captchaPicture;
  QLabel* _error;
  QPushButton* _signIn;
  QPushButton* _cancel;
  bool _captchaShown = false;
  bool _busy = false;
};

}  // namespace login_channel_stand_in
