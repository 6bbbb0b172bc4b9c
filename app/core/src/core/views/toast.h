// Short messages at the top of the window; the overlay layer shows them.
#pragma once

#include <QObject>
#include <QString>

namespace kelvo {

// The mark drawn above a toast's text.
enum class ToastIcon { none, success, error };

class Toast : public QObject {
  Q_OBJECT
public:
  static Toast& instance();
  // An empty text is no message: nothing is shown (a failed call whose notice
  // the backend client has shown already carries none).
  static void show(const QString& text) { showWith(text, ToastIcon::none); }
  // With a check-mark: something the user asked for has been done.
  static void showSuccess(const QString& text) { showWith(text, ToastIcon::success); }
  // With a cross: something the user asked for has failed.
  static void showError(const QString& text) { showWith(text, ToastIcon::error); }

Q_SIGNALS:
  void shown(const QString& text, kelvo::ToastIcon icon);

private:
  static void showWith(const QString& text, ToastIcon icon) {
    if (!text.isEmpty()) Q_EMIT instance().shown(text, icon);
  }
};

}  // namespace kelvo
