// The application's sign-in page on the desktop: the layout with the form,
// and the sign-in handler that turns the user centre's account into the
// signed-in teacher (identity list, student refusal, identity choice).
#pragma once

#include <QWidget>

namespace kelvo::account {

namespace layout {
class LoginPage;
}

class LoginPage : public QWidget {
  Q_OBJECT
public:
  explicit LoginPage(QWidget* parent = nullptr);
  ~LoginPage() override;

  layout::LoginPage* layoutPage() const { return _layout; }

  // Run after the user centre accepted the account.
  void signIn(QWidget* context, const QString& n, const QString& t, const QString& nid);

  static const QString studentRefusalText;

private:
  layout::LoginPage* _layout;
  bool _signingIn = false;
};

}  // namespace kelvo::account
