/*
 * Runs the bar below the classroom: microphone, camera and, depending on the platform, device
 * menus, screen sharing and the class button, or the member button. Presses go to the room system,
 * and the buttons are redrawn when its observable values change, not from the press itself, except
 * for the class button, which is also refreshed right after a start. Device menus open
 * asynchronously: the lists are requested, the menu is filled and placed, and the choice is
 * handled after it hides. A generation counter per menu tells late answers from current ones.
 */
#include "classroom_ui/bars/room_bottom_bar.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/bars/device_menu_geometry.h"
#include "classroom_ui/bars/menu_list_item.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/close_page.h"
#include "classroom_ui/room/control_model.h"
#include "classroom_ui/room/fold_model.h"
#include "classroom_ui/room/room_system_api.h"
#include "classroom_ui/share/room_screen_share_dialog.h"
#include "classroom_ui/widgets/bar_item.h"
#include "core/log/log.h"
#include "core/services/clock.h"
#include "core/services/platform.h"
#include "core/services/timer.h"
#include "core/views/overlay_layer.h"
#include "core/views/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <chrono>

namespace kelvo::classroom_ui {

namespace {

using namespace classroom;
using namespace std::chrono_literals;

// Input and output rows share one menu and one triggered signal, and the system default has the
// same id in both sections. The prefix tells chooseAudio which section a value came from: "in+abc"
// is microphone abc.
const QString inputPrefix = QStringLiteral("in+");
const QString outputPrefix = QStringLiteral("out+");
// Pause between closing a menu and asking for its device list again; further changes within it
// lead to a single reopening.
constexpr auto reopenDelay = 100ms;

// How long the class button ignores presses after its meaning has changed.
constexpr auto classButtonSettleTime = 500ms;

// Reads the stream without a null check, so callers must test the pointer first; the same holds
// for carriesVideo.
bool carriesAudio(const StreamPtr& stream) {
  return stream->streamType == StreamType::audioOnly || stream->streamType == StreamType::audioAndVideo;
}

bool carriesVideo(const StreamPtr& stream) {
  return stream->streamType == StreamType::videoOnly || stream->streamType == StreamType::audioAndVideo;
}

// The menu deletes itself when closed, which is why the bar holds it through guarded pointers that
// turn null. The translucent background and the frameless window let the rounded corners of the
// style sheet show.
QMenu* makeMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setAttribute(Qt::WA_TranslucentBackground);
  menu->setWindowFlag(Qt::FramelessWindowHint);
  menu->setStyleSheet(QStringLiteral("QMenu { background: #2b2b2b; border: 1px solid #3a3a3a; border-radius: 4px; "
                                     "padding: 4px 0; }"));
  return menu;
}

// The rows of one device section; with nothing chosen the first row is marked
// and becomes the choice.
void addDeviceRows(QMenu* menu, const std::vector<DeviceInfoModel>& devices, QString& selected,
                   const QString& prefix) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const DeviceInfoModel& device = devices[i];
    // A chosen id that is not in the list leaves every row unmarked and the choice unchanged.
    bool mark = !selected.isEmpty() && selected == device.deviceId;
    if (selected.isEmpty() && i == 0) {
      mark = true;
      // Writes through the reference into the room's stored choice. No device is switched here, so
      // this only records what the menu shows as chosen.
      selected = device.deviceId;
    }
    checkMenuItem(menu, mark, device.deviceName, prefix + device.deviceId);
  }
}

}  // namespace

// The platform is read once and fixes the layout for the life of the bar. The toggles are filled
// last because rebuildToggles needs the buttons that the build step creates.
RoomBottomBar::RoomBottomBar(RoomScope& scope, QWidget* parent)
    : QWidget(parent), _scope(scope), _desktop(isDeskTop()), _barHeight(_desktop ? 60 : 46) {
  setFixedHeight(_barHeight);
  if (_desktop) {
    buildDesktop();
  } else {
    buildMobile();
  }
  _subscriptions.watch(_scope.room.localCameraStream(), [this] { rebuildToggles(); });
  rebuildToggles();
}

