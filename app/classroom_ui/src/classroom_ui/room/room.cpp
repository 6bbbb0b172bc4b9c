/*
 * Runs the classroom page as a listener on the room system: the constructor registers and starts
 * joining, and later steps follow from events. onJoinRoom asks for the channel, onJoinChannel sets
 * up the streams and takes the loading layer away, and a failed join or reconnect leaves the room
 * and closes the page after a delay. The bars and the video area share one RoomScope. Dialog and
 * window callbacks that need the page hold a QPointer, since they can run after it is deleted. The
 * destructor takes back what was set outside the page: listener, notices, screen settings and
 * window-close handler.
 */
#include "classroom_ui/room/room.h"

#include "classroom/models/cached_settings.h"
#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/bars/room_bottom_bar.h"
#include "classroom_ui/bars/room_top_bar.h"
#include "classroom_ui/content/room_content.h"
#include "classroom_ui/dialogs/alert_dialog.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/drawer/end_drawer.h"
#include "classroom_ui/drawer/room_side_bar_mobile.h"
#include "classroom_ui/room/close_page.h"
#include "classroom_ui/room/control_model.h"
#include "classroom_ui/room/fold_model.h"
#include "classroom_ui/room/room_system_api.h"
#include "core/log/log.h"
#include "core/net/net_work_api_manager.h"
#include "core/net/response_data.h"
#include "core/services/clock.h"
#include "core/services/keep_awake.h"
#include "core/services/platform.h"
#include "core/services/screen_orientation.h"
#include "core/services/window_close_hook.h"
#include "core/services/window_utils.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"
#include "core/views/overlay_layer.h"
#include "core/views/toast.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <chrono>

namespace kelvo::classroom_ui {

namespace {

using classroom::RoomSystemListenerType;
using classroom::StreamType;
using namespace std::chrono_literals;

// Used by resizeEvent only; the desktop layout takes the bars' heights from its column layout.
constexpr int mobileTopBarHeight = 50;
constexpr int mobileBottomBarHeight = 46;

// Called after a join, on an error and from the destructor, so it must accept a missing overlay
// layer and a loading layer that is already gone.
void dismissLoading() {
  if (OverlayLayer* layer = OverlayLayer::current(); layer && layer->isLoadingShown()) layer->dismissLoading();
}

QString lifecycleName(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed: return QStringLiteral("AppLifecycleState.resumed");
    case AppLifecycleState::inactive: return QStringLiteral("AppLifecycleState.inactive");
    case AppLifecycleState::paused: return QStringLiteral("AppLifecycleState.paused");
  }
  // Reached only by a value outside the three named states; the log then shows no name.
  return {};
}

}  // namespace

// The order of steps matters: the scope exists before the widgets that take it, and the listener
// is added before joinRoom so that no join event is missed. Push-to-talk gets two callbacks, one
// reading the mute state and one switching the microphone.
Room::Room(const QString& title, const QString& tag, const QString& courseId, RoomSystemApi& room, QWidget* parent)
    : QWidget(parent), _title(title), _tag(tag), _courseId(courseId), _room(room), _control(new ControlModel(this)),
      _fold(new FoldModel(this)), _desktop(isDeskTop()),
      _pushToTalk([&room] { return room.isMuteLocalAudioStream(); }, [this](bool open) { setMicrophoneOpen(open); }) {
  // A QWidget subclass paints a style sheet background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground);
  // Qt style sheets write the namespace separator as two dashes. The class selector keeps the
  // black off the child widgets.
  setStyleSheet(QStringLiteral("kelvo--classroom_ui--Room { background: black; }"));
  // openMemberDrawer starts empty. buildMobile fills it in once the drawer exists; on the desktop
  // it stays empty, and calling an empty std::function throws.
  _scope = std::make_unique<RoomScope>(RoomScope{this, _room, *_control, *_fold, _tag, {}, [this] { initLiveInfo(); }});
  if (_desktop) {
    buildDesktop();
  } else {
    buildMobile();
  }

  _room.addListener(this);
  _room.joinRoom();
  initLiveInfo();
  if (!_desktop) {
    KeepAwake::instance().keepScreenOn();
    // A desktop window has no system bars to hide; it turns itself to landscape.
    Clock::instance().singleShot(100ms, this, [this] { requestLandscape(this); });
    _control->startTimer();
  }
  if (OverlayLayer* layer = OverlayLayer::current()) layer->showLoading();
  installCloseGuard();
}

// The child objects are deleted later, by the QWidget destructor, so _control is still there when
// its timer is stopped.
Room::~Room() {
  dismissLoading();
  _room.removeListener(this);
  EasyOverlay::instance().removeAll();
  if (!_desktop) {
    _control->stopTimer();
    requestPortrait(this);
    KeepAwake::instance().letScreenSleep();
  }
  // Replaces the handler from installCloseGuard, so the question about ending the class goes with
  // the page.
  WindowCloseHook::setHandler({});
}

