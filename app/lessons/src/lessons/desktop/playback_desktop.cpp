/*
 * Shows one recorded lesson and drives its player. The constructor builds the widgets once; later
 * changes go into members, and rebuild() copies those onto the widgets. initPlayer asks for the
 * play address, replaces the controller and listens to its valueChanged, whose handler ends in
 * rebuild() again. Loading, stopping and replaying are coroutines that can resume after the page
 * is gone, so they hold a QPointer to it and check that before touching members.
 */
#include "lessons/desktop/playback_desktop.h"

#include "lessons/common/lesson_texts.h"
#include "lessons/common/loading_spinner.h"
#include "lessons/common/seek_slider.h"
#include "player_client/controllers/zevo_video_controller_factory.h"
#include "core/net/load_failure.h"
#include "core/net/net_work_api_manager.h"
#include "core/net/response_data.h"
#include "core/services/app_config.h"
#include "core/services/clock.h"
#include "core/services/utils.h"
#include "core/views/custom_position_dialog.h"
#include "core/views/mouse_region_container.h"
#include "core/views/navigator.h"
#include "player_client/views/zevo_player.h"
#include "core/views/asset_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::lessons {

namespace {

using std::chrono::milliseconds;
using player_client::ZevoPlayer;
using player_client::ZevoVideoControllerFactory;
using player_client::ZevoVodVideoController;

const QColor background(0x10, 0x12, 0x1A);
const QColor barColor(0x18, 0x1B, 0x26);
const QColor highlight(0x16, 0x77, 0xFF);
// The speed menu lists its rows in this order. Each rate is exact in binary, so the menu can find
// the selected one with a plain ==.
constexpr double rates[] = {2.0, 1.25, 1.0, 0.75, 0.5};
constexpr quint32 spaceKey = 0x0007002C;
constexpr quint32 leftKey = 0x00070050;
constexpr quint32 rightKey = 0x0007004F;

QString rateText(double rate) {
  QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
  // Whole rates get a decimal place: 2.0 is first written as "2" and becomes "2.0", while 1.25
  // stays as it is.
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

// The USB HID usage of a key event, from its Qt key (Qt gives no usage itself).
quint32 usageOf(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space: return spaceKey;
    case Qt::Key_Left: return leftKey;
    case Qt::Key_Right: return rightKey;
    default: return 0;
  }
}

// These buttons take no focus, so a click on one leaves the keyboard with the page, whose
// keyPressEvent handles space and the arrows.
QToolButton* flatButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: white; }"));
  return button;
}

}  // namespace

