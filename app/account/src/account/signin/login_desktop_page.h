// The desktop sign-in form: phone number, password, the captcha row while the
// user centre demands one, the error line, and the links around them.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvo::account {

class CaptchaImageButton;

class LoginDesktopPage : public QWidget {
  Q_OBJECT
public:
  using OnLogin = std::function<void(const QString& n, const QString& t, const QString& nid)>;

  explicit LoginDesktopPage(OnLogin onLogin, QWidget* parent = nullptr);
  // Closing the form drops the captcha, so the next form starts without one.
  ~LoginDesktopPage() override;

  // The sign-in of the button and of Enter in the password field.
  void startLogin();

  QString errorText() const;
  bool captchaRowShown() const;
  QLineEdit* phoneField() const { return _phone; }
  QLineEdit* passwordField() const { return _password; }
  QLineEdit* captchaField() const { return _captcha; }
  QPushButton* loginButton() const { return _login; }
  CaptchaImageButton* captchaImage() const { return _captchaImage; }

  static constexpr int boxHeight = 400;
  static constexpr int boxHeightWithCaptcha = 460;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void showCaptcha(const QByteArray& image);
  void setError(const QString& text);

  OnLogin _onLogin;
  QLabel* _error;
  QLineEdit* _phone;
  QLineEdit* _password;
  QWidget* _captchaRow;
  QLineEdit* _captcha;
  CaptchaImageButton* _captchaImage;
  QPushButton* _login;
  bool _attemptRunning = false;
};

// The captcha picture, 79 by 46 with a thin border and rounded corners; a tap
// asks for a new one.
class CaptchaImageButton : public QWidget {
  Q_OBJECT
public:
  explicit CaptchaImageButton(QWidget* parent = nullptr);
  void setImage(const QByteArray& bytes);
  bool hasPicture() const { return !_picture.isNull(); }

Q_SIGNALS:
  void tapped();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QPixmap _picture;
};

}  // namespace kelvo::account
