/*
 * Builds a fixed-size box with a header and one button per guest operation. Changes of the share
 * stream and of the guest's camera stream run refresh(), which decides which buttons are enabled.
 * A click goes through press(), which first pops this dialog and then opens a confirmation on the
 * same navigator. The room is called only from the confirmation's callback, by which time this
 * dialog may be gone.
 */
#include "classroom_ui/drawer/member_manager_dialog.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/drawer/room_side_bar_mobile.h"
#include "classroom_ui/room/room_system_api.h"
#include "core/views/navigator.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kelvo::classroom_ui {

namespace {

using classroom::StreamType;

// Header, separator and four rows take 56 + 1 + 4 * 44 = 233 of the 250 pixels in height.
constexpr QSize dialogSize(300, 250);
constexpr int headerHeight = 56;
constexpr int rowHeight = 44;

struct OperationRow {
  const char* text;
  QLatin1StringView icon;
  const char* confirmation;
};

// Indexed by Operation, as are the buttons in _rows, so the order here must match the enum: entry
// 2 is stopAudio in both.
const OperationRow operationRows[] = {
    {"结束共享", assets::managerCloseSharedMobile, "确定要结束嘉宾的屏幕共享吗？"},
    {"停止视频", assets::cameraOffMobile, "确定要停止嘉宾的视频吗？"},
    {"停止音频", assets::micOffMobile, "确定要停止嘉宾的音频吗？"},
    {"移出会议", assets::managerRemoveMobile, "确定要把嘉宾移出会议吗？"},
};

}  // namespace

// _camera is picked once, from the member _user, because the parameter has been moved from by
// then. The user must not be null here; open() checks that.
MemberManagerDialog::MemberManagerDialog(classroom::RoomUserPtr user, RoomSystemApi& room, QWidget* parent)
    : QWidget(parent), _user(std::move(user)), _room(room), _camera(userCameraStream(*_user)),
      _close(new QPushButton(this)) {
  setFixedSize(dialogSize);
  auto* avatar = new QLabel(this);
  avatar->setPixmap(roomImage(assets::commonDefaultUser, 36));
  avatar->setGeometry(16, (headerHeight - 36) / 2, 36, 36);
  auto* name = new QLabel(this);
  QFont nameFont = name->font();
  nameFont.setPixelSize(16);
  name->setFont(nameFont);
  name->setStyleSheet(QStringLiteral("color: black;"));
  name->setText(QFontMetrics(nameFont).elidedText(_user->nickname, Qt::ElideRight, 100));
  name->setGeometry(16 + 36 + 10, 0, 100, headerHeight);
  _close->setIcon(roomIcon(assets::commonCloseBlack, 16));
  _close->setFlat(true);
  _close->setFocusPolicy(Qt::NoFocus);
  _close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  _close->setGeometry(width() - 16 - 24, (headerHeight - 24) / 2, 24, 24);
  connect(_close, &QPushButton::clicked, this, [this] { navigatorPop(this); });

  for (int i = 0; i < 4; ++i) {
    auto* row = new QPushButton(this);
    row->setFocusPolicy(Qt::NoFocus);
    row->setFlat(true);
    row->setText(QString::fromUtf8(operationRows[i].text));
    row->setGeometry(0, headerHeight + 1 + i * rowHeight, width(), rowHeight);
    auto* icon = new QLabel(row);
    icon->setPixmap(roomImage(operationRows[i].icon, 20));
    icon->setGeometry(width() - 16 - 20, (rowHeight - 20) / 2, 20, 20);
    // The icon lies on top of the button, so mouse events are passed through it to the row.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; border: none; "
                                      "font-size: 14px; color: black; background: transparent; }"
                                      "QPushButton:disabled { color: rgba(153,153,153,204); }"
                                      "QPushButton:pressed { background: #f2f3f5; }"));
    connect(row, &QPushButton::clicked, this, [this, i] { press(static_cast<Operation>(i)); });
    _rows[static_cast<std::size_t>(i)] = row;
  }

  _subscriptions.watch(_room.shareStream(), [this] { refresh(); });
  // A guest without a camera stream has nothing to follow here, and the video and audio rows stay
  // disabled.
  if (_camera) _subscriptions.watch(_camera, *_camera, [this] { refresh(); });
  refresh();
}

// Returns an empty pointer when there is no navigator or no user. Otherwise the result turns null
// by itself once the dialog is destroyed.
QPointer<MemberManagerDialog> MemberManagerDialog::open(QWidget* context, classroom::RoomUserPtr user,
                                                        RoomSystemApi& room) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator || !user) return {};
  auto* dialog = new MemberManagerDialog(std::move(user), room);
  navigator->showDialog(dialog, true);
  return dialog;
}

void MemberManagerDialog::refresh() {
  const classroom::StreamPtr share = _room.shareStream().value();
  const classroom::StreamPtr camera = _camera ? _camera->value() : nullptr;
  // An empty optional equals no stream type, so a missing camera disables both rows below. With
  // audioOnly, stopping the video is disabled and stopping the audio is enabled.
  const auto type = [&camera] { return camera ? std::optional(camera->streamType) : std::nullopt; }();
  // The room has one share stream, so its owner must be compared with this guest.
  _rows[stopShare]->setEnabled(share && share->userId == _user->userId);
  _rows[stopVideo]->setEnabled(type == StreamType::videoOnly || type == StreamType::audioAndVideo);
  _rows[stopAudio]->setEnabled(type == StreamType::audioOnly || type == StreamType::audioAndVideo);
  _rows[remove]->setEnabled(true);
}

void MemberManagerDialog::press(Operation operation) {
  // press() is public and can be called without a click, so the enabled state is checked here too.
  if (!_rows[operation]->isEnabled()) return;
  // Everything the confirmation needs is copied out before the pop, since the dialog may not
  // outlive it. The callback therefore captures these locals and not `this`.
  Navigator* navigator = Navigator::of(this);
  RoomSystemApi* room = &_room;
  const QString userId = _user->userId;
  navigatorPop(this);
  if (!navigator) return;
  InfoDialog::open(navigator, QString::fromUtf8(operationRows[operation].confirmation), QStringLiteral("确定"),
                   [room, userId, operation] {
                     switch (operation) {
                       case stopShare: room->stopUserShare(userId); break;
                       case stopVideo: room->stopUserCamera(userId); break;
                       case stopAudio: room->stopUserMic(userId); break;
                       case remove: room->kickoutUser(userId); break;
                     }
                   });
}

void MemberManagerDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()), 10, 10);
  p.setPen(QColor(0xe5, 0xe6, 0xeb));
  p.drawLine(0, headerHeight, width(), headerHeight);
}

}  // namespace kelvo::classroom_ui
