// The classroom page: joins the room, tells the teacher what happens in it
// (loading, notices, dialogs, toasts), starts the camera and the remote
// videos once the channel is joined, and frames the top bar, the video area,
// the bottom bar and, on mobile, the member drawer. On the desktop it offers
// push-to-talk with the space key and guards the window against closing.
#pragma once

#include "classroom/room/room_system_listener.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/push_to_talk.h"
#include "classroom_ui/room/room_scope.h"
#include "core/models/teacher_course_models.h"
#include "core/models/user_models.h"
#include "core/services/app_lifecycle.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace kelvo::classroom_ui {

class ControlModel;
class EndDrawer;
class FoldModel;
class RoomBottomBar;
class RoomContent;
class RoomSideBarMobile;
class RoomSystemApi;
class RoomTopBar;

RoomSystemApi& roomSystemApi();

class Room : public QWidget, public classroom::RoomSystemListener {
  Q_OBJECT
public:
  // The course pages pass the title "Kelvo", the tag "[RoomUI] " and the
  // room's course id, after preparing the room system with the room.
  Room(const QString& title, const QString& tag, const QString& courseId, RoomSystemApi& room = roomSystemApi(),
       QWidget* parent = nullptr);
  ~Room() override;

  void onRoomSystemEvent(classroom::RoomSystemListenerType type, const classroom::RoomEventPayload& payload) override;

  QString title() const { return _title; }
  ControlModel& controlModel() { return *_control; }
  FoldModel& foldModel() { return *_fold; }
  RoomTopBar* topBar() const { return _topBar; }
  RoomContent* content() const { return _content; }
  RoomBottomBar* bottomBar() const { return _bottomBar; }
  // Mobile layout only; null on the desktop.
  EndDrawer* memberDrawer() const { return _drawer; }
  const std::optional<LiveInfo>& liveInfo() const { return _liveInfo; }
  const EasyOverlay::Entry& reconnectNotice() const { return _reconnectNotice; }
  InfoDialog* openUnmuteDialog() const { return _unmuteDialog; }

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildDesktop();
  void buildMobile();
  void initLiveInfo();
  void takeFocusWhenOnTop();
  void installCloseGuard();
  QFuture<bool> askBeforeWindowCloses();
  void onJoinChannel();
  void onRoomSystemError(const QString& reason);
  void onAllAudioMuteStatusChanged(bool muted);
  void onLostConnect();
  void onReconnectSuccess();
  void onReconnectFailed();
  void onUserKickout();
  void setMicrophoneOpen(bool open);
  void closePageLater();
  void showNotice(const QString& icon, bool centred, int seconds, const QString& text);
  bool localStreamCarriesAudio() const;
  void lifecycleChanged(AppLifecycleState state);

  QString _title;
  QString _tag;
  QString _courseId;
  RoomSystemApi& _room;
  ControlModel* _control;  // children
  FoldModel* _fold;
  std::unique_ptr<RoomScope> _scope;
  RoomTopBar* _topBar = nullptr;
  RoomContent* _content = nullptr;
  RoomBottomBar* _bottomBar = nullptr;
  EndDrawer* _drawer = nullptr;
  RoomSideBarMobile* _sideBar = nullptr;
  bool _desktop;
  bool _shownOnce = false;
  EasyOverlay::Entry _reconnectNotice;
  QPointer<InfoDialog> _unmuteDialog;
  std::optional<UserInfo> _userInfo;
  std::optional<LiveInfo> _liveInfo;
  PushToTalk _pushToTalk;
  bool _spaceHintShown = false;
  bool _pausedVideo = false;
  bool _observingLifecycle = false;
};

}  // namespace kelvo::classroom_ui
