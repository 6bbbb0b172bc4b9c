// The video area of the mobile live-lessons page: the lesson being taught,
// from its pull address with a live URL controller or else from one of its
// classroom cameras through the camera cloud; restarted only when the address
// or the devices changed, when forced, or after 60 s of buffering.
#pragma once

#include "player_client/controllers/zevo_video_controller.h"
#include "lessons/mobile/mobile_player_frame.h"
#include "core/models/course_models.h"
#include "core/services/coroutines.h"
#include "core/services/event_bus.h"
#include "core/services/timer.h"

#include <optional>
#include <vector>

class QToolButton;

namespace kelvo::lessons::live {

using DeviceList = std::vector<std::optional<DeviceSnModel>>;

class PlayerViewWidget : public MobilePlayerFrame {
  Q_OBJECT
public:
  PlayerViewWidget(std::optional<DeviceList> devices, std::optional<QString> url, QWidget* parent = nullptr);
  ~PlayerViewWidget() override;

  // Decides whether the player must start again, and starts it.
  QFuture<void> refresh(std::optional<QString> url, std::optional<DeviceSnModel> device,
                        std::optional<DeviceList> devices, bool isForceRefreshPlayer = false);
  void stopPlayer();
  void listenEventStart(const QVariant&);
  void listenEventStop(const QVariant&);

  const std::shared_ptr<player_client::ZevoVideoController>& controller() const { return _controller; }
  const std::optional<DevicePlayNewModel>& playInfo() const { return _playInfo; }
  const std::optional<DeviceSnModel>& currentDevice() const { return _currentDevice; }
  bool isStopped() const { return _isStopped; }
  bool isWatchdogRunning() const { return _watchdog && _watchdog->isActive(); }
  QStringList deviceMenuRows() const override;
  int currentDeviceRow() const override;
  void chooseDevice(int index) override;
  void enterFullScreen();

Q_SIGNALS:
  void courseDrawerRequested();

protected:
  void layoutOverlay(const QRect& area) override;
  // Turning the screen swaps the portrait and landscape controls.
  void resizeEvent(QResizeEvent* event) override;

private:
  Co<void> runRefresh(std::optional<QString> url, std::optional<DeviceSnModel> device,
                      std::optional<DeviceList> devices, bool force);
  void listener();
  void startWatchdog();
  void adopt(std::shared_ptr<player_client::ZevoVideoController> controller);
  void rebuild();

  std::optional<DeviceSnModel> _currentDevice;
  std::optional<DevicePlayNewModel> _playInfo;
  std::optional<DeviceList> _devices;
  std::shared_ptr<player_client::ZevoVideoController> _controller;
  QMetaObject::Connection _listener;
  std::unique_ptr<Timer> _watchdog;
  bool _isStopped = false;
  bool _failed = false;  // the current player stopped on an error: its message shows
  std::optional<QString> _currentUrl;
  EventSubscriptions _events;

  QToolButton* _full;
  QToolButton* _back;
  QToolButton* _course;
  QToolButton* _deviceButton;
};

}  // namespace kelvo::lessons::live