// Closing a menu queues its finishing call on this object. The queue entry goes away with the
// object, so nothing is chosen during destruction.
RoomBottomBar::~RoomBottomBar() {
  if (_audioMenu) _audioMenu->close();
  if (_cameraMenu) _cameraMenu->close();
}

void RoomBottomBar::buildDesktop() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 16, 0);
  row->setSpacing(0);
  _mic = new BarItem(_barHeight, 12, this);
  _audioArrow = new ArrowButton(this);
  _camera = new BarItem(_barHeight, 12, this);
  _cameraArrow = new ArrowButton(this);
  _share = new BarItem(_barHeight, 12, this);
  auto* separator = new QWidget(this);
  separator->setFixedSize(1, 24);
  separator->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40);"));
  _classButton = new QPushButton(this);
  _classButton->setFixedSize(88, 32);
  _classButton->setFocusPolicy(Qt::NoFocus);
  _classButton->setCursor(Qt::PointingHandCursor);
  _classButton->setStyleSheet(QStringLiteral("QPushButton { background: #f53f3f; color: white; border: none; "
                                             "border-radius: 4px; font-size: 14px; }"
                                             "QPushButton:pressed { background: #cb2a2a; }"));
  // The centred group, with a spacer of the class button's width on the left
  // so that the group stays in the middle of the bar.
  row->addSpacing(88 + 16);
  row->addStretch(1);
  row->addWidget(_mic);
  row->addWidget(_audioArrow);
  row->addWidget(_camera);
  row->addWidget(_cameraArrow);
  row->addSpacing(30);
  row->addWidget(separator, 0, Qt::AlignVCenter);
  row->addSpacing(30);
  row->addWidget(_share);
  row->addSpacing(30);
  row->addStretch(1);
  row->addWidget(_classButton, 0, Qt::AlignVCenter);

  connect(_mic, &BarItem::clicked, this, &RoomBottomBar::muteLocalAudio);
  connect(_camera, &BarItem::clicked, this, &RoomBottomBar::muteLocalVideo);
  connect(_audioArrow, &ArrowButton::clicked, this, [this] {
    // The function returns true when the engine is ready, so a press before that shows the notice
    // and opens no menu.
    if (!showNotInitOverlayIfNeeded()) return;
    logD(_scope.logTag, QStringLiteral("select_mic_btn"));
    selectMic();
  });
  connect(_cameraArrow, &ArrowButton::clicked, this, [this] {
    if (showNotInitOverlayIfNeeded()) selectCamera();
  });
  connect(_share, &BarItem::clicked, this, &RoomBottomBar::screenShareAction);
  connect(_classButton, &QPushButton::clicked, this, [this] {
    // The timer is created on the first change of the live state, hence the null check.
    if (_classButtonSettling && _classButtonSettling->isActive()) {
      logD(_scope.logTag, QStringLiteral("class button pressed while it changes; ignored"));
      return;
    }
    classButtonAction();
  });

  _subscriptions.watch(_scope.room.isScreenSharing(), [this] { rebuildShare(); });
  // Without a room model there is nothing to watch, and rebuildClassButton treats the class as not
  // live.
  if (const auto& room = _scope.room.roomModel()) {
    std::shared_ptr<RoomInfoModel> info = room->roomInfo;
    _subscriptions.watch(info, info->living, [this] { rebuildClassButton(); });
  }
  // The listener stays with the room system after the page; it reaches the bar only while it lives.
  QPointer<RoomBottomBar> self(this);
  _scope.room.setDeviceListener([self](DeviceListenerType type, const DeviceEventPayload& payload) {
    RoomBottomBar* bar = self.data();
    if (!bar) return;
    switch (type) {
      case DeviceListenerType::audioDeviceListRefresh:
        // The flag is set as soon as an opening begins, so a refresh that arrives while the lists
        // are still loading restarts the opening as well.
        if (bar->_audioMenuOpen) bar->closeAndReopen(true);
        break;
      case DeviceListenerType::audioDeviceInputChange:
        if (const auto* device = std::get_if<DeviceInfoModel>(&payload)) {
          bar->onAudioDeviceInputChange(device->deviceName);
        }
        break;
      case DeviceListenerType::videoDeviceListRefresh:
        if (const auto* device = std::get_if<HardwareDeviceModel>(&payload)) {
          // State 1 is handed on as "removed". A missing state counts as 0, which means not
          // removed, and a missing id becomes an empty string.
          bar->onVideoDeviceChanged(device->deviceId.value_or(QString()), device->state.value_or(0) == 1);
        }
        break;
    }
  });
  // Gives the buttons their first look; the desktop build is the only one that has them.
  rebuildShare();
  rebuildClassButton();
}