void Room::buildDesktop() {
  // Key events reach only a widget that has the focus, and push-to-talk depends on them.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _topBar = new RoomTopBar(*_scope, this);
  _content = new RoomContent(*_scope, this);
  _bottomBar = new RoomBottomBar(*_scope, this);
  column->addWidget(_topBar);
  column->addWidget(_content, 1);
  column->addWidget(_bottomBar);
}

// There is no layout here: resizeEvent places the parts over each other. Siblings created later
// lie on top, so the bars cover the video and the drawer covers them all.
void Room::buildMobile() {
  _content = new RoomContent(*_scope, this);
  connect(_content, &RoomContent::tapped, this, [this] { _control->setIsShow(!_control->isShow()); });
  _topBar = new RoomTopBar(*_scope, this);
  _bottomBar = new RoomBottomBar(*_scope, this);
  _drawer = new EndDrawer(this);
  _sideBar = new RoomSideBarMobile(*_scope, _drawer);
  _drawer->setContent(_sideBar);
  _scope->openMemberDrawer = [this] { _drawer->open(); };
}

void Room::resizeEvent(QResizeEvent*) {
  if (_desktop) return;
  _content->setGeometry(rect());
  _topBar->setGeometry(0, 0, width(), mobileTopBarHeight);
  // Keeps the bar at the lower edge over the content: in a page 360 high its top is at 360 - 46 =
  // 314.
  _bottomBar->setGeometry(0, height() - mobileBottomBarHeight, width(), mobileBottomBarHeight);
  _drawer->setGeometry(rect());
}

void Room::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it reappears. Without this flag routesChanged would be
  // connected again and takeFocusWhenOnTop would run several times per change.
  if (_shownOnce) return;
  _shownOnce = true;
  setTitle(window(), _title);
  // The page is left only through its own controls.
  if (Navigator* navigator = Navigator::of(this)) {
    navigator->setWillPop(this, [] { return false; });
    // A click in a dialog gives the focus to the navigator; push-to-talk must
    // work again as soon as the dialog is gone, without a click on the page.
    if (_desktop) connect(navigator, &Navigator::routesChanged, this, &Room::takeFocusWhenOnTop);
  }
  if (_desktop) setFocus(Qt::OtherFocusReason);
}

void Room::takeFocusWhenOnTop() {
  const Navigator* navigator = Navigator::of(this);
  // The top-page test keeps this page from pulling the focus away from another page above it.
  if (navigator && navigator->topPage() == this && !hasFocus()) setFocus(Qt::OtherFocusReason);
}

// Runs at construction and again whenever a part calls the scope's refreshLiveInfo. Without a user
// or a selected identity it only logs, and an address fetched earlier stays in place.
void Room::initLiveInfo() {
  _userInfo = UserManager::instance().userInfo();
  if (!_userInfo || !_userInfo->selectUserEdu) {
    logW(_tag, QStringLiteral("no signed-in identity: no live push address"));
    return;
  }
  const UserEdu& edu = *_userInfo->selectUserEdu;
  NetWorkApiManager::getPushUrl(_courseId, edu.schoolId.value_or(QString()), edu.userNumber())
      .then(this,
            [this](const LiveInfo& info) {
              _liveInfo = info;
              // The room model can be absent when the answer arrives; _liveInfo keeps the answer
              // in either case.
              if (const auto& room = _room.roomModel()) room->roomInfo->livePushAddr = info.pushInfo.url;
            })
      .onFailed(this, [this](const ResponseData& error) {
        // Takes only failures thrown as ResponseData; the handler after it has no argument and so
        // catches everything else.
        logW(_tag, QStringLiteral("live push address failed: ") + error.msg);
      })
      .onFailed(this, [this] { logW(_tag, QStringLiteral("live push address failed")); });
}

void Room::installCloseGuard() {
  QPointer<Room> self(this);
  WindowCloseHook::setHandler([self]() -> QFuture<bool> {
    // With the page gone there is no class left to ask about, so the window may close at once.
    if (!self) return QtFuture::makeReadyFuture(true);
    return self->askBeforeWindowCloses();
  });
}

QFuture<bool> Room::askBeforeWindowCloses() {
  QPointer<Room> self(this);
  // Continued on the application, not on the page: a page deleted under the
  // question (its routes replaced) still owes the window an answer, or the
  // window would wait for it for ever.
  return AlertDialog::ask(this, QStringLiteral("您确定要结束上课吗?")).then(qApp, [self](bool close) {
    // The window's end is the end of the class: without this the merged push,
    // the status reports and the signalling session would outlive it.
    if (close && self) {
      const auto& room = self->_room.roomModel();
      // A running broadcast is stopped before the room is left. If the answer is no, neither call
      // is made and the window gets false.
      if (room && room->roomInfo->living.value()) self->_room.stopLiveVideo();
      self->_room.leaveRoom();
    }
    return close;
  });
}