PlaybackDesktop::PlaybackDesktop(ScheduleModel lesson, QString dayTimeText, int index, QWidget* parent)
    : QWidget(parent), _lesson(std::move(lesson)), _dayTimeText(std::move(dayTimeText)), _index(index) {
  setObjectName(QStringLiteral("PlaybackDesktop"));
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);

  // The text holds seconds since the epoch and Qt wants milliseconds. Text that is not a number
  // parses to 0 and gives the epoch itself.
  _day = QDateTime::fromMSecsSinceEpoch(_dayTimeText.toLongLong() * 1000);
  // Both the list and its entries are optional. Without a first device _currentDevice stays at its
  // default, and the same test further down shows a message instead of loading.
  if (_lesson.device_sn && !_lesson.device_sn->empty() && _lesson.device_sn->front()) {
    _currentDevice = *_lesson.device_sn->front();
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Top bar: back, title, day and lesson chip.
  auto* top = new QWidget(this);
  top->setFixedHeight(56);
  top->setAutoFillBackground(true);
  QPalette barPalette = top->palette();
  barPalette.setColor(QPalette::Window, barColor);
  top->setPalette(barPalette);
  // The container calls this function with the mouse state, so the hover look comes from building
  // a new button, not from restyling the old one.
  auto* back = new MouseRegionContainer2([this](QWidget* host, MouseState state) {
    auto* button = flatButton(host);
    const bool hover = state == MouseState::hover;
    const QString home = hover ? QStringLiteral("assets/images/player_home_hover.png")
                               : QStringLiteral("assets/images/player_home.png");
    button->setIcon(AssetIcons::icon(home, hover ? highlight : Qt::white));
    button->setText(QStringLiteral("返回"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                              .arg(hover ? highlight.name() : QStringLiteral("white")));
    connect(button, &QToolButton::clicked, this, [this] { navigatorPop(this); });
    return button;
  }, top);
  back->setObjectName(QStringLiteral("back"));
  back->setFixedSize(80, 40);
  // Equal side columns keep the title at the window's centre, whatever the chip's width.
  auto* topRow = new QGridLayout(top);
  topRow->setContentsMargins(16, 0, 16, 0);
  topRow->setColumnStretch(0, 1);
  topRow->setColumnStretch(2, 1);
  topRow->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  auto* title = new QLabel(top);
  title->setObjectName(QStringLiteral("title"));
  title->setFixedWidth(200);
  title->setAlignment(Qt::AlignCenter);
  QFont titleFont = title->font();
  titleFont.setPointSize(14);
  title->setFont(titleFont);
  // The font must be set before this, because fontMetrics() measures with the label's font at the
  // time of the call. The 200 matches the label's fixed width.
  title->setText(title->fontMetrics().elidedText(_lesson.name.value_or(QString()), Qt::ElideRight, 200));
  topRow->addWidget(title, 0, 1);
  auto* chip = new QWidget(top);
  chip->setFixedHeight(28);
  chip->setObjectName(QStringLiteral("chip"));
  chip->setStyleSheet(QStringLiteral("#chip { background: #2A2E3A; border-radius: 14px; } QLabel { color: white; }"));
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(12, 4, 12, 4);
  _chipDay = new QLabel(dayChipText(_day), chip);
  auto* divider = new QWidget(chip);
  divider->setFixedSize(1, 12);
  divider->setStyleSheet(QStringLiteral("background: #666;"));
  _chipLesson = new QLabel(lessonChipText(_index, _lesson.time_interval.value_or(QString())), chip);
  chipRow->addWidget(_chipDay);
  chipRow->addWidget(divider);
  chipRow->addWidget(_chipLesson);
  topRow->addWidget(chip, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
  column->addWidget(top);

  // Video area: the picture at its aspect ratio with its overlays.
  _videoArea = new QWidget(this);
  // The layout gives this area its size, so its resize events, caught in eventFilter, are what
  // trigger layoutVideo.
  _videoArea->installEventFilter(this);
  // The stage has no layout: layoutVideo places its children by hand. The error view and the
  // device button belong to the surrounding area instead, so they are not bound to the picture's
  // shape.
  _stage = new QWidget(_videoArea);
  _player = new ZevoPlayer(nullptr, _stage);
  _spinner = new LoadingSpinner(_stage);
  _spinner->setFixedSize(48, 48);
  _bigButton = flatButton(_stage);
  _bigButton->setIconSize(QSize(72, 72));
  connect(_bigButton, &QToolButton::clicked, this, &PlaybackDesktop::playEvent);
  _errorView = new QWidget(_videoArea);
  auto* errorColumn = new QVBoxLayout(_errorView);
  auto* ufo = new QLabel(_errorView);
  ufo->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/error_ufo.png"), QSize(96, 96)));
  ufo->setAlignment(Qt::AlignCenter);
  _errorLabel = new QLabel(_errorView);
  _errorLabel->setAlignment(Qt::AlignCenter);
  _errorLabel->setWordWrap(true);
  errorColumn->addStretch(1);
  errorColumn->addWidget(ufo);
  errorColumn->addWidget(_errorLabel);
  errorColumn->addStretch(1);
  _deviceButton = flatButton(_videoArea);
  _deviceButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The reversed direction puts the arrow icon to the right of the device name.
  _deviceButton->setLayoutDirection(Qt::RightToLeft);
  _deviceButton->setStyleSheet(QStringLiteral(
      "QToolButton { border: none; background: rgba(0,0,0,120); color: white; border-radius: 4px; padding: 4px 8px; }"));
  connect(_deviceButton, &QToolButton::clicked, this, &PlaybackDesktop::openDeviceMenu);
  column->addWidget(_videoArea, 1);

  // The seek slider in milliseconds: a QSlider holds ints, microseconds would overflow.
  _slider = new SeekSlider(SeekSliderLook{highlight, QColor(0x4A, 0x4D, 0x57), Qt::white}, this);
  // While this is set, rebuild() shows _dragValue, so progress reports from the player do not pull
  // the thumb back under the user's pointer.
  connect(_slider, &SeekSlider::changeStarted, this, [this] { _isDragging = true; });
  connect(_slider, &SeekSlider::changed, this, [this](int value) {
    _dragValue = value;
    rebuild();
  });
  connect(_slider, &SeekSlider::changeEnded, this, [this](int released) {
    QPointer<PlaybackDesktop> self(this);
    // The seek waits for a zero-delay timer. If another drag has moved the slider to a different
    // value by then, this one is dropped and _isDragging stays set for the newer drag, which ends
    // with a timer of its own.
    Clock::instance().singleShot(milliseconds(0), this, [self, released] {
      PlaybackDesktop* page = self.data();
      if (!page || page->_dragValue != released) return;
      page->_isDragging = false;
      // _isDragging is already cleared here, so the rebuild() that follows takes the thumb
      // position from the controller again.
      if (page->hasLiveController()) page->_controller->seekTo(milliseconds(released));
      page->rebuild();
    });
  });
  column->addWidget(_slider);

  // Bottom bar: play/pause, time, speed, mute.
  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(48);
  bottom->setAutoFillBackground(true);
  bottom->setPalette(barPalette);
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(16, 0, 16, 0);
  // Made once, outside the function that builds the button, so that the buttons rebuilt on mouse
  // changes share one throttle.
  const auto throttledPlay = _playGate.throttle([this] { playEvent(); });
  _playContainer = new MouseRegionContainer2([this, throttledPlay](QWidget* host, MouseState) {
    _playButton = flatButton(host);
    _playButton->setIconSize(QSize(24, 24));
    connect(_playButton, &QToolButton::clicked, this, [throttledPlay] { throttledPlay(); });
    // Queued, because updatePlayButton reads _playContainer, which is assigned only after the
    // container's constructor has returned.
    QMetaObject::invokeMethod(this, &PlaybackDesktop::updatePlayButton, Qt::QueuedConnection);
    return _playButton;
  }, bottom);
  _playContainer->setObjectName(QStringLiteral("play"));
  _playContainer->setFixedSize(32, 32);
  bottomRow->addWidget(_playContainer);
  _timeLabel = new QLabel(bottom);
  _timeLabel->setStyleSheet(QStringLiteral("color: white;"));
  bottomRow->addWidget(_timeLabel);
  bottomRow->addStretch(1);
  _rateButton = new QPushButton(QStringLiteral("倍速"), bottom);
  _rateButton->setObjectName(QStringLiteral("rate"));
  _rateButton->setFlat(true);
  _rateButton->setFocusPolicy(Qt::NoFocus);
  _rateButton->setCursor(Qt::PointingHandCursor);
  _rateButton->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 4px 8px; }"));
  connect(_rateButton, &QPushButton::clicked, this, &PlaybackDesktop::openRateMenu);
  bottomRow->addWidget(_rateButton);
  _muteButton = flatButton(bottom);
  _muteButton->setObjectName(QStringLiteral("mute"));
  _muteButton->setIconSize(QSize(24, 24));
  // The page keeps no mute flag of its own. The controller's value decides which way to switch,
  // and rebuild() chooses the icon from the same value.
  const auto throttledMute = _muteGate.throttle([this] {
    if (!hasLiveController()) return;
    if (_controller->value().isMuted) {
      _controller->unmute();
    } else {
      _controller->mute();
    }
  });
  connect(_muteButton, &QToolButton::clicked, this, [throttledMute] { throttledMute(); });
  bottomRow->addWidget(_muteButton);
  column->addWidget(bottom);

  // This comes after the widgets are built because initPlayer calls rebuild(), which touches the
  // slider, the labels and the buttons.
  if (_lesson.device_sn && !_lesson.device_sn->empty() && _lesson.device_sn->front()) {
    initPlayer();
  } else {
    // Nothing can play without a device; say so instead of asking the backend.
    _errorText = QStringLiteral("该课程暂无录像设备");
  }
  QPointer<PlaybackDesktop> self(this);
  // Until this has run _deviceTextWidth is 0, and rebuild() gives the device name its minimum
  // width of 100.
  Clock::instance().singleShot(milliseconds(0), this, [self] {
    if (PlaybackDesktop* page = self.data()) page->calculationSnWidth();
  });
  connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::connectionChanged, this,
          &PlaybackDesktop::connectionChanged);
  rebuild();
}