// The phone layout has neither arrows, share button nor class button, so the code that touches
// those must stay on desktop paths. Equal stretches around the three items spread them evenly.
void RoomBottomBar::buildMobile() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  _mic = new BarItem(_barHeight, 10, this);
  _camera = new BarItem(_barHeight, 10, this);
  _members = new BarItem(_barHeight, 10, this);
  for (BarItem* item : {_mic, _camera, _members}) {
    row->addStretch(1);
    row->addWidget(item);
  }
  row->addStretch(1);
  connect(_mic, &BarItem::clicked, this, &RoomBottomBar::muteLocalAudio);
  connect(_camera, &BarItem::clicked, this, &RoomBottomBar::muteLocalVideo);
  connect(_members, &BarItem::clicked, this, [this] {
    if (_scope.openMemberDrawer) _scope.openMemberDrawer();
  });
  // On mobile the bar comes and goes with the other controls; the desktop bar has no such
  // connection.
  connect(&_scope.control, &ControlModel::changed, this, [this] { setVisible(_scope.control.isShow()); });
  // The member button shows the number of remote users, so it must follow that list too. Changes
  // are merged, as many people may join at once.
  _subscriptions.watchCoalesced(_scope.room.remoteUsers(), this, [this] { rebuildToggles(); });
}

// Without the own stream (before the channel is joined, or while a lost
// connection is restored) the room's own mute flags tell what the toggles
// show and do: a muted microphone never reads "on" while the room rejoins.
bool RoomBottomBar::microphoneOn() const {
  const StreamPtr own = _scope.room.localCameraStream().value();
  return own ? carriesAudio(own) : !_scope.room.isMuteLocalAudioStream();
}

bool RoomBottomBar::cameraToggleOn() const {
  const StreamPtr own = _scope.room.localCameraStream().value();
  return own ? carriesVideo(own) : !_scope.room.isMuteLocalVideoStream();
}

// The labels name what a press will do, not the present state: with the microphone on, the button
// offers to mute. Icon and action both rest on microphoneOn and cameraToggleOn, so they cannot
// disagree.
void RoomBottomBar::rebuildToggles() {
  if (microphoneOn()) {
    _mic->setLook(_desktop ? assets::micOn : assets::micOnMobile, QStringLiteral("静音"));
  } else {
    _mic->setLook(_desktop ? assets::micOff : assets::micOffMobile, QStringLiteral("取消静音"),
                  QStringLiteral("按住空格暂时解除静音"));
  }
  if (cameraToggleOn()) {
    _camera->setLook(_desktop ? assets::cameraOn : assets::cameraOnMobile, QStringLiteral("关闭摄像头"));
  } else {
    _camera->setLook(_desktop ? assets::cameraOff : assets::cameraOffMobile, QStringLiteral("打开摄像头"));
  }
  // The member button exists in the mobile layout alone.
  if (_members) {
    _members->setLook(assets::members,
                      QStringLiteral("管理成员(%1)").arg(static_cast<qulonglong>(_scope.room.remoteUsers().size())));
  }
}

void RoomBottomBar::rebuildShare() {
  if (_scope.room.isScreenSharing().value()) {
    _share->setLook(assets::screenShareOn, QStringLiteral("结束共享"));
  } else {
    _share->setLook(assets::screenShare, QStringLiteral("屏幕共享"));
  }
}

// Called by the live state's subscription, once while building, and after a start. Only a real
// change of state starts the settling time, so repeated calls with the same value do not keep the
// button blocked.
void RoomBottomBar::rebuildClassButton() {
  const auto& room = _scope.room.roomModel();
  const bool living = room && room->roomInfo->living.value();
  if (living != _living) {
    // The press that started the class turned the button into "结束上课" (and
    // back when it ended): the second click of a double click is no new press.
    if (!_classButtonSettling) {
      _classButtonSettling = Clock::instance().createTimer();
      _classButtonSettling->setSingleShot(true);
    }
    _classButtonSettling->start(classButtonSettleTime);
  }
  _living = living;
  _classButton->setText(_living ? QStringLiteral("结束上课") : QStringLiteral("开始上课"));
}

