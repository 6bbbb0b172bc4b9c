// The host's operations on one guest of the mobile member drawer: end the
// guest's share, stop the video, stop the audio, remove from the room. A row
// is enabled while its operation applies (following the live streams); a
// pressed row closes this dialog and asks for confirmation.
#pragma once

#include "classroom/models/room_user_model.h"
#include "classroom_ui/widgets/subscriptions.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QPushButton;

namespace kelvo::classroom_ui {

class RoomSystemApi;

class MemberManagerDialog : public QWidget {
  Q_OBJECT
public:
  enum Operation { stopShare, stopVideo, stopAudio, remove };

  MemberManagerDialog(classroom::RoomUserPtr user, RoomSystemApi& room, QWidget* parent = nullptr);

  static QPointer<MemberManagerDialog> open(QWidget* context, classroom::RoomUserPtr user, RoomSystemApi& room);

  QPushButton* operationButton(Operation operation) const { return _rows[operation]; }
  QPushButton* closeButton() const { return _close; }
  void press(Operation operation);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();

  classroom::RoomUserPtr _user;
  RoomSystemApi& _room;
  classroom::StreamRef _camera;
  std::array<QPushButton*, 4> _rows{};
  QPushButton* _close;
  Subscriptions _subscriptions;
};

}  // namespace kelvo::classroom_ui