PlaybackDesktop::~PlaybackDesktop() {
  // The listener is cut first, so that a value change during dispose() cannot call into a page
  // that is being destroyed. The disposal is started but not waited for, since a destructor cannot
  // suspend.
  if (hasLiveController()) {
    disconnect(_listener);
    _controller->dispose();
  }
  _controller.reset();
}

QFuture<void> PlaybackDesktop::initPlayer() { return runInitPlayer(); }

// Goes from the address request to the start of playback. Runs can overlap when the device is
// changed during a request, so each one remembers its own controller in mine and gives up once
// _controller is a different one.
Co<void> PlaybackDesktop::runInitPlayer() {
  QPointer<PlaybackDesktop> self(this);
  _errorText.clear();
  // The spinner turns while the play address is asked for, which a slow
  // backend may take its whole deadline to give.
  ++_askingForPlayInfo;
  rebuild();
  std::optional<DevicePlayModel> asked;
  QString failure;
  // The exception becomes text here and is acted on only after the counter has been lowered, so
  // success and failure share the check of self and the decrement.
  try {
    asked = co_await NetWorkApiManager::getVodDevicePlayInfo(
        _lesson.id.value_or(QString()), _dayTimeText, _currentDevice.url.value_or(QString()), UserRole::teacher);
  } catch (...) {
    failure = loadFailureText(std::current_exception(), QStringLiteral("LessonPages"), QStringLiteral("play address"));
  }
  if (!self) co_return;
  // A count, not a flag: with two requests waiting, the first answer lowers it from 2 to 1 and the
  // spinner can go on turning for the second.
  --_askingForPlayInfo;
  if (!asked) {
    // A failed request also ends whatever was playing. Clearing _playInfo hides the player view,
    // and the error text brings up the error view in its place.
    stopPlayer();
    _playInfo.reset();
    _errorText = failure;
    rebuild();
    co_return;
  }
  std::shared_ptr<ZevoVodVideoController> mine;
  try {
    const DevicePlayModel& answer = *asked;
    _playInfo = answer;
    stopPlayer();
    mine = ZevoVideoControllerFactory::vod(AppConfig::uid(), {}, AppConfig::uid(), answer.flashUrl.value_or(QString()));
    _controller = mine;
    // Connected before initialize(), so that an error raised while the stream opens reaches
    // errorMessageListener. The handle is kept because the connection has to be cut before the
    // controller is disposed.
    _listener = connect(mine.get(), &player_client::ZevoVideoController::valueChanged, this,
                        &PlaybackDesktop::errorMessageListener);
    _player->setController(mine);
    rebuild();
    co_await mine->initialize();
    // The wait may have outlived the page, or a newer run may have put in its own controller;
    // starting this one would then be wrong. self is tested first because _controller is a member
    // of the page.
    if (!self || _controller != mine) co_return;
    // _selectedRate outlives the controllers, so the chosen speed carries over to a new device or
    // to the player started when the network returns.
    mine->setPlayRate(_selectedRate);
    if (mine->value().initialized) mine->play();
  } catch (const ResponseData& error) {
    if (!self) co_return;
    stopPlayer();
    _playInfo.reset();
    _errorText = error.msg;
  } catch (...) {
    // A player error has already reached the page through the listener; a
    // disposed controller (a newer run or a stop) ends this run.
  }
  if (self) rebuild();
}