void RoomBottomBar::paintEvent(QPaintEvent*) {
  if (!_desktop) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(0x1f, 0x1f, 0x1f));
}

// Returns true when the room can be used and false after showing the notice; callers go on only on
// true.
bool RoomBottomBar::showNotInitOverlayIfNeeded() {
  if (_scope.room.didLoadRtcEngine()) return true;
  EasyOverlay::instance().showOverlay(this, assets::roomAlert, false, 3, QStringLiteral("房间正在初始化，请稍候..."));
  return false;
}

// Stricter than cameraToggleOn: without an own stream the answer is false, whatever the mute flags
// say. It tells whether video is really being carried.
bool RoomBottomBar::cameraOn() const {
  const StreamPtr own = _scope.room.localCameraStream().value();
  return own && carriesVideo(own);
}

// The present state is the argument: a microphone that is on yields true, which mutes, and one
// that is off yields false, which unmutes.
void RoomBottomBar::muteLocalAudio() { _scope.room.muteLocalAudioStream(microphoneOn()); }

void RoomBottomBar::muteLocalVideo() {
  // Further presses are dropped until the request has ended, or a second one would toggle from a
  // state that is about to change.
  if (_cameraBusy) return;
  _cameraBusy = true;
  const bool mute = cameraToggleOn();
  if (mute) {
    _scope.room.stopPreview();
  } else {
    _scope.room.startPreview();
  }
  if (OverlayLayer* layer = OverlayLayer::current()) layer->showLoading();
  QPointer<RoomBottomBar> self(this);
  // The same handler serves success and failure. The overlay layer is looked up again here because
  // the one that showed the loading sign may no longer be current.
  const auto done = [self] {
    // A failed mute frees the toggle too, or the camera could never be switched again.
    if (RoomBottomBar* bar = self.data()) bar->_cameraBusy = false;
    if (OverlayLayer* layer = OverlayLayer::current()) layer->dismissLoading();
  };
  _scope.room.muteLocalVideoStream(mute).then(this, done).onFailed(this, done);
}

// Closed menus have deleted themselves and read as null here; if both were visible, the audio menu
// would win.
QMenu* RoomBottomBar::openMenu() const {
  for (QMenu* menu : {_audioMenu.data(), _cameraMenu.data()}) {
    if (menu && menu->isVisible()) return menu;
  }
  return nullptr;
}

// Marks the menu as open before anything is shown, so device changes during loading are noticed.
// Each opening takes a new generation number, and an answer that carries an older one is ignored.
// The flag and the arrow's highlight are cleared on failure or when the menu hides.
void RoomBottomBar::selectMic() {
  _audioMenuOpen = true;
  _audioArrow->setHighlighted(true);
  const int generation = ++_audioGeneration;
  QPointer<RoomBottomBar> self(this);
  // Shared by both requests, so either one failing resets the arrow. A stale failure changes
  // nothing, since a newer opening owns the state by then.
  const auto failed = [self, generation] {
    if (!self || generation != self->_audioGeneration) return;
    self->_audioMenuOpen = false;
    self->_audioArrow->setHighlighted(false);
    logW(self->_scope.logTag, QStringLiteral("audio device lists failed"));
  };
  _scope.room.getAudioDeviceList(AudioDeviceType::device_Input)
      .then(this,
            [this, generation, failed](const std::vector<DeviceInfoModel>& inputs) {
              if (generation != _audioGeneration) return;
              const int nIn = static_cast<int>(inputs.size());
              // The output list is requested after the input list has arrived, because the menu's
              // position depends on both counts.
              _scope.room.getAudioDeviceList(AudioDeviceType::device_Output)
                  .then(this,
                        [this, generation, nIn](const std::vector<DeviceInfoModel>& outputs) {
                          if (generation != _audioGeneration) return;
                          const int nOut = static_cast<int>(outputs.size());
                          // Measured only now, since the window may have been resized while the
                          // lists were loading.
                          const int arrowLeft = _audioArrow->mapTo(window(), QPoint(0, 0)).x();
                          QMenu* menu = makeMenu(this);
                          fillAudioMenu(menu);
                          // The counts leave out the system default rows, which audioMenuOrigin
                          // adds itself as its "+ 2".
                          showMenu(menu, audioMenuOrigin(arrowLeft, window()->height(), nIn, nOut), generation, true);
                        })
                  .onFailed(this, failed);
            })
      .onFailed(this, failed);
}

