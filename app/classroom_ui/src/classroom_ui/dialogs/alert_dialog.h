// A plain alert: a title with "取消" and "确定", answering false or true. Any
// other way it ends (a back request) answers false.
#pragma once

#include <QFuture>
#include <QWidget>

class QPushButton;

namespace kelvo::classroom_ui {

class AlertDialog : public QWidget {
  Q_OBJECT
public:
  explicit AlertDialog(const QString& title, QWidget* parent = nullptr);

  // Opens the alert over the page of `context`; without a navigator the
  // answer is true at once.
  static QFuture<bool> ask(QWidget* context, const QString& title);

  QString title() const { return _title; }
  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* confirmButton() const { return _confirm; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString _title;
  QPushButton* _cancel;
  QPushButton* _confirm;
};

}  // namespace kelvo::classroom_ui