QFuture<void> PlaybackDesktop::stopPlayer() { return runStopPlayer(); }

// Does not clear _controller. The disposed controller stays there, which is why other methods ask
// hasLiveController() and not just whether the pointer is set.
Co<void> PlaybackDesktop::runStopPlayer() {
  QPointer<PlaybackDesktop> self(this);
  if (hasLiveController()) {
    // Without this, value changes during disposal would run errorMessageListener, which can itself
    // call stopPlayer.
    disconnect(_listener);
    // This copy keeps the controller alive during the wait, when _controller may already have been
    // given a newer one.
    const auto stopping = _controller;
    try {
      co_await stopping->dispose();
    } catch (...) {
    }
  }
  if (self && _showBigButton) {
    _showBigButton = false;
    rebuild();
  }
}

// Runs on each valueChanged of the current controller, so progress, buffering, errors and the end
// of the video come through here.
void PlaybackDesktop::errorMessageListener() {
  if (!_controller) return;
  const auto& value = _controller->value();
  if (value.errorDescription && !value.errorDescription->isEmpty()) {
    // Copied before stopPlayer(), because value is a reference into the controller that is about
    // to be disposed.
    const QString description = *value.errorDescription;
    stopPlayer();
    _playInfo.reset();
    _errorText = description;
  }
  // At the end of the video the large button comes back, and pressing it makes runPlayEvent start
  // again from the beginning.
  if (_controller->value().isComplete) _showBigButton = true;
  rebuild();
}

