// The banner under a running share: who shares, and the buttons that end the
// share ("结束") and, for the teacher's own share, switch its source ("切换").
#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace kelvo::classroom_ui {

class RoomScreenSharingAlert : public QWidget {
  Q_OBJECT
public:
  RoomScreenSharingAlert(const QString& nickname, std::function<void()> stop, std::function<void()> switchSource,
                         QWidget* parent = nullptr);

  // 284 with a stop action, 224 without; 60 more with a switch action.
  static int barWidth(bool stop, bool switchSource);

  QString nickname() const { return _nickname; }
  QPushButton* stopButton() const { return _stop; }
  QPushButton* switchButton() const { return _switch; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString _nickname;
  QPushButton* _stop = nullptr;
  QPushButton* _switch = nullptr;
};

}  // namespace kelvo::classroom_ui
