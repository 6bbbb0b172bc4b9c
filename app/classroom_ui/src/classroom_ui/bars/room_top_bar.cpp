/*
 * Builds and runs the strip across the top of the classroom. The constructor makes the child
 * widgets and watches the room's live flag; a change goes to updateLessonState, which starts or
 * drops a one-second timer, sets the state text and calls refresh. There the title, the leave
 * control and the clock are filled again from the room model, and resizeEvent places them by hand,
 * as no layout is used. The audio-route and camera-switch buttons are made only on mobile.
 */
#include "classroom_ui/bars/room_top_bar.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "classroom_ui/bars/lesson_clock_text.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/close_page.h"
#include "classroom_ui/room/control_model.h"
#include "classroom_ui/room/room_system_api.h"
#include "core/log/log.h"
#include "core/services/clock.h"
#include "core/services/platform.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kelvo::classroom_ui {

namespace {

using classroom::AudioRoutingEnum;

constexpr int desktopHeight = 30;
constexpr int mobileHeight = 50;

// The parent owns the button. With no focus policy, a click leaves the keyboard focus where it
// was.
QPushButton* flatButton(QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: white; }"));
  return button;
}

// An unknown route and the routes not named here, such as the loudspeaker, get the speaker icon.
QLatin1StringView routeIcon(const std::optional<AudioRoutingEnum>& route) {
  if (!route) return assets::routeSpeaker;
  switch (*route) {
    case AudioRoutingEnum::routing_Earpiece: return assets::routeEarpiece;
    case AudioRoutingEnum::routing_Headset: return assets::routeHeadset;
    case AudioRoutingEnum::routing_HeadsetBluetooth: return assets::routeBluetooth;
    default: return assets::routeSpeaker;
  }
}

}  // namespace

RoomTopBar::RoomTopBar(RoomScope& scope, QWidget* parent)
    : QWidget(parent), _scope(scope), _desktop(isDeskTop()), _lessonState(QStringLiteral("未上课")),
      _leave(flatButton(this)), _title(flatButton(this)), _clockLabel(new QLabel(this)) {
  setFixedHeight(_desktop ? desktopHeight : mobileHeight);
  _leave->setIconSize(QSize(14, 14));
  connect(_leave, &QPushButton::clicked, this, &RoomTopBar::leave);

  _title->setIcon(roomIcon(assets::iconInfo, 14));
  _title->setIconSize(QSize(14, 14));
  _title->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: white; "
                                       "font-size: 14px; padding-left: 10px; text-align: left; }"));
  _clockLabel->setAlignment(Qt::AlignCenter);
  _clockLabel->setFixedHeight(22);
  _clockLabel->setStyleSheet(_desktop ? QStringLiteral("QLabel { color: rgba(255,255,255,217); font-size: 12px; "
                                                       "background: #2b2b2b; border: 1px solid #3a3a3a; "
                                                       "border-radius: 4px; padding: 0 8px; }")
                                      : QStringLiteral("QLabel { color: rgba(255,255,255,217); font-size: 12px; }"));
  if (!_desktop) {
    _audioRoute = flatButton(this);
    _audioRoute->setIconSize(QSize(24, 24));
    connect(_audioRoute, &QPushButton::clicked, this, &RoomTopBar::changeAudioRoute);
    _cameraSwitch = flatButton(this);
    _cameraSwitch->setIcon(roomIcon(assets::switchCamera, 24));
    _cameraSwitch->setIconSize(QSize(24, 24));
    connect(_cameraSwitch, &QPushButton::clicked, this, [this] { _scope.room.switchCamera(); });
    // The icon is taken from the route the room reports, not from the press that asked for a
    // change.
    _subscriptions.watch(_scope.room.currentAudioRouting(), [this] { updateAudioRouteIcon(); });
    // Only the mobile bar is shown and hidden by the control model; on the desktop this connection
    // is not made.
    connect(&_scope.control, &ControlModel::changed, this, [this] { setVisible(_scope.control.isShow()); });
    updateAudioRouteIcon();
  }

  if (const auto& room = _scope.room.roomModel()) {
    // The callback holds the model by shared pointer, so the model lives as long as the callback
    // does.
    std::shared_ptr<classroom::RoomInfoModel> info = room->roomInfo;
    _subscriptions.watch(info, info->living, [this, info] { updateLessonState(info->living.value()); });
  }
  refresh();
}

RoomTopBar::~RoomTopBar() = default;

QString RoomTopBar::titleText() const { return _title->text(); }

QString RoomTopBar::clockText() const { return _clockLabel->text(); }

// The live flag is read from the model, but the state text comes from _lessonState, so
// updateLessonState must set that before it calls here.
void RoomTopBar::refresh() {
  const auto& room = _scope.room.roomModel();
  const bool living = room && room->roomInfo->living.value();
  const std::optional<QString> name = room ? room->course.name : std::nullopt;
  _title->setText(name && !name->isEmpty() ? *name : QStringLiteral("Kelvo"));
  if (living) {
    _leave->setIcon(QIcon());
    _leave->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  } else {
    _leave->setIcon(roomIcon(assets::commonCloseBlack, 14));
    _leave->setStyleSheet(QStringLiteral("QPushButton { border: none; background: #e8e8e8; border-radius: 4px; }"));
  }
  // The one added is the person at this device: 3 remote users make 4 people.
  const int people = static_cast<int>(_scope.room.remoteUsers().size()) + 1;
  _clockLabel->setText(lessonClockLabel(_lessonState, _elapsed, people, _desktop));
  // New texts have new widths, so the children must be placed again. The handler does not use its
  // argument, which is why null will do.
  resizeEvent(nullptr);
  update();
}