void PlaybackDesktop::playEvent() { detach(runPlayEvent()); }

// Shared by the large button, the bottom button and the space key. The controller's state picks
// the action: pause when playing, rewind and play at the end, otherwise play.
Co<void> PlaybackDesktop::runPlayEvent() {
  QPointer<PlaybackDesktop> self(this);
  // After a stop or a failed load there is nothing to resume, so the press works as a retry and
  // loads a new player.
  if (!hasLiveController()) {
    initPlayer();
    co_return;
  }
  const auto& value = _controller->value();
  if (value.isPlaying) {
    pausePlayer();
  } else if (value.duration && value.position == *value.duration) {
    // Position equals duration, so playback must go back to 0 first. The copy holds the controller
    // during the wait, a failed seek is ignored, and playPlayer checks again that a live
    // controller exists.
    const auto controller = _controller;
    try {
      co_await controller->seekTo(milliseconds(0));
    } catch (...) {
    }
    if (self) playPlayer();
  } else {
    playPlayer();
  }
}

void PlaybackDesktop::pausePlayer() {
  if (!hasLiveController() || !_controller->value().initialized) return;
  _controller->pause();
  // Pausing shows the large button at once, whereas playPlayer hides it only after a second.
  _showBigButton = true;
  rebuild();
}

void PlaybackDesktop::playPlayer() {
  if (!hasLiveController() || !_controller->value().initialized) return;
  _controller->play();
  QPointer<PlaybackDesktop> self(this);
  // The button is hidden only if the video is still playing after one second, so a pause in the
  // meantime keeps it on screen.
  Clock::instance().singleShot(std::chrono::seconds(1), this, [self] {
    PlaybackDesktop* page = self.data();
    if (!page || !page->_controller || !page->_controller->value().isPlaying) return;
    page->_showBigButton = false;
    page->rebuild();
  });
}

// Keeps the target between 0 and the duration. With a step of -5000, position 8000 goes to 3000
// and position 3000 goes to 0; with +5000 and a duration of 60000, position 58000 goes to 60000.
void PlaybackDesktop::seekBy(milliseconds step) {
  if (!hasLiveController()) return;
  const auto& value = _controller->value();
  if (step.count() < 0) {
    const milliseconds target = value.position > -step ? value.position + step : milliseconds(0);
    _controller->seekTo(target);
    return;
  }
  // Only a forward step needs the duration as its limit, so stepping back works even while the
  // duration is unknown.
  if (!value.duration) return;
  const milliseconds target = value.position + step < *value.duration ? value.position + step : *value.duration;
  _controller->seekTo(target);
}