// Puts the system default in front of the room's two lists and stores them back, then builds the
// speaker section above the microphone section. A list that already began with that row would get
// it a second time.
void RoomBottomBar::fillAudioMenu(QMenu* menu) {
  const DeviceInfoModel systemDefault{RoomSystem::audioDeviceDefaultId, QStringLiteral("系统默认")};
  std::vector<DeviceInfoModel> inputs = _scope.room.audioInputDeviceList().value();
  inputs.insert(inputs.begin(), systemDefault);
  _scope.room.audioInputDeviceList().set(inputs);
  std::vector<DeviceInfoModel> outputs = _scope.room.audioOutputDeviceList().value();
  outputs.insert(outputs.begin(), systemDefault);
  _scope.room.audioOutputDeviceList().set(outputs);

  titleMenuItem(menu, assets::iconSpeaker, QStringLiteral("选择扬声器"));
  // The system default is the first row, so it becomes the choice when no speaker has been chosen
  // yet. The microphone section below works alike.
  addDeviceRows(menu, outputs, _scope.room.selectedOutputAudioDeviceId(), outputPrefix);
  dividerMenuItem(menu);
  titleMenuItem(menu, assets::iconMic, QStringLiteral("选择麦克风"));
  addDeviceRows(menu, inputs, _scope.room.selectedInputAudioDeviceId(), inputPrefix);
}

void RoomBottomBar::chooseAudio(const QString& value) {
  // An empty value means that the menu was dismissed without a choice.
  if (value.isEmpty()) return;
  if (value.startsWith(inputPrefix)) {
    // The input's system default is chosen like any microphone, as the output's is.
    const QString id = value.mid(inputPrefix.size());
    // The stored id is what marks the row the next time the menu opens; the call after it switches
    // the device.
    _scope.room.selectedInputAudioDeviceId() = id;
    _scope.room.setAudioDevice(AudioDeviceType::device_Input, id);
  } else if (value.startsWith(outputPrefix)) {
    const QString id = value.mid(outputPrefix.size());
    _scope.room.selectedOutputAudioDeviceId() = id;
    _scope.room.setAudioDevice(AudioDeviceType::device_Output, id);
  }
}

// Works like selectMic with a single request. It has its own generation counter, so opening one
// menu does not invalidate the other.
void RoomBottomBar::selectCamera() {
  _cameraMenuOpen = true;
  _cameraArrow->setHighlighted(true);
  const int generation = ++_cameraGeneration;
  QPointer<RoomBottomBar> self(this);
  _scope.room.getVideoDeviceList()
      .then(this,
            [this, generation](const std::vector<DeviceInfoModel>& cameras) {
              if (generation != _cameraGeneration) return;
              const int n = static_cast<int>(cameras.size());
              const int arrowLeft = _cameraArrow->mapTo(window(), QPoint(0, 0)).x();
              const auto& room = _scope.room.roomModel();
              logI(QStringLiteral("_selectCamera"),
                   QStringLiteral("content=") + QString::number(arrowLeft - 210) + QLatin1Char('=') +
                       (room ? printed(room->clientRole) : QString()) + QLatin1Char('=') +
                       (_scope.fold.fold() ? QStringLiteral("true") : QStringLiteral("false")));
              QMenu* menu = makeMenu(this);
              fillCameraMenu(menu);
              showMenu(menu, cameraMenuOrigin(arrowLeft, window()->height(), n), generation, false);
            })
      .onFailed(this, [self, generation] {
        if (!self || generation != self->_cameraGeneration) return;
        self->_cameraMenuOpen = false;
        self->_cameraArrow->setHighlighted(false);
        logW(self->_scope.logTag, QStringLiteral("camera list failed"));
      });
}