// std::get_if gives null when the payload holds another type. An error without text is still
// handled, with an empty reason, while a mute event without its flag is dropped.
void Room::onRoomSystemEvent(RoomSystemListenerType type, const classroom::RoomEventPayload& payload) {
  switch (type) {
    case RoomSystemListenerType::onJoinRoom: _room.joinChannel(); break;
    case RoomSystemListenerType::onJoinChannel: onJoinChannel(); break;
    case RoomSystemListenerType::onError: {
      const QString* reason = std::get_if<QString>(&payload);
      onRoomSystemError(reason ? *reason : QString());
      break;
    }
    case RoomSystemListenerType::onStartScreenSharing:
      showNotice(assets::commonAlert, false, 5,
                 QStringLiteral("文件共享成功，过程中如果全屏放映或者结束放映，请重新选择共享窗口"));
      break;
    case RoomSystemListenerType::onShareWindowNotExist: Toast::show(QStringLiteral("窗口不存在，共享已关闭")); break;
    case RoomSystemListenerType::onUserKickout: onUserKickout(); break;
    case RoomSystemListenerType::onStopUserShare:
      showNotice(assets::commonAlert, false, 3, QStringLiteral("主持人结束了您的共享"));
      break;
    case RoomSystemListenerType::onStopUserMic:
      showNotice(assets::commonAlert, false, 3, QStringLiteral("主持人关闭了您的麦克风"));
      break;
    case RoomSystemListenerType::onStopUserCamera:
      showNotice(assets::commonAlert, false, 3, QStringLiteral("主持人关闭了您的摄像头"));
      break;
    case RoomSystemListenerType::onAllAudioMuteStatusChanged:
      if (const bool* muted = std::get_if<bool>(&payload)) onAllAudioMuteStatusChanged(*muted);
      break;
    case RoomSystemListenerType::onLostConnect: onLostConnect(); break;
    case RoomSystemListenerType::onReconnectSuccess: onReconnectSuccess(); break;
    case RoomSystemListenerType::onReconnectFailed: onReconnectFailed(); break;
    default: break;
  }
}

// Applies the cached camera and microphone choices, then adds the own stream, the other cameras
// and a share that is already running. The loading layer goes only after that.
void Room::onJoinChannel() {
  const CacheModel settings = classroom::cachedSettings();
  if (!settings.setting.enableCamera) {
    _room.stopPreview();
    _room.muteLocalVideoStream(true);
  } else {
    _room.startPreview();
  }
  _room.addLocalCameraStream();
  if (!settings.setting.enableMic) _room.muteLocalAudioStream(true);
  const auto& room = _room.roomModel();
  const QString ownUserId = room ? room->userId : QString();
  // A copy: setting up a stream may change the list.
  const std::vector<classroom::StreamRef> streams = _room.cameraStreams().value();
  for (const classroom::StreamRef& entry : streams) {
    const classroom::StreamPtr stream = entry ? entry->value() : nullptr;
    // Skips empty entries and the teacher's own stream, which addLocalCameraStream has already
    // handled.
    if (stream && stream->userId != ownUserId) _room.addRemoteStream(stream);
  }
  const classroom::StreamPtr share = _room.shareStream().value();
  // A share under the room's own share stream name comes from this side and is not added as a
  // remote one.
  if (share && room && share->streamName != room->shareStreamName.value_or(QString())) _room.addRemoteStream(share);
  dismissLoading();
  // The channel can be joined more than once; a second connection would run lifecycleChanged twice
  // per change.
  if (!_observingLifecycle) {
    _observingLifecycle = true;
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &Room::lifecycleChanged);
  }
  _topBar->refresh();
}

// Only an error before the RTC engine has loaded counts as a failed join. Later errors return here
// and leave the page open.
void Room::onRoomSystemError(const QString& reason) {
  if (_room.didLoadRtcEngine()) return;
  dismissLoading();
  Toast::show(QStringLiteral("加入房间失败: ") + reason);
  _room.leaveRoom();
  closePageLater();
}

void Room::onUserKickout() {
  QPointer<Room> self(this);
  InfoDialog::open(
      this, QStringLiteral("主持人已将您移出会议"), QStringLiteral("确定"),
      [self] {
        if (self) closePage(self);
      },
      true);
}

