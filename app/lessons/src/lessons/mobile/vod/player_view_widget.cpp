/*
 * Plays the recording of one lesson from one device, with the controls laid over the picture.
 * `refresh` asks for the play address, disposes the former controller and makes a new one, whose
 * `valueChanged` signal runs through `errorListener` to `rebuild`; that sets the controls from the
 * controller's value. The buttons and the slider act on the controller, some through coroutines.
 * These can outlive the widget or the current controller, so they hold a QPointer to the one or a
 * shared pointer to the other.
 */
#include "lessons/mobile/vod/player_view_widget.h"

#include "lessons/common/lesson_texts.h"
#include "lessons/common/seek_slider.h"
#include "player_client/controllers/zevo_video_controller_factory.h"
#include "core/services/screen_orientation.h"
#include "lessons/mobile/vod/global_play_rate.h"
#include "core/net/load_failure.h"
#include "core/net/net_work_api_manager.h"
#include "core/net/response_data.h"
#include "core/services/app_config.h"
#include "core/services/clock.h"
#include "core/views/asset_icons.h"

#include <QLabel>
#include <QToolButton>

namespace kelvo::lessons::vod {

namespace {

using std::chrono::milliseconds;
// The slider counts in thousandths of the lesson: value 250 stands for the fraction 0.25.
constexpr int sliderSteps = 1000;

}  // namespace

PlayerViewWidget::PlayerViewWidget(std::optional<ScheduleModel> lesson, qint64 dateMs, double rate, QWidget* parent)
    : MobilePlayerFrame(parent) {
  _position = new QLabel(overlay());
  _duration = new QLabel(overlay());
  for (QLabel* label : {_position, _duration}) label->setStyleSheet(QStringLiteral("color: white; font-size: 11px;"));
  _slider = new SeekSlider(SeekSliderLook{QColor(0x16, 0x77, 0xFF), QColor(255, 255, 255, 90), Qt::white, 3, 7},
                           overlay());
  _slider->setObjectName(QStringLiteral("seekSlider"));
  _slider->setRange(0, sliderSteps);
  // While this is set, `rebuild` shows the dragged value; otherwise the handle would jump back to
  // the playing position with each change of the controller.
  connect(_slider, &SeekSlider::changeStarted, this, [this] { _isDragging = true; });
  connect(_slider, &SeekSlider::changed, this, [this](int value) {
    _dragValue = double(value) / sliderSteps;
    rebuild();
  });
  connect(_slider, &SeekSlider::changeEnded, this,
          [this](int value) { releaseSliderAt(double(value) / sliderSteps); });
  _play = addOverlayButton(QStringLiteral("assets/images/player_icon_play.png"));
  _play->setObjectName(QStringLiteral("playButton"));
  connect(_play, &QToolButton::clicked, this, [this] {
    if (_controller && _controller->value().isPlaying) {
      pausePlayer();
    } else {
      playFromButton();
    }
  });
  _full = addOverlayButton(QStringLiteral("assets/images/player_icon_full.png"));
  _full->setObjectName(QStringLiteral("fullScreenButton"));
  connect(_full, &QToolButton::clicked, this, [this] {
    EventBus::instance().emit(EventNames::hideTabbar);
    requestLandscape(this);
  });
  _back = addBackButton();
  _course = addOverlayButton(QStringLiteral("assets/images/player_icon_course.png"));
  _course->setObjectName(QStringLiteral("courseButton"));
  connect(_course, &QToolButton::clicked, this, &PlayerViewWidget::courseDrawerRequested);
  _rate = new QToolButton(overlay());
  _rate->setObjectName(QStringLiteral("rateButton"));
  _rate->setText(QStringLiteral("倍速"));
  _rate->setAutoRaise(true);
  _rate->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; }"));
  connect(_rate, &QToolButton::clicked, this, &PlayerViewWidget::rateDrawerRequested);
  _devices = addDeviceMenuButton();

  // Comes after the controls are made, because loading can lead to `rebuild`, which uses them.
  if (lesson && lesson->device_sn && !lesson->device_sn->empty() && lesson->device_sn->front()) {
    refresh(dateMs, rate, *lesson, *lesson->device_sn->front());
  }
  _events.on(EventNames::vodPause, this, &PlayerViewWidget::listenEventVodPause);
  rebuild();
}

// A coroutine still waiting may hold a share of the controller, so letting go of the pointer alone
// would not stop the playing.
PlayerViewWidget::~PlayerViewWidget() { stopPlayer(); }

QFuture<void> PlayerViewWidget::refresh(qint64 dateMs, double rate, const ScheduleModel& lesson,
                                        const DeviceSnModel& device) {
  return runRefresh(dateMs, rate, lesson, device);
}

