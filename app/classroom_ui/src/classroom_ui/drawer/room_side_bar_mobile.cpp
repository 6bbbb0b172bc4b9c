/*
 * Shows the remote users as rows under a header with their number, and two room-wide mute buttons
 * below. A change in the user list or in one user's value rebuilds all rows, while a change in a
 * camera stream only makes its own row pick new icons and repaint. Pressing a row leads to
 * openManager(), and the buttons lead to muteAll(), which acts after a confirmation. The per-user
 * subscriptions are kept apart from the drawer's own because they are replaced along with the
 * rows.
 */
#include "classroom_ui/drawer/room_side_bar_mobile.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/drawer/member_manager_dialog.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/room_system_api.h"
#include "core/views/follow_drags.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo::classroom_ui {

namespace {

using classroom::StreamMode;
using classroom::StreamType;

constexpr int headerHeight = 44;
constexpr int rowHeight = 64;
constexpr int stripHeight = 80;

// The radius of 16 is half the button height of 32 set in the constructor, which gives fully round
// ends.
QString buttonStyle() {
  return QStringLiteral("QPushButton { border: 1px solid #3d7eff; color: #3d7eff; border-radius: 16px; "
                        "background: white; font-size: 14px; }"
                        "QPushButton:disabled { border-color: #c9cdd4; color: #c9cdd4; }");
}

}  // namespace

// The loop does not stop at a match: with camera A followed by camera B, B is returned. Empty
// references and streams without a value are skipped, and without a match the result is empty.
classroom::StreamRef userCameraStream(const classroom::RoomUserModel& user) {
  classroom::StreamRef camera;
  for (const classroom::StreamRef& stream : user.streams) {
    if (stream && stream->value() && stream->value()->streamMode == StreamMode::camera) camera = stream;
  }
  return camera;
}

