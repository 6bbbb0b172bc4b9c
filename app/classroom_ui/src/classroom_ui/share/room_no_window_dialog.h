// The help behind the picker's "找不到窗口？": what to do about screen-recording
// permission and windows missing from the list. Only its close button closes it.
#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace kelvo::classroom_ui {

class RoomNoWindowDialog : public QWidget {
  Q_OBJECT
public:
  explicit RoomNoWindowDialog(QWidget* parent = nullptr);

  static QPointer<RoomNoWindowDialog> open(QWidget* context);
  // The help's lines, in order.
  static QStringList lines();

  QPushButton* closeButton() const { return _close; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPushButton* _close;
};

}  // namespace kelvo::classroom_ui
