// The strip across the top of the classroom: the control that leaves the
// class while it is not live, the lesson's title, and the lesson state with
// its running clock and the number of people; on mobile also the audio-route
// and camera-switch buttons.
#pragma once

#include "classroom_ui/room/room_scope.h"
#include "classroom_ui/widgets/subscriptions.h"
#include "core/services/timer.h"

#include <QWidget>
#include <chrono>
#include <memory>

class QLabel;
class QPushButton;

namespace kelvo::classroom_ui {

class RoomTopBar : public QWidget {
  Q_OBJECT
public:
  RoomTopBar(RoomScope& scope, QWidget* parent = nullptr);
  ~RoomTopBar() override;

  QString titleText() const;
  QString clockText() const;
  QString lessonStateText() const { return _lessonState; }
  std::chrono::seconds elapsed() const { return _elapsed; }
  // The close image while the class is not live; an empty 1x1 box while it is.
  QPushButton* leaveControl() const { return _leave; }
  // Mobile only; null on the desktop.
  QPushButton* audioRouteButton() const { return _audioRoute; }
  QPushButton* cameraSwitchButton() const { return _cameraSwitch; }
  void leave();
  void changeAudioRoute();
  // Reads the title, the leave control's look and the number of people again.
  void refresh();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void updateLessonState(bool living);
  void updateAudioRouteIcon();

  RoomScope& _scope;
  bool _desktop;
  QString _lessonState;
  std::chrono::seconds _elapsed{0};
  std::unique_ptr<Timer> _clock;
  QPushButton* _leave;
  QPushButton* _title;
  QLabel* _clockLabel;
  QPushButton* _audioRoute = nullptr;
  QPushButton* _cameraSwitch = nullptr;
  Subscriptions _subscriptions;
};

}  // namespace kelvo::classroom_ui
