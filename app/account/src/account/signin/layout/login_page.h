// The sign-in page's layout around the form: background, logo at the top
// left, the form at the right, centred vertically.
#pragma once

#include <QWidget>
#include <functional>

namespace kelvo::account {
class LoginDesktopPage;
}

namespace kelvo::account::layout {

enum class LoginPagePlatform { desktop };

class LoginPage : public QWidget {
  Q_OBJECT
public:
  // `onLogin` gets this page as build context with the account's three values.
  using OnLogin = std::function<void(QWidget* context, const QString& n, const QString& t, const QString& nid)>;

  LoginPage(OnLogin onLogin, LoginPagePlatform platform, QWidget* parent = nullptr);

  LoginDesktopPage* form() const { return _form; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  LoginDesktopPage* _form;
};

}  // namespace kelvo::account::layout