// Takes the lesson and the device by value: the caller's references need not last over the waits,
// and `chooseDevice` even passes parts of `_currentLesson`, which is assigned here.
Co<void> PlayerViewWidget::runRefresh(qint64 dateMs, double rate, ScheduleModel lesson, DeviceSnModel device) {
  QPointer<PlayerViewWidget> self(this);
  // The same lesson, device address and day leave the player as it is, so refreshing the page does
  // not restart the recording.
  if (_currentLesson && lesson.id == _currentLesson->id && _currentDevice && device.url == _currentDevice->url &&
      _currentDateMs == dateMs) {
    co_return;
  }
  // Stored before the request, so a repeated call during the wait already counts as the same
  // recording.
  _currentLesson = lesson;
  _currentDevice = device;
  _currentDateMs = dateMs;
  std::shared_ptr<player_client::ZevoVodVideoController> made;
  try {
    const DevicePlayModel answer = co_await NetWorkApiManager::getVodDevicePlayInfo(
        lesson.id.value_or(QString()), secondsAsRealText(dateMs), device.url.value_or(QString()));
    if (!self) co_return;
    _playInfo = answer;
    // The former recording goes on until the new answer has arrived and is stopped only here,
    // before `_controller` is replaced.
    stopPlayer();
    made = player_client::ZevoVideoControllerFactory::vod(AppConfig::uid(), {}, AppConfig::uid(),
                                                          answer.flashUrl.value_or(QString()));
    _controller = made;
    _listener = connect(made.get(), &player_client::ZevoVideoController::valueChanged, this,
                        &PlayerViewWidget::errorListener);
    // Run before the wait, so that the frame gets the new controller while it is still being
    // initialized.
    rebuild();
    co_await made->initialize();
    if (!self) {
      made->dispose();
      co_return;
    }
    made->setPlayRate(rate);
    // Playing starts by itself only while `AppConfig::selectIndex` is 1; otherwise the recording
    // waits for the play button.
    if (AppConfig::selectIndex == 1) made->play();
  } catch (const ResponseData& error) {
    if (!self) co_return;
    stopPlayer();
    _playInfo.reset();
    setMessage(error.msg);
  } catch (...) {
    // Without `made` the failure came before there was a controller, so the message has to be set
    // here. With one, no message is set here; an error text in the controller's value is shown by
    // `errorListener`.
    if (!made) {
      // The answer could not be read: said like a failed request.
      const QString text = loadFailureText(std::current_exception(), QStringLiteral("LessonPages"), QStringLiteral("recorded play address"));
      if (!self) co_return;
      stopPlayer();
      _playInfo.reset();
      setMessage(text);
    } else if (!self) {
      made->dispose();
    }
  }
  if (self) rebuild();
}

// Disposes the controller but keeps the pointer, so a second call finds it disposed and returns.
// The listener is cut off first, so that signals sent while disposing do not come back into
// `errorListener`.
void PlayerViewWidget::stopPlayer() {
  if (!_controller || _controller->disposed()) return;
  disconnect(_listener);
  _controller->dispose();
}

void PlayerViewWidget::pausePlayer() {
  if (_controller && !_controller->disposed()) _controller->pause();
}

void PlayerViewWidget::listenEventVodPause(const QVariant&) { pausePlayer(); }

// Runs on each change of the controller's value, not only on errors, and is what keeps the time
// and the slider moving.
void PlayerViewWidget::errorListener() {
  if (_controller && _controller->value().errorDescription && !_controller->value().errorDescription->isEmpty()) {
    // Copied, because the controller that holds the text is disposed before the text is shown.
    const QString description = *_controller->value().errorDescription;
    stopPlayer();
    _playInfo.reset();
    setMessage(description);
  }
  rebuild();
}

void PlayerViewWidget::playFromButton() { detach(runPlay()); }

Co<void> PlayerViewWidget::runPlay() {
  // The coroutine's own share keeps this controller alive over the wait, even if `refresh` puts
  // another in its place.
  const auto controller = _controller;
  if (!controller) co_return;
  const auto& value = controller->value();
  // At the end nothing is left to play, so the position goes back first: 60000 of 60000 ms seeks
  // to 0. If the seek fails, `play` is still called.
  if (value.duration && value.position == *value.duration) {
    try {
      co_await controller->seekTo(milliseconds(0));
    } catch (...) {
    }
  }
  controller->play();
}

// Puts the seek off to the next turn of the event loop and drops it if the drag value has changed
// by then. A release at 0.25 followed at once by a move to 0.3 does not seek, and the drag stays
// in force until a later release.
void PlayerViewWidget::releaseSliderAt(double fraction) {
  QPointer<PlayerViewWidget> self(this);
  Clock::instance().singleShot(milliseconds(0), this, [self, fraction] {
    PlayerViewWidget* view = self.data();
    if (!view || view->_dragValue != fraction) return;
    view->_isDragging = false;
    detach(view->runSeekAndPlay(fraction));
  });
}

