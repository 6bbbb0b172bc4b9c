// The shell's confirmation dialog: a text, "取消" and a confirm button.
#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace kelvo {

class ClampedText;

class InfoDialog : public QWidget {
  Q_OBJECT
public:
  InfoDialog(const QString& content, const QString& confirmText, std::function<void()> onConfirm = {},
             QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* confirmButton() const { return _confirm; }
  ClampedText* content() const { return _content; }

  // The two buttons' left edges in a row of `rowWidth` spread evenly, with
  // the same gap before, between and after them.
  static std::pair<int, int> buttonLefts(int rowWidth, int buttonWidth);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  bool _desktop;
  ClampedText* _content;
  QPushButton* _cancel;
  QPushButton* _confirm;
};

}  // namespace kelvo
