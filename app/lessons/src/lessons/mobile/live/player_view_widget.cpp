/*
 * Plays a lesson from a direct url or, without one, from a device in the list. runRefresh settles
 * url, list and device, returns early when nothing relevant changed, and otherwise replaces the
 * controller through adopt and awaits its initialization. listener follows the controller: an
 * error stops it and shows its text, and buffering arms a watchdog that forces a reload. The
 * widget may be deleted during an await, so runRefresh checks for that before touching members
 * again.
 */
#include "lessons/mobile/live/player_view_widget.h"

#include "lessons/common/lesson_texts.h"
#include "player_client/controllers/zevo_video_controller_factory.h"
#include "core/services/screen_orientation.h"
#include "core/net/net_work_api_manager.h"
#include "core/net/response_data.h"
#include "core/services/app_config.h"
#include "core/services/clock.h"
#include "core/views/toast.h"
#include "core/views/asset_icons.h"

#include <QToolButton>

namespace kelvo::lessons::live {

namespace {

bool sameUrls(const std::optional<DeviceList>& kept, const std::optional<DeviceList>& given) {
  const size_t keptSize = kept ? kept->size() : 0;
  const size_t givenSize = given ? given->size() : 0;
  // Lengths alone do not settle it: a kept list that is absent never counts as the same, while a
  // kept empty list equals an absent given one.
  if (keptSize != givenSize || !kept) return false;
  // An absent serial compares as a value of its own.
  const auto key = [](const std::optional<DeviceSnModel>& device) {
    // The prefix keeps a present but empty url, "+", apart from an absent one, "-".
    return device && device->url ? QStringLiteral("+") + *device->url : QStringLiteral("-");
  };
  for (size_t i = 0; i < keptSize; ++i) {
    if (key((*kept)[i]) != key((*given)[i])) return false;
  }
  return true;
}

std::optional<QString> urlOf(const std::optional<DeviceSnModel>& device) {
  // No device and a device without url give the same result, so runRefresh sees no change between
  // them.
  return device ? device->url : std::nullopt;
}

constexpr std::chrono::seconds watchdogPeriod{60};

}  // namespace

PlayerViewWidget::PlayerViewWidget(std::optional<DeviceList> devices, std::optional<QString> url, QWidget* parent)
    : MobilePlayerFrame(parent) {
  _full = addOverlayButton(QStringLiteral("assets/images/player_icon_full.png"));
  _full->setObjectName(QStringLiteral("fullScreenButton"));
  connect(_full, &QToolButton::clicked, this, &PlayerViewWidget::enterFullScreen);
  _back = addBackButton();
  _course = addOverlayButton(QStringLiteral("assets/images/player_icon_course.png"));
  _course->setObjectName(QStringLiteral("courseButton"));
  connect(_course, &QToolButton::clicked, this, &PlayerViewWidget::courseDrawerRequested);
  _deviceButton = addDeviceMenuButton();

  // The buttons above must exist first, since refresh can reach rebuild, which dereferences them.
  refresh(std::move(url), std::nullopt, std::move(devices));
  _events.on(EventNames::liveStart, this, &PlayerViewWidget::listenEventStart);
  _events.on(EventNames::liveStop, this, &PlayerViewWidget::listenEventStop);
  rebuild();
}

PlayerViewWidget::~PlayerViewWidget() { stopPlayer(); }

QFuture<void> PlayerViewWidget::refresh(std::optional<QString> url, std::optional<DeviceSnModel> device,
                                        std::optional<DeviceList> devices, bool isForceRefreshPlayer) {
  return runRefresh(std::move(url), std::move(device), std::move(devices), isForceRefreshPlayer);
}

Co<void> PlayerViewWidget::runRefresh(std::optional<QString> url, std::optional<DeviceSnModel> device,
                                      std::optional<DeviceList> devices, bool force) {
  QPointer<PlayerViewWidget> self(this);
  // This comparison and the one of the lists read the kept values, so each has to come before its
  // overwrite.
  const bool urlChanged = url != _currentUrl;
  _currentUrl = url;
  const bool listUnchanged = sameUrls(_devices, devices);
  _devices = devices;

  std::optional<DeviceSnModel> chosen = device;
  if (!chosen) {
    // A device passed in wins; otherwise the kept one stays as long as the list has the same urls,
    // else the first entry is taken. With b playing from a, b, a reload giving a, b keeps b, while
    // a, c moves to a.
    if (_currentDevice && listUnchanged) {
      chosen = _currentDevice;
    } else if (devices && !devices->empty()) {
      chosen = devices->front();
    }
  }
  bool changed = false;
  if (_currentUrl) {
    // While a url plays, a change of device alone does not restart the player.
    changed = urlChanged;
  } else if (urlOf(chosen) != urlOf(_currentDevice)) {
    changed = true;
  } else if (!chosen && message() != QStringLiteral("暂无课程")) {
    changed = true;
  } else {
    // Catches the step from a url back to a device that was already the kept one: the device tests
    // see no difference, but the url has gone.
    changed = urlChanged;
  }
  _currentDevice = chosen;
  // The new url, list and device are stored by now even if the player is left running.
  if (!force && !changed) co_return;

  if (_currentUrl) {
    stopPlayer();
    setMessage(QStringLiteral("正在加载课程"));
    auto made = player_client::ZevoVideoControllerFactory::live(AppConfig::uid(), {}, AppConfig::uid(), *_currentUrl);
    adopt(made);
    try {
      co_await made->initialize();
    } catch (...) {
      // A player error has already reached the message through the listener.
    }
    // The local pointer keeps the controller alive beyond the widget, so it is disposed here
    // before leaving.
    if (!self) {
      made->dispose();
      co_return;
    }
    // A liveStop may have come during initialization; without this the player would run on in a
    // tab that was left.
    if (_isStopped) stopPlayer();
    rebuild();
    co_return;
  }
  if (!chosen) {
    _playInfo.reset();
    setMessage(QStringLiteral("暂无课程"));
    stopPlayer();
    rebuild();
    co_return;
  }
  // Declared outside the try so that the last handler can still dispose it when the widget has
  // gone.
  std::shared_ptr<player_client::ZevoVideoController> made;
  try {
    const DevicePlayNewModel answer = co_await NetWorkApiManager::getDevicePlayNewInfo(chosen->url.value_or(QString()));
    if (!self) co_return;
    _playInfo = answer;
    // The previous player runs on during the request and is stopped only once the answer is there.
    stopPlayer();
    // Absent parts become default models, so reading their fields never touches an empty optional.
    const auto deviceInfo = answer.device_info.value_or(DeviceInfoModel());
    const auto playInfo = answer.play_info.value_or(PlayInfoModel());
    made = player_client::ZevoVideoControllerFactory::orvistaLive(
        deviceInfo.channel_id, {}, playInfo.vcloud_productid.value_or(QString()), playInfo.device_name.value_or(QString()));
    adopt(made);
    co_await made->initialize();
    if (!self) {
      made->dispose();
      co_return;
    }
    if (_isStopped) stopPlayer();
  } catch (const ResponseData& error) {
    if (!self) co_return;
    stopPlayer();
    _playInfo.reset();
    setMessage(error.msg);
  } catch (...) {
    if (!self && made) made->dispose();
  }
  if (self) rebuild();
}

// Callers run stopPlayer first: it cuts the old controller's connection, whose handle is
// overwritten here.
void PlayerViewWidget::adopt(std::shared_ptr<player_client::ZevoVideoController> controller) {
  _failed = false;
  _controller = std::move(controller);
  _listener = connect(_controller.get(), &player_client::ZevoVideoController::valueChanged, this,
                      &PlayerViewWidget::listener);
  rebuild();
}

// May be called repeatedly, as a disposed controller is left alone. The connection is cut before
// dispose, so changes signalled while disposing do not come back into listener. The pointer itself
// is kept, and rebuild still hands it to the frame.
void PlayerViewWidget::stopPlayer() {
  if (_watchdog) _watchdog->stop();
  if (!_controller || _controller->disposed()) return;
  disconnect(_listener);
  _controller->dispose();
}

void PlayerViewWidget::listener() {
  if (!_controller) return;
  const auto description = _controller->errorDescription();
  if (description && !description->isEmpty()) {
    stopPlayer();
    _playInfo.reset();
    _failed = true;
    setMessage(*description);
  }
  rebuild();
  if (_controller->isBuffering()) {
    // Each notice while buffering restarts the full 60 s: with notices at 0 s and 40 s, the reload
    // comes at 100 s unless buffering ends before.
    startWatchdog();
  } else if (_watchdog) {
    _watchdog->stop();
  }
}

void PlayerViewWidget::startWatchdog() {
  if (!_watchdog) {
    _watchdog = Clock::instance().createTimer();
    // Url, device and list are passed back unchanged, so force is needed; otherwise runRefresh
    // would find nothing new and return.
    _watchdog->setCallback([this] { refresh(_currentUrl, _currentDevice, _devices, true); });
  }
  _watchdog->stop();
  _watchdog->start(watchdogPeriod);
}

// These handlers only set the flag, which runRefresh reads after an await and enterFullScreen
// before turning the screen.
void PlayerViewWidget::listenEventStart(const QVariant&) { _isStopped = false; }
void PlayerViewWidget::listenEventStop(const QVariant&) { _isStopped = true; }

void PlayerViewWidget::enterFullScreen() {
  if (_isStopped) return;
  EventBus::instance().emit(EventNames::hideTabbar);
  requestLandscape(this);
}

QStringList PlayerViewWidget::deviceMenuRows() const {
  QStringList rows;
  if (!_devices) return rows;
  // An absent device still gets a row, so that row numbers equal the list indexes chooseDevice
  // expects.
  for (const auto& device : *_devices) rows << deviceMenuName(device.value_or(DeviceSnModel()));
  return rows;
}

int PlayerViewWidget::currentDeviceRow() const {
  if (!_devices || !_currentDevice) return -1;
  for (size_t i = 0; i < _devices->size(); ++i) {
    // Devices are matched by url, so of two entries sharing one the lower row is returned; absent
    // entries are skipped.
    if ((*_devices)[i] && (*_devices)[i]->url == _currentDevice->url) return int(i);
  }
  return -1;
}

void PlayerViewWidget::chooseDevice(int index) {
  if (_currentUrl) {
    Toast::show(QStringLiteral("线上直播中，无法选择设备"));
    return;
  }
  if (!_devices || index < 0 || index >= int(_devices->size())) return;
  // Choosing the device already in use leaves its url unchanged, so the player is not restarted.
  refresh(std::nullopt, (*_devices)[size_t(index)], _devices);
}

void PlayerViewWidget::rebuild() {
  const bool landscape = isLandscape(this);
  _full->setVisible(!landscape);
  _back->setVisible(landscape);
  _course->setVisible(landscape);
  // The device menu is hidden while a url plays, when chooseDevice would refuse the choice anyway.
  _deviceButton->setVisible(_devices && !_devices->empty() && !_currentUrl);
  // A stopped address shows why it stopped, as a device without play information does.
  updateFrame(_controller, (_playInfo.has_value() || _currentUrl.has_value()) && !_failed);
}

// The full-screen and course buttons share one place, as rebuild shows the first in portrait only
// and the second in landscape only. QRect's right edge is the last pixel: in an area 400 wide from
// 0 it is 399, so these buttons cover x 359 to 390.
void PlayerViewWidget::layoutOverlay(const QRect& area) {
  const int bottom = area.bottom() - 36;
  _back->setGeometry(8, 8, 32, 32);
  _deviceButton->setGeometry(area.right() - 40, 8, 32, 32);
  _full->setGeometry(area.right() - 40, bottom, 32, 32);
  _course->setGeometry(area.right() - 40, bottom, 32, 32);
}

void PlayerViewWidget::resizeEvent(QResizeEvent* event) {
  MobilePlayerFrame::resizeEvent(event);
  rebuild();
}

}  // namespace kelvo::lessons::live