void RoomTopBar::updateLessonState(bool living) {
  if (living) {
    // A repeated start destroys the earlier timer first, so two never count into _elapsed at once.
    _clock.reset();
    _clock = Clock::instance().createTimer();
    _clock->setCallback([this] {
      // The time is a count of ticks, not a clock reading: 90 ticks make 90 seconds.
      _elapsed += std::chrono::seconds(1);
      const int people = static_cast<int>(_scope.room.remoteUsers().size()) + 1;
      _clockLabel->setText(lessonClockLabel(_lessonState, _elapsed, people, _desktop));
      _clockLabel->adjustSize();
      resizeEvent(nullptr);
    });
    _clock->start(std::chrono::seconds(1));
    _lessonState = QStringLiteral("上课中");
  } else {
    // Destroying the timer ends the counting; _elapsed keeps the time reached.
    _clock.reset();
    _lessonState = QStringLiteral("未上课");
  }
  refresh();
}

// Centres each child vertically by its own height. On mobile, 50 high, the two 32-pixel buttons
// sit at x 12 and 52, y 9, and the leave control follows at x 92, y 15; on the desktop, 30 high,
// it sits at x 12, y 5. The title is centred on the whole bar, not on the space between its
// neighbours.
void RoomTopBar::resizeEvent(QResizeEvent*) {
  const int h = height();
  const bool living = [this] {
    const auto& room = _scope.room.roomModel();
    return room && room->roomInfo->living.value();
  }();
  int left = 12;
  // Both mobile buttons are made together, so one null check covers the two.
  if (_audioRoute) {
    _audioRoute->setGeometry(left, (h - 32) / 2, 32, 32);
    _cameraSwitch->setGeometry(left + 40, (h - 32) / 2, 32, 32);
    left += 80;
  }
  if (living) {
    _leave->setGeometry(left, h / 2, 1, 1);
  } else {
    _leave->setGeometry(left, (h - 20) / 2, 20, 20);
  }
  _title->adjustSize();
  _title->setGeometry((width() - _title->width()) / 2, 0, _title->width(), h);
  _clockLabel->adjustSize();
  // The right edge stays 12 pixels from the bar's: in a bar 1000 wide, a clock 150 wide starts at
  // 838.
  _clockLabel->setGeometry(width() - 12 - _clockLabel->width(), (h - 22) / 2, _clockLabel->width(), 22);
}

void RoomTopBar::paintEvent(QPaintEvent*) {
  if (!_desktop) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(0x1f, 0x1f, 0x1f));
}

// Nothing happens until the dialog is confirmed. The callback does not capture the bar, only the
// room and a guarded page pointer; the room is a plain pointer and must outlive the dialog.
void RoomTopBar::leave() {
  QWidget* page = _scope.page;
  RoomSystemApi* room = &_scope.room;
  QPointer<QWidget> guardedPage(page);
  InfoDialog::open(this, QStringLiteral("您确定要离开课堂吗?"), QStringLiteral("确定"), [room, guardedPage] {
    room->leaveRoom();
    // The page may be gone by the time the user confirms, or after leaveRoom; the guarded pointer
    // is then null and there is nothing to close.
    if (guardedPage) closePage(guardedPage);
  });
}

void RoomTopBar::updateAudioRouteIcon() {
  if (_audioRoute) _audioRoute->setIcon(roomIcon(routeIcon(_scope.room.currentAudioRouting().value()), 24));
}

// Switches between speaker and earpiece. With a headset, Bluetooth or a route not yet known, a
// press does nothing.
void RoomTopBar::changeAudioRoute() {
  const std::optional<AudioRoutingEnum> route = _scope.room.currentAudioRouting().value();
  if (!route) return;
  // The tag is copied into the failure handler, so logging a late error needs nothing from the
  // scope.
  const QString tag = _scope.logTag;
  const auto failed = [tag](const std::exception& error) {
    logE(tag, QStringLiteral("setEnableSpeakerphone failed: ") + QString::fromUtf8(error.what()));
  };
  if (*route == AudioRoutingEnum::routing_Loudspeaker || *route == AudioRoutingEnum::routing_Speakerphone) {
    // Tablets are refused only on the way to the earpiece; the way back to the speaker is open to
    // every device.
    const QSizeF windowSize = window()->size();
    if (isiPad(windowSize)) {
      EasyOverlay::instance().showOverlay(this, assets::commonAlert, true, 2, QStringLiteral("iPad暂不支持听筒模式"));
      return;
    }
    if (isAndroidPad(windowSize)) {
      EasyOverlay::instance().showOverlay(this, assets::commonAlert, true, 2, QStringLiteral("Pad暂不支持听筒模式"));
      return;
    }
    _scope.room.setEnableSpeakerphone(false).onFailed(this, failed);
  } else if (*route == AudioRoutingEnum::routing_Earpiece) {
    _scope.room.setEnableSpeakerphone(true).onFailed(this, failed);
  }
}

}  // namespace kelvo::classroom_ui
