/*
 * Collects phone, password and, when asked for, a captcha, and signs in through the login handler.
 * An attempt checks the form, locks the inputs and starts the request; its callback then either
 * emits the account and accepts the dialog or shows the captcha that came back. If the dialog was
 * not accepted, the inputs are unlocked for another try. The captcha row's state is shared by the
 * form check, the retry focus and the picture change.
 */
#include "sign_in_dialog.h"

#include "account/login/login_form_check.h"
#include "account/login/login_handler.h"
#include "window_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace login_channel_stand_in {

namespace {

QLineEdit* field(const QString& hint, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setPlaceholderText(hint);
  edit->setMinimumHeight(40);
  edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #DCDFE6; border-radius: 4px; padding: 0 10px; "
                                     "font-size: 15px; } QLineEdit:focus { border-color: #1677FF; }"));
  return edit;
}

}  // namespace

// A known phone number is filled in and the focus goes straight to the password; otherwise it
// starts in the phone field.
SignInDialog::SignInDialog(const QString& phone, QWidget* parent)
    : QDialog(parent), _handler(new kelvo::account::LoginHandler(this)) {
  setWindowTitle(QStringLiteral("登录"));
  setObjectName(QStringLiteral("signInDialog"));
  styleWindow(this);

  auto* title = new QLabel(QStringLiteral("Tarn账号登录"), this);
  title->setStyleSheet(QStringLiteral("color: #333333; font-size: 18px; font-weight: 600;"));
  title->setAlignment(Qt::AlignCenter);

  _phone = field(QStringLiteral("手机号"), this);
  _phone->setObjectName(QStringLiteral("phone"));
  _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  _phone->setText(phone);
  _password = field(QStringLiteral("密码"), this);
  _password->setObjectName(QStringLiteral("password"));
  _password->setEchoMode(QLineEdit::Password);

  _captchaRow = new QWidget(this);
  auto* captchaLayout = new QHBoxLayout(_captchaRow);
  captchaLayout->setContentsMargins(0, 0, 0, 0);
  _captcha = field(QStringLiteral("验证码"), _captchaRow);
  _captcha->setObjectName(QStringLiteral("captcha"));
  _captchaPicture = new QPushButton(_captchaRow);
  _captchaPicture->setObjectName(QStringLiteral("captchaPicture"));
  _captchaPicture->setFixedSize(100, 40);
  _captchaPicture->setIconSize(QSize(96, 36));
  _captchaPicture->setFlat(true);
  // Buttons in a dialog react to Enter when focused unless this is turned off; here Enter is left
  // to the sign-in button.
  _captchaPicture->setAutoDefault(false);
  _captchaPicture->setToolTip(QStringLiteral("换一张"));
  captchaLayout->addWidget(_captcha, 1);
  captchaLayout->addWidget(_captchaPicture);
  _captchaRow->hide();

  _error = new QLabel(this);
  _error->setObjectName(QStringLiteral("errorLine"));
  _error->setWordWrap(true);
  _error->setStyleSheet(QStringLiteral("color: #EB554B; font-size: 13px;"));
  _error->hide();

  _cancel = new QPushButton(QStringLiteral("取消"), this);
  _cancel->setObjectName(QStringLiteral("cancelButton"));
  _cancel->setAutoDefault(false);
  _signIn = new QPushButton(QStringLiteral("登录"), this);
  _signIn->setObjectName(QStringLiteral("signInButton"));
  _signIn->setDefault(true);
  styleSecondaryButton(_cancel);
  stylePrimaryButton(_signIn);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(_cancel);
  buttons->addWidget(_signIn);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  layout->addWidget(title);
  layout->addWidget(_phone);
  layout->addWidget(_password);
  layout->addWidget(_captchaRow);
  layout->addWidget(_error);
  layout->addLayout(buttons);

  connect(_signIn, &QPushButton::clicked, this, &SignInDialog::attempt);
  connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(_captchaPicture, &QPushButton::clicked, this, &SignInDialog::changeCaptcha);
  (phone.isEmpty() ? _phone : _password)->setFocus();
}

void SignInDialog::attempt() {
  if (_busy) return;
  const QString phone = _phone->text();
  const QString password = _password->text();
  const QString captcha = _captcha->text();
  // The check is told whether the captcha is on show. A refusal ends the attempt before anything
  // is locked or sent.
  if (const std::optional<QString> refusal = kelvo::account::checkLoginForm(phone, password, captcha, _captchaShown)) {
    showError(*refusal);
    return;
  }
  showError({});
  setBusy(true);
  // The callbacks may come after the dialog has been destroyed, so they hold a guarded pointer and
  // do nothing once it is null.
  QPointer<SignInDialog> self(this);
  auto onError = [self](const QString& message) {
    if (self) self->showError(message);
  };
  auto callback = [self, phone](std::optional<QString> n, std::optional<QString> t, std::optional<QString> nid,
                                std::optional<QByteArray> image) {
    if (!self) return;
    if (n && t && nid) {
      // The order matters: the plugin answers its waiting callers on signedIn, and accept() then
      // raises finished, which answers anyone left with a cancellation. Accepting first would
      // report a successful sign-in as cancelled.
      Q_EMIT self->signedIn({*nid, *n, *t, phone});
      self->accept();
      return;
    }
    // Without all three values the sign-in has not succeeded. No image counts as an empty one,
    // which hides the captcha row.
    self->showCaptcha(image.value_or(QByteArray()));
  };
  // Bound to this dialog, so it does not run once the dialog is gone. After success the inputs
  // stay locked; otherwise they are enabled before the focus is set, since a disabled field cannot
  // take it.
  _handler->webLogin(phone, captcha, onError, password, callback).then(this, [this] {
    if (result() == QDialog::Accepted) return;
    setBusy(false);
    QLineEdit* retry = _captchaShown ? _captcha : _password;
    retry->setFocus();
    retry->selectAll();
  });
}

void SignInDialog::changeCaptcha() {
  if (_busy) return;
  _handler->refreshCaptcha()
      .then(this, [this](const QByteArray& image) { showCaptcha(image); })
      .onFailed(this, [](const std::exception& error) {
        std::printf("[LoginChannel] captcha not changed: %s\n", error.what());
        std::fflush(stdout);
      });
}

// Whatever was typed belonged to the previous picture, so it is cleared with each new one. Empty
// data gives a blank icon and hides the row.
void SignInDialog::showCaptcha(const QByteArray& image) {
  _captchaShown = !image.isEmpty();
  _captcha->clear();
  QPixmap picture;
  picture.loadFromData(image);
  _captchaPicture->setIcon(QIcon(picture));
  _captchaRow->setVisible(_captchaShown);
  if (_captchaShown) _captcha->setFocus();
  adjustSize();
}

void SignInDialog::showError(const QString& message) {
  _error->setText(message);
  _error->setVisible(!message.isEmpty());
  adjustSize();
}

// The cancel button is left out on purpose of the list, so the user can still give up while a
// request is running.
void SignInDialog::setBusy(bool busy) {
  _busy = busy;
  for (QWidget* input : std::initializer_list<QWidget*>{_phone, _password, _captcha, _captchaPicture, _signIn}) {
    input->setEnabled(!busy);
  }
}

}  // namespace login_channel_stand_in
