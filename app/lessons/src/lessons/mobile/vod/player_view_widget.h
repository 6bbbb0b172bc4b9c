// The video area of the mobile recorded-lessons page: the recording of the
// chosen lesson from one of its devices, with time, slider, play and pause,
// the device list, full screen and the page's course and speed drawers.
#pragma once

#include "player_client/controllers/zevo_vod_video_controller.h"
#include "lessons/mobile/mobile_player_frame.h"
#include "core/models/course_models.h"
#include "core/services/coroutines.h"
#include "core/services/event_bus.h"

#include <optional>

class QLabel;
class QToolButton;

namespace kelvo::lessons {
class SeekSlider;
}

namespace kelvo::lessons::vod {

class PlayerViewWidget : public MobilePlayerFrame {
  Q_OBJECT
public:
  PlayerViewWidget(std::optional<ScheduleModel> lesson, qint64 dateMs, double rate, QWidget* parent = nullptr);
  ~PlayerViewWidget() override;

  // Loads and starts that recording unless it is the one already loaded.
  QFuture<void> refresh(qint64 dateMs, double rate, const ScheduleModel& lesson, const DeviceSnModel& device);
  void stopPlayer();
  void pausePlayer();
  void listenEventVodPause(const QVariant&);

  const std::shared_ptr<player_client::ZevoVodVideoController>& controller() const { return _controller; }
  bool hasPlayInfo() const { return _playInfo.has_value(); }
  QString positionText() const;
  QString durationText() const;
  // Plays, from the start when the lesson was at its end.
  void playFromButton();
  // Releases the slider at `fraction` of the lesson: seeks there and plays.
  void releaseSliderAt(double fraction);
  // The rows of the device menu.
  QStringList deviceMenuRows() const override;
  int currentDeviceRow() const override;
  void chooseDevice(int index) override;

Q_SIGNALS:
  // The page opens its course drawer or its speed drawer.
  void courseDrawerRequested();
  void rateDrawerRequested();

protected:
  void layoutOverlay(const QRect& area) override;
  // Turning the screen swaps the portrait and landscape controls.
  void resizeEvent(QResizeEvent* event) override;

private:
  Co<void> runRefresh(qint64 dateMs, double rate, ScheduleModel lesson, DeviceSnModel device);
  Co<void> runPlay();
  Co<void> runSeekAndPlay(double fraction);
  void errorListener();
  void rebuild();

  std::optional<DeviceSnModel> _currentDevice;
  std::optional<DevicePlayModel> _playInfo;
  std::shared_ptr<player_client::ZevoVodVideoController> _controller;
  QMetaObject::Connection _listener;
  bool _isDragging = false;
  std::optional<double> _dragValue;
  std::optional<ScheduleModel> _currentLesson;
  std::optional<qint64> _currentDateMs;
  EventSubscriptions _events;

  QLabel* _position;
  QLabel* _duration;
  SeekSlider* _slider;
  QToolButton* _play;
  QToolButton* _full;
  QToolButton* _back;
  QToolButton* _course;
  QToolButton* _rate;
  QToolButton* _devices;
};

}  // namespace kelvo::lessons::vod