void PlaybackDesktop::keyPressEvent(QKeyEvent* event) {
  if (!hasLiveController()) return QWidget::keyPressEvent(event);
  switch (usageOf(event)) {
    case spaceKey: playEvent(); break;
    case leftKey: seekBy(milliseconds(-5000)); break;
    case rightKey: seekBy(milliseconds(5000)); break;
    // Other keys go to the base class, which ignores the event so that a parent widget can have
    // it.
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

void PlaybackDesktop::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Takes the focus as soon as the page appears, so the keys work without a click first.
  setFocus();
}

void PlaybackDesktop::connectionChanged(Connection connection) {
  if (connection == Connection::none) {
    // Only an initialized player is stopped here. One that is still opening its stream is left to
    // finish or to report its own error.
    if (hasLiveController() && _controller->value().initialized) {
      _errorText = QStringLiteral("网络不可用");
      stopPlayer();
      rebuild();
    }
  } else if (_controller && _controller->disposed()) {
    // A disposed controller means that a player once existed and was stopped, so a new one is
    // loaded. With no controller at all, nothing is restarted.
    initPlayer();
  }
}

void PlaybackDesktop::selectRate(double rate) {
  // Without a controller the choice is only stored, and runInitPlayer applies it to the next one.
  if (_controller) _controller->setPlayRate(rate);
  _selectedRate = rate;
  rebuild();
}

void PlaybackDesktop::selectDevice(int index) {
  if (!_lesson.device_sn || index < 0 || index >= int(_lesson.device_sn->size())) return;
  const auto& device = (*_lesson.device_sn)[size_t(index)];
  // Devices are told apart by url. Choosing the current one returns here, so it does not interrupt
  // playback.
  if (!device || device->url == _currentDevice.url) return;
  // Must be set before initPlayer(), which sends this device's url with its request.
  _currentDevice = *device;
  _isDeviceMenuOpen = false;
  initPlayer();
  rebuild();
}

void PlaybackDesktop::openRateMenu() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 8, 0, 8);
  QPointer<QWidget> dialogHolder;
  for (double rate : rates) {
    auto* row = new QPushButton(rateText(rate) + QStringLiteral("X"), list);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                           .arg(rate == _selectedRate ? highlight.name() : QStringLiteral("white")));
    rows->addWidget(row, 1);
    // The navigator is held in a QPointer because the click comes later, when it may no longer
    // exist.
    connect(row, &QPushButton::clicked, this, [this, rate, navigator = QPointer<Navigator>(navigator)] {
      selectRate(rate);
      if (navigator) navigator->pop();
    });
  }
  const QPoint corner = _rateButton->mapTo(navigator, QPoint(_rateButton->width(), 0));
  CustomPositionDialog::Options options;
  options.height = 190;
  // The last two values are the distances from the button's top right corner to the navigator's
  // right and bottom edges: in a 1280 x 720 navigator a corner at (1200, 676) gives 80 and 44.
  options.position = RelativeRect{0, 0, double(navigator->width() - corner.x()), double(navigator->height() - corner.y())};
  auto* dialog = new CustomPositionDialog(list, BoxDecoration{QColor(0x22, 0x25, 0x30), Qt::transparent, 6}, 80, options);
  // Runs when the dialog closes. It hands the focus back to the page, without which space and the
  // arrows would stop working after a menu.
  navigator->showDialog(dialog, true, [self = QPointer<PlaybackDesktop>(this)](const QVariant&) {
    if (PlaybackDesktop* page = self.data()) page->setFocus();
  }, Qt::transparent);
}