// Muting is applied at once, but unmuting never opens the microphone by itself: the teacher is
// asked, unless the local stream already carries audio.
void Room::onAllAudioMuteStatusChanged(bool muted) {
  if (muted) {
    // A question left from an earlier unmute could otherwise open the microphone against the new
    // mute.
    if (_unmuteDialog) _unmuteDialog->dismiss();
    _room.muteLocalAudioStream(true);
    showNotice(assets::commonAlert, false, 3, QStringLiteral("主持人已开启全体静音"));
    return;
  }
  if (localStreamCarriesAudio()) {
    showNotice(assets::commonAlert, false, 3, QStringLiteral("主持人已解除全体静音"));
    return;
  }
  // The button needs only the room system, so it captures that and not the page; the closing
  // callback does touch the page and checks it first.
  RoomSystemApi* room = &_room;
  QPointer<Room> self(this);
  _unmuteDialog = InfoDialog::open(
      this, QStringLiteral("主持人已解除全体静音"), QStringLiteral("开启麦克风"), [room] { room->muteLocalAudioStream(false); },
      false, [self] {
        if (Room* page = self.data()) page->_unmuteDialog = nullptr;
      });
}

void Room::onLostConnect() {
  logI(_tag, QStringLiteral("room server reconnect start"));
  // Removes a notice from an earlier loss first, so repeated losses do not pile up notices.
  EasyOverlay::instance().removeOverlay(_reconnectNotice);
  // The entry is kept, which showNotice does not do, because the success and failure handlers must
  // take this notice down themselves.
  _reconnectNotice = EasyOverlay::instance().showOverlay(this, assets::roomWarning, true, -1,
                                                         QStringLiteral("服务器已断开，正在重连..."));
}

void Room::onReconnectSuccess() {
  EasyOverlay::instance().removeOverlay(_reconnectNotice);
  _reconnectNotice = {};
  showNotice(assets::roomSuccess, true, 3, QStringLiteral("服务器连接成功"));
  _topBar->refresh();
  logI(_tag, QStringLiteral("room server reconnect success"));
}

// Gives up the class on this side: the room is left at once, while the page stays two more seconds
// with the notice.
void Room::onReconnectFailed() {
  logI(_tag, QStringLiteral("room server reconnect failed"));
  EasyOverlay::instance().removeOverlay(_reconnectNotice);
  _reconnectNotice = {};
  // Notices stand under dialogs: an open question would hide why the page
  // goes. A page that is going needs no answer, so its questions close first
  // (a window-close question as if kept).
  closeRoutesAbove(this);
  showNotice(assets::roomWarning, true, 3, QStringLiteral("服务器连接失败"));
  _room.leaveRoom();
  closePageLater();
}

void Room::closePageLater() {
  Clock::instance().singleShot(2s, this, [this] { closePage(this); });
}

void Room::showNotice(const QString& icon, bool centred, int seconds, const QString& text) {
  EasyOverlay::instance().showOverlay(this, icon, centred, seconds, text);
}

bool Room::localStreamCarriesAudio() const {
  // Judges by the type of the local stream, not by the mute flag; with no local stream the answer
  // is false.
  const classroom::StreamPtr own = _room.localCameraStream().value();
  return own && (own->streamType == StreamType::audioOnly || own->streamType == StreamType::audioAndVideo);
}

// Push-to-talk calls this with true to speak and false to stop. The first time it closes the
// microphone, the space key hint appears, once per page.
void Room::setMicrophoneOpen(bool open) {
  const bool mute = !open;
  if (mute && !_spaceHintShown) {
    _spaceHintShown = true;
    showNotice(assets::commonAlert, true, 2, QStringLiteral("按住空格键暂时解除静音"));
  }
  _room.muteLocalAudioStream(mute);
}

void Room::keyPressEvent(QKeyEvent* event) {
  // On mobile the first test ends the check and push-to-talk is not consulted. Keys it does not
  // handle go on to QWidget, so they can still reach the parent.
  if (!_desktop || !_pushToTalk.handle(event)) QWidget::keyPressEvent(event);
}

void Room::keyReleaseEvent(QKeyEvent* event) {
  if (!_desktop || !_pushToTalk.handle(event)) QWidget::keyReleaseEvent(event);
}

void Room::lifecycleChanged(AppLifecycleState state) {
  logI(_tag, QStringLiteral("lifecycle changed ") + lifecycleName(state));
  if (Platform::kind() != PlatformKind::android) return;
  // Remembers that the pause itself muted the video. If the camera was already off, _pausedVideo
  // stays false and resuming does not turn it on.
  if (state == AppLifecycleState::paused && !_room.isMuteLocalVideoStream()) {
    _pausedVideo = true;
    _room.muteLocalVideoStream(true);
  } else if (state == AppLifecycleState::resumed && _pausedVideo) {
    _room.muteLocalVideoStream(false);
    _pausedVideo = false;
  }
}

}  // namespace kelvo::classroom_ui