// _list has to exist before _listLayout, which installs itself on it. It starts without a parent
// and is owned by the scroll area from setWidget() on.
RoomSideBarMobile::RoomSideBarMobile(RoomScope& scope, QWidget* parent)
    : QWidget(parent), _scope(scope), _header(new QLabel(this)), _list(new QWidget),
      _listLayout(new QVBoxLayout(_list)), _muteAll(new QPushButton(QStringLiteral("全体静音"), this)),
      _unmuteAll(new QPushButton(QStringLiteral("解除全体静音"), this)) {
  setFixedWidth(drawerWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QFont headerFont = _header->font();
  headerFont.setPixelSize(14);
  headerFont.setWeight(QFont::Medium);
  _header->setFont(headerFont);
  _header->setAlignment(Qt::AlignCenter);
  _header->setFixedHeight(headerHeight);
  _header->setStyleSheet(QStringLiteral("color: black;"));
  column->addWidget(_header);
  auto* separator = new QWidget(this);
  separator->setFixedSize(288, 1);
  separator->setStyleSheet(QStringLiteral("background: #e5e6eb;"));
  column->addWidget(separator, 0, Qt::AlignHCenter);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  followDrags(scroll);
  _list->setStyleSheet(QStringLiteral("background: transparent;"));
  _listLayout->setContentsMargins(0, 0, 0, 0);
  _listLayout->setSpacing(0);
  // This stretch stays the last item of the layout; rows are inserted before it, so a short list
  // sits at the top.
  _listLayout->addStretch(1);
  scroll->setWidget(_list);
  column->addWidget(scroll, 1);

  auto* strip = new QWidget(this);
  strip->setFixedHeight(stripHeight);
  auto* buttons = new QHBoxLayout(strip);
  // One stretch before each button and one after the last spread the two evenly across the strip.
  for (QPushButton* button : {_muteAll, _unmuteAll}) {
    button->setFixedSize(130, 32);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(buttonStyle());
    buttons->addStretch(1);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  column->addWidget(strip);
  connect(_muteAll, &QPushButton::clicked, this, [this] { muteAll(true); });
  connect(_unmuteAll, &QPushButton::clicked, this, [this] { muteAll(false); });

  _subscriptions.watchCoalesced(_scope.room.remoteUsers(), this, [this] { rebuildRows(); });
  if (const auto& room = _scope.room.roomModel()) {
    std::shared_ptr<classroom::RoomInfoModel> info = room->roomInfo;
    _subscriptions.watch(info, info->allAudioMute, [this] { rebuildRoomButtons(); });
  }
  rebuildRows();
  rebuildRoomButtons();
}

QString RoomSideBarMobile::headerText() const { return _header->text(); }

// The subscriptions go first, so that no callback is left for the users of the old rows. Deleting
// a row also takes it out of the layout.
void RoomSideBarMobile::rebuildRows() {
  _userSubscriptions.clear();
  for (MemberRow* row : _rows) delete row;
  _rows.clear();
  const std::vector<classroom::RoomUserRef> users = _scope.room.remoteUsers().value();
  _header->setText(QStringLiteral("嘉宾列表(%1)").arg(static_cast<qulonglong>(users.size())));
  int index = 0;
  for (const classroom::RoomUserRef& ref : users) {
    // The index advances only for rows really made, so the insert positions stay without gaps and
    // before the stretch.
    if (!ref || !ref->value()) continue;
    auto* row = new MemberRow(ref->value(), _list);
    // The handler keeps the user itself, so it does not depend on the row's data.
    connect(row, &MemberRow::pressed, this, [this, user = ref->value()] { openManager(user); });
    _listLayout->insertWidget(index++, row);
    _rows.push_back(row);
    // The rebuild clears _userSubscriptions, which holds the callback now running, so it is queued
    // until the notification has finished. With `this` as the context, Qt drops the queued call if
    // the drawer is destroyed first.
    _userSubscriptions.watch(ref, *ref, [this] { QMetaObject::invokeMethod(this, [this] { rebuildRows(); }, Qt::QueuedConnection); });
  }
}

// Exactly one of the two buttons is enabled at a time. Without a room model the room counts as not
// muted, which leaves the mute button enabled.
void RoomSideBarMobile::rebuildRoomButtons() {
  const auto& room = _scope.room.roomModel();
  const bool allMuted = room && room->roomInfo->allAudioMute.value();
  _muteAll->setEnabled(!allMuted);
  _unmuteAll->setEnabled(allMuted);
}

// The callback captures no `this`, so it does not need the drawer to be alive. If the page is
// destroyed before the answer, `context` is null and the notice goes to the current overlay layer
// instead.
void RoomSideBarMobile::muteAll(bool mute) {
  RoomSystemApi* room = &_scope.room;
  QPointer<QWidget> context(_scope.page);
  InfoDialog::open(this, mute ? QStringLiteral("是否开启全体静音") : QStringLiteral("是否解除全体静音"),
                   QStringLiteral("确定"), [room, mute, context] {
                     room->muteAllRoomAudio(mute);
                     EasyOverlay::instance().showOverlay(context, assets::commonAlert, true, 3,
                                                         mute ? QStringLiteral("已开启全体静音")
                                                              : QStringLiteral("已关闭全体静音"));
                   });
}

void RoomSideBarMobile::openManager(const classroom::RoomUserPtr& user) {
  MemberManagerDialog::open(this, user, _scope.room);
}

MemberRow::MemberRow(classroom::RoomUserPtr user, QWidget* parent) : QWidget(parent), _user(std::move(user)) {
  setFixedHeight(rowHeight);
  setCursor(Qt::PointingHandCursor);
  if (const classroom::StreamRef camera = userCameraStream(*_user)) {
    _subscriptions.watch(camera, *camera, [this] { refresh(); });
  }
  refresh();
}

QString MemberRow::nickname() const { return _user->nickname; }

// Looks the camera stream up again each time. Without one, both icons show the "on" state; with
// audioOnly the microphone is on and the camera off.
void MemberRow::refresh() {
  const classroom::StreamRef camera = userCameraStream(*_user);
  const classroom::StreamPtr stream = camera ? camera->value() : nullptr;
  const bool micOn = !stream || stream->streamType == StreamType::audioOnly ||
                     stream->streamType == StreamType::audioAndVideo;
  const bool cameraOn = !stream || stream->streamType == StreamType::videoOnly ||
                        stream->streamType == StreamType::audioAndVideo;
  _micIcon = micOn ? QString(assets::micOnMobile) : QString(assets::micOffMobile);
  _cameraIcon = cameraOn ? QString(assets::cameraOnMobile) : QString(assets::cameraOffMobile);
  update();
}

void MemberRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (_down) p.fillRect(rect(), QColor(0xf2, 0xf3, 0xf5));
  p.drawPixmap(16, (rowHeight - 40) / 2, roomImage(assets::commonDefaultUser, 40));
  QFont nameFont = font();
  nameFont.setPixelSize(16);
  p.setFont(nameFont);
  p.setPen(Qt::black);
  p.drawText(QRect(16 + 40 + 8, 0, 100, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(nameFont).elidedText(_user->nickname, Qt::ElideRight, 100));
  // The icons are placed from the right edge: in a row 320 wide the microphone starts at x = 248
  // and the camera at 280, with 8 pixels between them.
  p.drawPixmap(width() - 16 - 24 - 8 - 24, (rowHeight - 24) / 2, roomImage(_micIcon, 24));
  p.drawPixmap(width() - 16 - 24, (rowHeight - 24) / 2, roomImage(_cameraIcon, 24));
  p.setPen(QColor(0xe5, 0xe6, 0xeb));
  p.drawLine(64, height() - 1, 64 + 240, height() - 1);
}

void MemberRow::mousePressEvent(QMouseEvent* event) {
  _down = true;
  update();
  // Accepting the press keeps it from the parent widgets and makes this row receive the matching
  // release.
  event->accept();
}

void MemberRow::mouseReleaseEvent(QMouseEvent* event) {
  _down = false;
  update();
  // A release outside the row cancels the press. The signal comes last, after the pressed look has
  // been reset.
  if (rect().contains(event->position().toPoint())) Q_EMIT pressed();
}

}  // namespace kelvo::classroom_ui
