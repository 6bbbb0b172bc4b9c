// The shell's confirmation dialog: a text, "取消" and a confirm button.
#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace kelvo {

class InfoDialog : public QWidget {
  Q_OBJECT
public:
  InfoDialog(const QString& content, const QString& confirmText, std::function<void()> onConfirm = {},
             QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* confirmButton() const { return _confirm; }

private:
  QPushButton* _cancel;
  QPushButton* _confirm;
};

}  // namespace kelvo
