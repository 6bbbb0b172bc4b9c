// The mobile classroom's member drawer: the guests with the state of their
// microphone and camera, the room-wide mute switch, and per guest the host's
// operations (end the share, stop the video or the audio, remove from the
// room), each confirmed first.
#pragma once

#include "classroom/models/room_user_model.h"
#include "classroom_ui/room/room_scope.h"
#include "classroom_ui/widgets/subscriptions.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelvo::classroom_ui {

class MemberRow;

// The user's camera stream: the last of its streams in camera mode, if any.
classroom::StreamRef userCameraStream(const classroom::RoomUserModel& user);

class RoomSideBarMobile : public QWidget {
  Q_OBJECT
public:
  static constexpr int drawerWidth = 320;

  RoomSideBarMobile(RoomScope& scope, QWidget* parent = nullptr);

  QString headerText() const;
  std::vector<MemberRow*> rows() const { return _rows; }
  QPushButton* muteAllButton() const { return _muteAll; }
  QPushButton* unmuteAllButton() const { return _unmuteAll; }

  // The confirmations of the room-wide buttons.
  void muteAll(bool mute);
  // The management dialog of one user.
  void openManager(const classroom::RoomUserPtr& user);

private:
  void rebuildRows();
  void rebuildRoomButtons();

  RoomScope& _scope;
  QLabel* _header;
  QWidget* _list;
  QVBoxLayout* _listLayout;
  std::vector<MemberRow*> _rows;
  QPushButton* _muteAll;
  QPushButton* _unmuteAll;
  Subscriptions _subscriptions;
  Subscriptions _userSubscriptions;
};

// One guest of the drawer: avatar, name, microphone and camera; a press opens
// the management dialog.
class MemberRow : public QWidget {
  Q_OBJECT
public:
  MemberRow(classroom::RoomUserPtr user, QWidget* parent = nullptr);

  const classroom::RoomUserPtr& user() const { return _user; }
  QString nickname() const;
  QString micIcon() const { return _micIcon; }
  QString cameraIcon() const { return _cameraIcon; }

Q_SIGNALS:
  void pressed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void refresh();

  classroom::RoomUserPtr _user;
  QString _micIcon;
  QString _cameraIcon;
  bool _down = false;
  Subscriptions _subscriptions;
};

}  // namespace kelvo::classroom_ui