Co<void> PlayerViewWidget::runSeekAndPlay(double fraction) {
  const auto controller = _controller;
  if (!controller) co_return;
  const auto duration = controller->value().duration.value_or(milliseconds(0));
  try {
    // A quarter of a lesson of 3600000 ms seeks to 900000. A duration not yet known counts as 0,
    // which seeks to the start.
    co_await controller->seekTo(milliseconds(qint64(double(duration.count()) * fraction)));
  } catch (...) {
  }
  controller->play();
}

QStringList PlayerViewWidget::deviceMenuRows() const {
  QStringList rows;
  if (!_currentLesson || !_currentLesson->device_sn) return rows;
  // An empty entry still gets a row, so that row numbers stay equal to the indexes in `device_sn`
  // that `chooseDevice` receives.
  for (const auto& device : *_currentLesson->device_sn) rows << deviceMenuName(device.value_or(DeviceSnModel()));
  return rows;
}

// Finds the row by the device's address; -1 means that no row is the current one.
int PlayerViewWidget::currentDeviceRow() const {
  if (!_currentLesson || !_currentLesson->device_sn || !_currentDevice) return -1;
  const auto& devices = *_currentLesson->device_sn;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i] && devices[i]->url == _currentDevice->url) return int(i);
  }
  return -1;
}

// An index out of range, an empty entry or a missing day is ignored. The speed comes from
// `globalPlayRate`, so a change of device keeps the one chosen last.
void PlayerViewWidget::chooseDevice(int index) {
  if (!_currentLesson || !_currentLesson->device_sn || index < 0 || index >= int(_currentLesson->device_sn->size())) return;
  const auto& device = (*_currentLesson->device_sn)[size_t(index)];
  if (!device || !_currentDateMs) return;
  refresh(*_currentDateMs, globalPlayRate, *_currentLesson, *device);
}

QString PlayerViewWidget::positionText() const {
  if (!_controller || !_controller->value().duration) return QStringLiteral("00:00");
  return mobileTimeText(_controller->value().position);
}

QString PlayerViewWidget::durationText() const {
  if (!_controller || !_controller->value().duration) return QStringLiteral("00:00");
  return mobileTimeText(_controller->value().duration);
}

void PlayerViewWidget::rebuild() {
  const bool playing = _controller && _controller->value().isPlaying;
  _play->setIcon(AssetIcons::icon(playing ? QStringLiteral("assets/images/player_icon_pause.png")
                                          : QStringLiteral("assets/images/player_icon_play.png")));
  const bool hasValue = _controller != nullptr;
  for (QWidget* part : std::initializer_list<QWidget*>{_position, _duration, _slider, _play}) part->setVisible(hasValue);
  _position->setText(positionText());
  _duration->setText(durationText());
  if (!_isDragging) {
    double fraction = 0;
    // A duration that is missing or zero leaves the fraction at 0 and avoids a division by zero.
    if (_controller && _controller->value().duration && _controller->value().duration->count() > 0) {
      fraction = double(_controller->value().position.count()) / double(_controller->value().duration->count());
    }
    // Without the blocker, setting the value could come back as `changed` and be taken for a drag.
    const QSignalBlocker blocker(_slider);
    // 90 s of a 360 s lesson gives 0.25 and so the slider value 250.
    _slider->setValue(int(fraction * sliderSteps));
  } else if (_dragValue) {
    const QSignalBlocker blocker(_slider);
    _slider->setValue(int(*_dragValue * sliderSteps));
  }
  const bool landscape = isLandscape(this);
  _full->setVisible(!landscape);
  _back->setVisible(landscape);
  _course->setVisible(landscape);
  _rate->setVisible(landscape);
  _devices->setVisible(_currentLesson && _currentLesson->device_sn && !_currentLesson->device_sn->empty());
  updateFrame(_controller, _playInfo.has_value());
}

void PlayerViewWidget::layoutOverlay(const QRect& area) {
  const int margin = 8;
  const int bottom = area.bottom() - 36;
  _back->setGeometry(margin, margin, 32, 32);
  _devices->setGeometry(area.right() - 40, margin, 32, 32);
  _play->setGeometry(margin, bottom, 32, 32);
  _position->setGeometry(48, bottom, 60, 32);
  // In landscape the course button and, under it, "倍速" take the bottom right corner.
  const int rightControls = isLandscape(this) ? 56 : 40;
  _duration->setGeometry(area.right() - rightControls - 60, bottom, 60, 32);
  // Fills the space between the two time labels, at least 20 wide: an area 360 wide in portrait
  // leaves 360 - 110 - 40 - 66 = 144.
  _slider->setGeometry(110, bottom, std::max(20, area.width() - 110 - rightControls - 66), 32);
  _full->setGeometry(area.right() - 40, bottom, 32, 32);
  _course->setGeometry(area.right() - 44, bottom - 34, 32, 32);
  _rate->setGeometry(area.right() - 48, bottom + 2, 40, 28);
}

void PlayerViewWidget::resizeEvent(QResizeEvent* event) {
  MobilePlayerFrame::resizeEvent(event);
  rebuild();
}

}  // namespace kelvo::lessons::vod