void PlaybackDesktop::openDeviceMenu() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator || !_lesson.device_sn) return;
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(12, 10, 12, 10);
  rows->setSpacing(0);
  int index = 0;
  for (const auto& device : *_lesson.device_sn) {
    // An empty entry still gets a row, made from a default model, so that the row numbers stay
    // equal to the indexes selectDevice expects.
    const DeviceSnModel shown = device.value_or(DeviceSnModel());
    const bool current = shown.url == _currentDevice.url;
    auto* row = new QPushButton(list);
    row->setFixedHeight(40);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(row);
    name->setFixedWidth(90);
    name->setText(name->fontMetrics().elidedText(deviceShownName(shown), Qt::ElideRight, 90));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(current ? highlight.name() : QStringLiteral("white")));
    rowLayout->addWidget(name);
    rowLayout->addStretch(1);
    if (current) {
      auto* check = new QLabel(row);
      check->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/room/checked.png"), QSize(16, 16), highlight));
      rowLayout->addWidget(check);
    }
    rows->addWidget(row);
    connect(row, &QPushButton::clicked, this, [this, index, current, navigator = QPointer<Navigator>(navigator)] {
      // The menu is closed before the device changes, and a click on the current device does
      // nothing more than close it.
      if (navigator) navigator->pop();
      if (!current) selectDevice(index);
    });
    ++index;
  }
  const int count = int(_lesson.device_sn->size());
  // Room for the widest measured name plus 45, but at least 145: a width of 120 gives 165, and 80
  // gives 145.
  const double width = std::max(145.0, _deviceTextWidth + 45);
  const QPoint buttonTop = _deviceButton->mapTo(navigator, QPoint(0, 0));
  CustomPositionDialog::Options options;
  // Each row is 40 high, and the 20 covers the list's top and bottom margins of 10, so three
  // devices give 140.
  options.height = 40.0 * count + 20;
  // The extra 5 leaves a gap above the button: a navigator 720 high with the button's top at 600
  // gives 125.
  options.position = RelativeRect{double(std::max(1, buttonTop.x())), 0, 0, double(navigator->height() - buttonTop.y() + 5)};
  auto* dialog = new CustomPositionDialog(list, BoxDecoration{QColor(0x22, 0x25, 0x30), Qt::transparent, 6}, width, options);
  // Set before rebuild() so that the arrow points up while the menu is open; the closing callback
  // turns it down again.
  _isDeviceMenuOpen = true;
  rebuild();
  navigator->showDialog(dialog, true, [self = QPointer<PlaybackDesktop>(this)](const QVariant&) {
    PlaybackDesktop* page = self.data();
    if (!page) return;
    page->_isDeviceMenuOpen = false;
    page->rebuild();
    page->setFocus();
  }, Qt::transparent);
}

void PlaybackDesktop::calculationSnWidth() {
  QFont font = this->font();
  font.setPointSize(12);
  double widest = 0;
  if (_lesson.device_sn) {
    for (const auto& device : *_lesson.device_sn) {
      // Empty entries are skipped. With no names the result stays 0, and the minimum widths in
      // rebuild() and openDeviceMenu apply.
      if (device) widest = std::max(widest, Utils::boundingTextSize(deviceShownName(*device), font).width());
    }
  }
  _deviceTextWidth = widest;
  rebuild();
}

QString PlaybackDesktop::timeText() const {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  if (!_controller) return Utils::getDurationTime(std::nullopt) + QLatin1Char('/') + Utils::getDurationTime(std::nullopt);
  const auto& value = _controller->value();
  // Casting to seconds cuts off the remainder, so 61999 ms counts as 61 s. An unknown duration is
  // passed on as nullopt and affects only the right half of the text.
  const auto duration = value.duration ? std::optional<seconds>(duration_cast<seconds>(*value.duration)) : std::nullopt;
  return Utils::getDurationTime(duration_cast<seconds>(value.position)) + QLatin1Char('/') +
         Utils::getDurationTime(duration);
}

void PlaybackDesktop::updatePlayButton() {
  if (!_playButton) return;
  const bool playing = _controller && _controller->value().isPlaying;
  // The hover state is asked of the container because the button itself is replaced on mouse
  // changes. The cast holds since the constructor stores a MouseRegionContainer2 in this QWidget
  // pointer.
  const bool hover = static_cast<MouseRegionContainer2*>(_playContainer)->state() == MouseState::hover;
  const QString asset = playing ? (hover ? QStringLiteral("assets/images/pause_hover.png")
                                         : QStringLiteral("assets/images/pause.png"))
                                : (hover ? QStringLiteral("assets/images/play_hover.png")
                                         : QStringLiteral("assets/images/desktop_play.png"));
  _playButton->setIcon(AssetIcons::icon(asset, hover ? highlight : Qt::white));
}