// Cameras have no system default row, and with only one section the ids need no prefix. If no
// camera has been chosen, the first one in the list becomes the stored choice.
void RoomBottomBar::fillCameraMenu(QMenu* menu) {
  titleMenuItem(menu, assets::cameraOn, QStringLiteral("选择摄像头"));
  addDeviceRows(menu, _scope.room.videoDeviceList().value(), _scope.room.selectedVideoDeviceId(), QString());
}

void RoomBottomBar::chooseCamera(const QString& value) {
  // Choosing the marked camera again does nothing, which avoids a needless device switch.
  if (value.isEmpty() || value == _scope.room.selectedVideoDeviceId()) return;
  _scope.room.selectedVideoDeviceId() = value;
  _scope.room.setVideoDevice(value);
}

void RoomBottomBar::showMenu(QMenu* menu, QPoint windowOrigin, int generation, bool audio) {
  (audio ? _audioMenu : _cameraMenu) = menu;
  // Shared by the two handlers below: triggered fills it and the finishing call reads it. It stays
  // empty when the menu is dismissed.
  auto chosen = std::make_shared<QString>();
  connect(menu, &QMenu::triggered, this, [chosen](QAction* action) { *chosen = action->data().toString(); });
  // A chosen row hides the menu before it reports the choice; finish once both have happened.
  connect(menu, &QMenu::aboutToHide, this, [this, chosen, generation, audio] {
    QMetaObject::invokeMethod(
        this,
        [this, chosen, generation, audio] {
          // A menu closed by closeAndReopen is already stale here. Its choice is dropped, and the
          // open flag and highlight stay set for the menu that is about to replace it.
          if (generation != (audio ? _audioGeneration : _cameraGeneration)) return;
          if (audio) {
            _audioMenuOpen = false;
            _audioArrow->setHighlighted(false);
            chooseAudio(*chosen);
          } else {
            _cameraMenuOpen = false;
            _cameraArrow->setHighlighted(false);
            chooseCamera(*chosen);
          }
        },
        Qt::QueuedConnection);
  });
  // The menu is placed from the window's size; when the window changes size
  // (maximised, restored) it would stand away from its arrow.
  window()->installEventFilter(this);
  // popup returns at once, so the result arrives through the signals above. It expects screen
  // coordinates, while the origin is relative to the window.
  menu->popup(window()->mapToGlobal(windowOrigin));
}

