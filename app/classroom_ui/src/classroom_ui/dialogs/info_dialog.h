// The classroom's modal confirmation: the title "提示", one message, and a
// cancel and a confirm button or the confirm button alone. Confirming closes
// the dialog first and then runs the confirmation, so that a confirmation
// that pops once more through the dialog closes the page beneath it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace kelvo::classroom_ui {

class InfoDialog : public QWidget {
  Q_OBJECT
public:
  InfoDialog(const QString& message, const QString& confirmText, std::function<void()> onConfirm = {},
             bool singleButton = false, QWidget* parent = nullptr);

  // Opens a dialog over the page of `context`; `onClosed` runs however it ends.
  static QPointer<InfoDialog> open(QWidget* context, const QString& message, const QString& confirmText,
                                   std::function<void()> onConfirm = {}, bool singleButton = false,
                                   std::function<void()> onClosed = {});
  // Closes this dialog when it is the top route of its navigator; otherwise nothing.
  void dismiss();

  QString message() const { return _message; }
  QPushButton* confirmButton() const { return _confirm; }
  // Null with a single button.
  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* closeButton() const { return _close; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void confirm();

  QString _message;
  std::function<void()> _onConfirm;
  QPushButton* _confirm = nullptr;
  QPushButton* _cancel = nullptr;
  QPushButton* _close = nullptr;
  bool _desktop;
};

}  // namespace kelvo::classroom_ui
