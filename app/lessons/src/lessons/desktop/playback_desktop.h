// The desktop page on which a teacher watches one recorded lesson: the play
// address from the backend, a recorded-stream controller in a texture view,
// play and pause, a seek slider in milliseconds, keys, speeds, mute, the
// lesson's devices, and a stop on network loss with a new player on return.
#pragma once

#include "player_client/controllers/zevo_vod_video_controller.h"
#include "core/models/course_models.h"
#include "core/services/connectivity_monitor.h"
#include "core/services/coroutines.h"
#include "core/services/throttle_util.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kelvo::player_client {
class ZevoPlayer;
}

namespace kelvo::lessons {

class LoadingSpinner;
class SeekSlider;

class PlaybackDesktop : public QWidget {
  Q_OBJECT
public:
  PlaybackDesktop(ScheduleModel lesson, QString dayTimeText, int index, QWidget* parent = nullptr);
  ~PlaybackDesktop() override;

  // Loads the play information of the current device and starts a new
  // controller; overlapping runs end with the controller of the last answer.
  QFuture<void> initPlayer();
  // Disposes the current controller unless it is disposed, then hides the large button.
  QFuture<void> stopPlayer();
  void playEvent();
  void selectRate(double rate);
  void selectDevice(int index);
  // The speed menu above "倍速" and the device menu above the device button.
  void openRateMenu();
  void openDeviceMenu();

  // What the page shows, for tests and screenshots.
  const std::shared_ptr<player_client::ZevoVodVideoController>& controller() const { return _controller; }
  const QString& errorText() const { return _errorText; }
  bool showsBigButton() const { return _showBigButton; }
  bool showsVideo() const { return _playInfo.has_value(); }
  double selectedRate() const { return _selectedRate; }
  const DeviceSnModel& currentDevice() const { return _currentDevice; }
  SeekSlider* slider() const { return _slider; }
  QString timeText() const;
  player_client::ZevoPlayer* playerView() const { return _player; }
  QWidget* videoArea() const { return _videoArea; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Co<void> runInitPlayer();
  Co<void> runStopPlayer();
  Co<void> runPlayEvent();
  void errorMessageListener();
  void pausePlayer();
  void playPlayer();
  void seekBy(std::chrono::milliseconds step);
  void connectionChanged(Connection connection);
  void calculationSnWidth();
  void rebuild();
  void updatePlayButton();
  void layoutVideo();
  bool hasLiveController() const { return _controller && !_controller->disposed(); }

  ScheduleModel _lesson;
  QString _dayTimeText;
  int _index;
  QDateTime _day;
  DeviceSnModel _currentDevice;
  std::optional<DevicePlayModel> _playInfo;
  std::shared_ptr<player_client::ZevoVodVideoController> _controller;
  QMetaObject::Connection _listener;
  QString _errorText;
  int _askingForPlayInfo = 0;  // play-address requests without an answer yet
  double _selectedRate = 1.0;
  bool _isDragging = false;
  std::optional<int> _dragValue;
  bool _isDeviceMenuOpen = false;
  bool _showBigButton = false;
  double _deviceTextWidth = 0;
  ThrottleUtil _playGate;
  ThrottleUtil _muteGate;

  QLabel* _chipDay;
  QLabel* _chipLesson;
  QWidget* _videoArea;
  QWidget* _stage;
  player_client::ZevoPlayer* _player;
  LoadingSpinner* _spinner;
  QToolButton* _bigButton;
  QWidget* _errorView;
  QLabel* _errorLabel;
  QToolButton* _deviceButton;
  SeekSlider* _slider;
  QWidget* _playContainer;
  QToolButton* _playButton = nullptr;  // rebuilt by its container on every mouse change
  QLabel* _timeLabel;
  QPushButton* _rateButton;
  QToolButton* _muteButton;
};

}  // namespace kelvo::lessons
