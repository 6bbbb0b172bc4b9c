/*
 * Answers the channel's "login" and "password" calls by opening a window and holding each call's
 * result until that window has an outcome. Each kind of window has its own waiting list, and a
 * call that finds its window open joins the list and brings the window forward. The dialogs'
 * signals lead back here, where the whole list is answered at once. Destroying the plugin answers
 * whatever is still waiting with an error.
 */
#include "login_channel_plugin.h"

#include "password_notice.h"
#include "sign_in_dialog.h"

#include <QApplication>

namespace login_channel_stand_in {

namespace {

// The application's window, so that the platform's window opens over it.
QWidget* applicationWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  // With no active window, the first visible top-level window that is not a dialog is used; if
  // there is none, the dialog opens without a parent.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && !qobject_cast<QDialog*>(window)) return window;
  }
  return nullptr;
}

// Empties the list before the first answer goes out. A request added while answering lands in the
// fresh list, so it neither disturbs this loop nor gets an outcome meant for others, and no result
// is answered twice.
template<class Answer>
void answerAll(std::vector<std::unique_ptr<toolkit::MethodResult>>& waiting, const Answer& answer) {
  std::vector<std::unique_ptr<toolkit::MethodResult>> answering;
  answering.swap(waiting);
  for (auto& result : answering) answer(*result);
}

void open(QDialog* dialog) {
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace

LoginChannelPlugin::LoginChannelPlugin(toolkit::PluginRegistrar* registrar)
    : _channel(registrar->messenger(), "login_channel") {
  _channel.SetMethodCallHandler(
      [this](const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result) {
        handle(call, std::move(result));
      });
}

LoginChannelPlugin::~LoginChannelPlugin() {
  // Incoming calls are cut off first, so none can reach a plugin that is being taken down.
  _channel.SetMethodCallHandler(nullptr);
  for (QDialog* dialog : std::initializer_list<QDialog*>{_signIn, _password}) {
    if (!dialog) continue;
    // The dialogs' handlers capture this plugin. Disconnecting them before the deletion keeps them
    // from running now, so those waiting get closedCode and not the cancelled answer.
    QObject::disconnect(dialog, nullptr, nullptr, nullptr);
    delete dialog;
  }
  const auto closed = [](toolkit::MethodResult& result) { result.Error(closedCode, "登录窗口已关闭"); };
  answerAll(_signInWaiting, closed);
  answerAll(_passwordWaiting, closed);
}

void LoginChannelPlugin::handle(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result) {
  if (call.method_name() == "login") {
    signIn(std::move(result));
  } else if (call.method_name() == "password") {
    changePassword(std::move(result));
  } else {
    result->NotImplemented();
  }
}

void LoginChannelPlugin::signIn(std::unique_ptr<toolkit::MethodResult> result) {
  _signInWaiting.push_back(std::move(result));
  if (_signIn) {
    _signIn->raise();
    _signIn->activateWindow();
    return;
  }
  auto* dialog = new SignInDialog(_lastPhone, applicationWindow());
  _signIn = dialog;
  QObject::connect(dialog, &SignInDialog::signedIn, dialog, [this](const SignedInAccount& account) {
    // Kept only after a successful sign-in and filled in when the next window opens.
    _lastPhone = account.mobile;
    const toolkit::EncodableMap user{{"nid", account.nid.toStdString()},
                                     {"n", account.n.toStdString()},
                                     {"t", account.t.toStdString()},
                                     {"mobile", account.mobile.toStdString()}};
    answerAll(_signInWaiting, [&user](toolkit::MethodResult& waiting) { waiting.Success(user); });
  });
  // After a sign-in nobody is left waiting; otherwise the user gave up.
  QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] {
    answerAll(_signInWaiting, [](toolkit::MethodResult& waiting) { waiting.Error(cancelledCode, "登录已取消"); });
    dialog->deleteLater();
  });
  open(dialog);
}

void LoginChannelPlugin::changePassword(std::unique_ptr<toolkit::MethodResult> result) {
  _passwordWaiting.push_back(std::move(result));
  if (_password) {
    _password->raise();
    _password->activateWindow();
    return;
  }
  auto* notice = new PasswordNotice(applicationWindow());
  _password = notice;
  // A change on the web page is not known here: no reply value, no sign-out.
  QObject::connect(notice, &QDialog::finished, notice, [this, notice] {
    // Both buttons and closing the window end here, so callers get the same empty success either
    // way.
    answerAll(_passwordWaiting, [](toolkit::MethodResult& waiting) { waiting.Success(); });
    notice->deleteLater();
  });
  open(notice);
}

}  // namespace login_channel_stand_in