// Closing here keeps the generation, so the finishing call clears the flag and the highlight as
// after a normal dismissal. The event itself is passed on and the window handles it as usual.
bool RoomBottomBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    for (QMenu* menu : {_audioMenu.data(), _cameraMenu.data()}) {
      if (menu && menu->isVisible()) menu->close();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Raising the generation turns pending answers and timers stale. If an opening has number 3, this
// makes it 4, and the timer calls selectMic only while 4 still stands; that opening then takes 5.
// A second refresh during the delay raises the number first, so the earlier timer does nothing.
void RoomBottomBar::closeAndReopen(bool audio) {
  // The opening in progress, or the open menu, is made stale and closed; only
  // the menu this bar opened is closed.
  int& generation = audio ? _audioGeneration : _cameraGeneration;
  ++generation;
  const int reopening = generation;
  QPointer<QMenu> menu = audio ? _audioMenu : _cameraMenu;
  if (menu) menu->close();
  Clock::instance().singleShot(reopenDelay, this, [this, audio, reopening] {
    if (reopening != (audio ? _audioGeneration : _cameraGeneration)) return;
    if (audio) {
      selectMic();
    } else {
      selectCamera();
    }
  });
}

void RoomBottomBar::onAudioDeviceInputChange(const QString& deviceName) {
  EasyOverlay::instance().showOverlay(this, assets::commonAlert, true, 3,
                                      QStringLiteral("正在使用") + deviceName + QStringLiteral("输入设备"));
}

// Any change other than the loss of the chosen camera just refreshes an open menu. When the chosen
// camera is removed, the video is muted, the first remaining camera takes its place, and then the
// menu is refreshed.
void RoomBottomBar::onVideoDeviceChanged(const QString& deviceId, bool removed) {
  const auto reopenMenu = [this] {
    if (_cameraMenuOpen) closeAndReopen(false);
  };
  if (!removed || deviceId != _scope.room.selectedVideoDeviceId()) {
    reopenMenu();
    return;
  }
  // muteLocalVideo is a toggle, so it may be called only while the stream carries video; otherwise
  // it would turn the camera on.
  if (cameraOn()) muteLocalVideo();
  QPointer<RoomBottomBar> self(this);
  _scope.room.getVideoDeviceList()
      .then(this,
            [this, reopenMenu](const std::vector<DeviceInfoModel>& cameras) {
              // With no camera left the stored choice remains. With one left, it is selected, but
              // nothing here switches the video back on.
              if (!cameras.empty()) {
                _scope.room.selectedVideoDeviceId() = cameras.front().deviceId;
                _scope.room.setVideoDevice(cameras.front().deviceId);
              }
              reopenMenu();
            })
      .onFailed(this, [self] {
        // The menu is refreshed on failure as well, since its rows still show the list from before
        // the change.
        if (self && self->_cameraMenuOpen) self->closeAndReopen(false);
      });
}

// The order of the checks matters: the user's own share is tested before shareStream, so that a
// press ends it and does not report that someone is already sharing. A new share starts only when
// neither is present.
void RoomBottomBar::screenShareAction() {
  if (_scope.room.isReconnecting()) {
    Toast::show(QStringLiteral("正在联网，请稍后重试！"));
    return;
  }
  // The confirmation uses the room and not the bar, so it does not depend on the bar still being
  // there; the room must outlive the dialog.
  RoomSystemApi* room = &_scope.room;
  if (_scope.room.isScreenSharing().value()) {
    InfoDialog::open(this, QStringLiteral("确定要结束共享吗?"), QStringLiteral("确定"),
                     [room] { room->stopScreenSharing(); });
    return;
  }
  if (!_scope.room.shareStream().value()) {
    if (_desktop) {
      RoomScreenShareDialog::open(this, _scope.room);
    } else {
      // The mobile path names no source to share, while the desktop path lets a dialog start from
      // the room.
      _scope.room.startScreenSharing(std::nullopt);
    }
    return;
  }
  InfoDialog::open(this, QStringLiteral("当前有人正在共享文件，无法发起新的共享"), QStringLiteral("确定"), {}, true);
}

// Ends a live class after a confirmation, or starts one when the connection and the push address
// are there. Ending is not held back by a reconnect; starting is.
void RoomBottomBar::classButtonAction() {
  RoomSystemApi* room = &_scope.room;
  if (_living) {
    logD(_scope.logTag, QStringLiteral("leave room"));
    // The page may be gone by the time the dialog is confirmed. The room is still stopped and left
    // then, and only closing the page is skipped.
    QPointer<QWidget> page(_scope.page);
    InfoDialog::open(this, QStringLiteral("您确定要结束上课吗?"), QStringLiteral("确定"), [room, page] {
      room->stopLiveVideo();
      room->leaveRoom();
      if (page) closePage(page);
    });
    return;
  }
  if (_scope.room.isReconnecting()) {
    Toast::show(QStringLiteral("正在联网，请稍后重试！"));
    return;
  }
  const auto& model = _scope.room.roomModel();
  // A missing room model and a missing address end in the same refusal below.
  const std::optional<QString> pushAddress = model ? model->roomInfo->livePushAddr : std::nullopt;
  if (!pushAddress || pushAddress->isEmpty()) {
    // Without the backend's push address the broadcast would go nowhere while
    // the class showed as live: refuse, and ask for the address again.
    Toast::show(QStringLiteral("未获取到直播推流地址，暂时无法开始上课"));
    if (_scope.refreshLiveInfo) _scope.refreshLiveInfo();
    return;
  }
  EasyOverlay::instance().showOverlay(this, assets::commonAlert, true, 3, QStringLiteral("已开始上课"));
  _scope.room.startLiveVideo();
  // Refreshes the label and the settling time at once if the live state has already changed. A
  // later notification with the same value then finds no difference and does not restart the
  // timer.
  rebuildClassButton();
}

}  // namespace kelvo::classroom_ui