// Derives what the widgets show from the members and the controller's value. It runs on each value
// change, so it must be cheap to repeat and must not start or stop playback.
void PlaybackDesktop::rebuild() {
  const bool hasValue = _controller != nullptr;
  const auto* value = hasValue ? &_controller->value() : nullptr;

  _player->setVisible(_playInfo.has_value());
  const bool preparing = hasLiveController() && (value->isBuffering || !value->initialized);
  // An error text takes precedence over the spinner, even while a request is still waiting.
  _spinner->setVisible(_errorText.isEmpty() && (_askingForPlayInfo > 0 || preparing));
  _bigButton->setIcon(AssetIcons::icon(value && value->isPlaying ? QStringLiteral("assets/images/pause_big.png")
                                                                 : QStringLiteral("assets/images/play_big.png")));
  _bigButton->setVisible(_showBigButton);
  _errorView->setVisible(!_errorText.isEmpty());
  _errorLabel->setText(_errorText);
  _errorLabel->setStyleSheet(QStringLiteral("color: #B0B3BC;"));

  const QString deviceName = deviceShownName(_currentDevice);
  const int boxWidth = int(std::max(100.0, _deviceTextWidth));
  _deviceButton->setText(_deviceButton->fontMetrics().elidedText(deviceName, Qt::ElideRight, boxWidth));
  _deviceButton->setIcon(AssetIcons::icon(_isDeviceMenuOpen ? QStringLiteral("assets/images/room/arrow_up.png")
                                                            : QStringLiteral("assets/images/room/arrow_down.png")));
  _deviceButton->setVisible(_lesson.device_sn && !_lesson.device_sn->empty());
  _deviceButton->adjustSize();

  const bool knowsDuration = value && value->duration;
  // Keeps setRange and setValue from sending QSlider's own change signals whenever progress is
  // shown.
  const QSignalBlocker blocker(_slider);
  // An unknown duration gives the range 0 to 1 in place of an empty one. As an int, a count of
  // milliseconds reaches a little over 24 days.
  _slider->setRange(0, knowsDuration ? int(value->duration->count()) : 1);
  // During a drag the thumb shows the dragged value, and a drag with no value yet leaves the
  // slider alone. Otherwise the thumb follows the player, or stands at 0 without one.
  if (_isDragging && _dragValue) {
    _slider->setValue(*_dragValue);
  } else if (!_isDragging) {
    _slider->setValue(value ? int(value->position.count()) : 0);
  }

  _timeLabel->setText(timeText());
  const QString voice = !value || value->isMuted ? QStringLiteral("assets/images/player_voice_mute.png")
                                                 : QStringLiteral("assets/images/player_voice.png");
  _muteButton->setIcon(AssetIcons::icon(voice));
  updatePlayButton();
  // Comes last because it places the device button by its height, which adjustSize() has just
  // changed, and because the video's size may have become known.
  layoutVideo();
}

bool PlaybackDesktop::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _videoArea && event->type() == QEvent::Resize) layoutVideo();
  return QWidget::eventFilter(watched, event);
}

void PlaybackDesktop::layoutVideo() {
  const QRect area = _videoArea->rect();
  const double ratio = aspectRatio(_controller ? _controller->value().size : std::nullopt);
  // Fits the picture to the width first and falls back to the height if it is too tall. An area of
  // 1000 x 500 at 16:9 gives a height of 562.5, so the picture becomes about 889 x 500, centred.
  QSizeF size(area.width(), area.width() / ratio);
  if (size.height() > area.height()) size = QSizeF(area.height() * ratio, area.height());
  QRect stage(QPoint(0, 0), size.toSize());
  stage.moveCenter(area.center());
  _stage->setGeometry(stage);
  _player->setGeometry(_stage->rect());
  // The offsets here and for the large button are half their sizes: 24 of 48 and 44 of 88.
  _spinner->move(_stage->rect().center() - QPoint(24, 24));
  _bigButton->setFixedSize(88, 88);
  _bigButton->move(_stage->rect().center() - QPoint(44, 44));
  _errorView->setGeometry(area);
  _deviceButton->move(16, area.height() - _deviceButton->height() - 16);
  // Keeps the device button above the error view, which covers the whole area, so another device
  // can still be chosen after a failure.
  _deviceButton->raise();
}

}  // namespace kelvo::lessons
