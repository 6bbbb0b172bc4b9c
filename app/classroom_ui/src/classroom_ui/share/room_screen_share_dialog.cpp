/*
 * Lets the teacher pick a screen or window and starts or replaces the share with it. The
 * constructor registers as a listener and requests both lists; each answer replaces one list and
 * rebuilds all cells. Screens and windows share one run of positions, which ties together the
 * cells, the hover and selection state and itemAt. Confirming reads the item at the selected
 * position, hands it to the room system and closes. Every way out goes through release, which
 * gives up the listener and the lists once.
 */
#include "classroom_ui/share/room_screen_share_dialog.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "classroom_ui/room/room_system_api.h"
#include "classroom_ui/share/room_no_window_dialog.h"
#include "classroom_ui/share/share_cell.h"
#include "classroom_ui/share/share_picker_layout.h"
#include "classroom_ui/widgets/backdrop_blur.h"
#include "core/views/navigator.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace kelvo::classroom_ui {

namespace {

using classroom::RoomSystemListenerType;
using classroom::ShareItemModel;

constexpr QSize dialogSize(622, 536);
constexpr int headerHeight = 36;
constexpr int footerHeight = 64;
constexpr int sectionHeight = 50;
constexpr double blurRadius = 10;

// Gives the title a fixed height equal to the step by which rebuildGrids moves down past it.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,166); font-size: 14px; background: transparent;"));
  title->setFixedHeight(sectionHeight);
  return title;
}

}  // namespace

RoomScreenShareDialog::RoomScreenShareDialog(RoomSystemApi& room, QWidget* parent)
    : QWidget(parent), _room(room), _scroll(new QScrollArea(this)), _body(new QWidget),
      _close(new QPushButton(this)), _noWindow(new QPushButton(QStringLiteral("找不到窗口？"), this)),
      _cancel(new QPushButton(QStringLiteral("取消"), this)), _confirm(new QPushButton(QStringLiteral("确认"), this)) {
  setFixedSize(dialogSize);
  // Lets the area outside the rounded corners show what lies behind; paintEvent draws the rest.
  setAttribute(Qt::WA_TranslucentBackground);

  _close->setIcon(roomIcon(assets::commonCloseBlack, 14, Qt::white));
  _close->setIconSize(QSize(14, 14));
  _close->setFlat(true);
  _close->setFocusPolicy(Qt::NoFocus);
  _close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  auto* closeOpacity = new QGraphicsOpacityEffect(_close);
  closeOpacity->setOpacity(0.65);
  _close->setGraphicsEffect(closeOpacity);
  _close->setGeometry(width() - 16 - 20, (headerHeight - 20) / 2, 20, 20);
  connect(_close, &QPushButton::clicked, this, &RoomScreenShareDialog::close);

  // Fills the space between header and footer: 536 - 36 - 64 = 436 high.
  _scroll->setGeometry(0, headerHeight, width(), height() - headerHeight - footerHeight);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(QStringLiteral(
      "QScrollArea { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255,255,255,60); border-radius: 4px; min-height: 18px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
  _body->setAttribute(Qt::WA_TranslucentBackground);
  _body->setStyleSheet(QStringLiteral("background: transparent;"));
  _scroll->setWidget(_body);
  // Together with the transparent style sheets this keeps the painted backdrop visible behind the
  // cells.
  _scroll->viewport()->setAutoFillBackground(false);

  for (QPushButton* button : {_noWindow, _cancel, _confirm}) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
  }
  _noWindow->setFlat(true);
  _noWindow->setStyleSheet(QStringLiteral("QPushButton { color: #3d7eff; font-size: 14px; border: none; "
                                          "background: transparent; }"));
  _noWindow->adjustSize();
  // Centres the button in the footer by its own height, so adjustSize has to come first.
  _noWindow->move(24, height() - footerHeight + (footerHeight - _noWindow->height()) / 2);
  connect(_noWindow, &QPushButton::clicked, this, [this] { RoomNoWindowDialog::open(this); });

  // Centres the 32 high buttons in the footer: 536 - 64 + 16 = 488.
  const int buttonTop = height() - footerHeight + (footerHeight - 32) / 2;
  _cancel->setFixedSize(65, 32);
  _cancel->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #333333; border: none; "
                                        "border-radius: 4px; font-size: 14px; }"));
  // Placed from the right edge: margin 24, the confirm button 65, a gap of 12 and its own 65 give
  // x = 622 - 166 = 456.
  _cancel->move(width() - 24 - 65 - 12 - 65, buttonTop);
  connect(_cancel, &QPushButton::clicked, this, &RoomScreenShareDialog::close);
  _confirm->setFixedSize(65, 32);
  _confirm->setStyleSheet(QStringLiteral("QPushButton { background: #3d7eff; color: white; border: none; "
                                         "border-radius: 4px; font-size: 14px; }"
                                         "QPushButton:disabled { background: #d9d9d9; color: #8c8c8c; }"));
  _confirm->move(width() - 24 - 65, buttonTop);
  // Nothing is selected yet; refreshCells enables the button once there is a selection.
  _confirm->setEnabled(false);
  connect(_confirm, &QPushButton::clicked, this, &RoomScreenShareDialog::startShare);

  // Shows the two titles over empty sections until the lists arrive. The listener is added before
  // the requests because their answers come as events.
  rebuildGrids();
  _room.addListener(this);
  _room.getScreenList();
  _room.getWindowList();
}

// Covers a dialog that is deleted without close(), for example together with its navigator; after
// close() this does nothing.
RoomScreenShareDialog::~RoomScreenShareDialog() { release(); }

QPointer<RoomScreenShareDialog> RoomScreenShareDialog::open(QWidget* context, RoomSystemApi& room) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) return {};
  auto* dialog = new RoomScreenShareDialog(room);
  // The dialog's place when centred in the navigator: with 1000 x 800 it starts at (189, 132).
  const QRect area(QPoint((navigator->width() - dialogSize.width()) / 2,
                          (navigator->height() - dialogSize.height()) / 2),
                   dialogSize);
  // Taken before the dialog is shown, so that the dialog is not part of its own backdrop.
  dialog->setBackdrop(blurredBackdrop(navigator, area, blurRadius));
  navigator->showDialog(dialog, false);
  // A tap outside or the Escape key does not close it.
  navigator->setWillPop(dialog, [] { return false; });
  return dialog;
}

void RoomScreenShareDialog::setBackdrop(const QImage& backdrop) {
  _backdrop = backdrop;
  update();
}

void RoomScreenShareDialog::onRoomSystemEvent(RoomSystemListenerType type, const classroom::RoomEventPayload& payload) {
  switch (type) {
    case RoomSystemListenerType::onGetScreenList:
      if (const auto* list = std::get_if<std::vector<ShareItemModel>>(&payload)) {
        _screens = *list;
        rebuildGrids();
      }
      break;
    case RoomSystemListenerType::onGetWindowList:
      if (const auto* list = std::get_if<std::vector<ShareItemModel>>(&payload)) {
        _windows = *list;
        rebuildGrids();
      }
      break;
    case RoomSystemListenerType::onGetWindowBuffer:
      if (const auto* item = std::get_if<ShareItemModel>(&payload)) {
        for (ShareItemModel& window : _windows) {
          // An update replaces the window with the same id in place, so the order and positions
          // stay as they were. An unknown id changes no entry.
          if (window.itemId == item->itemId) window = *item;
        }
        rebuildGrids();
      }
      break;
    default: break;
  }
}

// Screens come first, then windows. With two screens and three windows, positions 0 and 1 are
// screens, 2 to 4 are windows, and 5 or a negative number gives nothing.
std::optional<ShareItemModel> RoomScreenShareDialog::itemAt(int position) const {
  const int screens = static_cast<int>(_screens.size());
  if (position < 0) return std::nullopt;
  if (position < screens) return _screens[static_cast<std::size_t>(position)];
  const int window = position - screens;
  if (window < static_cast<int>(_windows.size())) return _windows[static_cast<std::size_t>(window)];
  return std::nullopt;
}

std::vector<ShareCell*> RoomScreenShareDialog::cells() const { return _cells; }

void RoomScreenShareDialog::rebuildGrids() {
  for (ShareCell* cell : _cells) delete cell;
  _cells.clear();
  // The cells are already gone, so the labels found directly under the body are the section
  // titles.
  qDeleteAll(_body->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly));

  // The scroll bar is always shown, 8 wide.
  const int bodyWidth = _scroll->width() - 8;
  const PickerGrid grid = pickerGrid(bodyWidth);
  // One set of callbacks serves all cells; each cell reports its own position. Leaving a cell
  // clears the hover.
  const ShareCell::Handlers handlers{[this](int position) { hover(position); }, [this] { hover(std::nullopt); },
                                     [this](int position) { select(position); }};
  int top = 0;
  // Appends one titled section and moves top below it, so the calls must follow the order on
  // screen. The first position passed in continues the numbering of the section before.
  const auto section = [&](const QString& title, const std::vector<ShareItemModel>& items, int firstPosition) {
    QLabel* label = sectionTitle(title, _body);
    label->setGeometry(27, top, bodyWidth - 27, sectionHeight);
    label->show();
    top += sectionHeight;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int position = firstPosition + static_cast<int>(i);
      auto* cell = new ShareCell(position, items[i], handlers, _body);
      cell->setGeometry(grid.cell(static_cast<int>(i)).translated(0, top).toRect());
      // A child added to a parent that is already visible stays hidden until it is shown.
      cell->show();
      _cells.push_back(cell);
    }
    top += static_cast<int>(grid.height(static_cast<int>(items.size())));
  };
  section(QStringLiteral("桌面"), _screens, 0);
  section(QStringLiteral("窗口"), _windows, static_cast<int>(_screens.size()));
  // The scroll area does not resize its widget by default, so the body gets its height here, with
  // 24 pixels left free at the end.
  _body->resize(bodyWidth, top + 24);
  // The cells are new and need their highlight set from the kept state.
  refreshCells();
}

void RoomScreenShareDialog::refreshCells() {
  for (ShareCell* cell : _cells) {
    const int position = cell->position();
    cell->setHighlighted(_selected == position || _hovered == position);
  }
  _confirm->setEnabled(_selected.has_value());
}

void RoomScreenShareDialog::hover(std::optional<int> position) {
  // The selected cell is highlighted anyway, so hovering over it is stored as no hover.
  _hovered = position == _selected ? std::nullopt : position;
  refreshCells();
}

void RoomScreenShareDialog::select(int position) {
  _selected = position;
  if (_hovered == position) _hovered = std::nullopt;
  refreshCells();
}

void RoomScreenShareDialog::startShare() {
  if (!_selected) return;
  // Takes a copy, so the item stays valid whatever the calls below do to the lists. If the
  // position no longer has an item, nothing is shared and the dialog still closes.
  const std::optional<ShareItemModel> item = itemAt(*_selected);
  if (item) {
    if (_room.isScreenSharing().value()) {
      _room.replaceScreenSharing(*item);
    } else {
      _room.startScreenSharing(*item);
    }
  }
  close();
}

void RoomScreenShareDialog::close() {
  // Releasing first means no more room events reach the dialog while the navigator takes it away.
  release();
  navigatorPop(this);
}

void RoomScreenShareDialog::release() {
  // Runs its body once, although both close() and the destructor call it.
  if (_released) return;
  _released = true;
  _room.removeListener(this);
  _room.clearScreenList();
  _room.clearWindowList();
}

void RoomScreenShareDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 8, 8);
  p.setClipPath(shape);
  if (!_backdrop.isNull()) p.drawImage(rect(), _backdrop);
  // The dark tint has alpha 217 of 255, about 85 percent, so the blurred backdrop shows through
  // faintly. It also gives the dialog its colour when there is no backdrop.
  p.fillPath(shape, QColor(0x1c, 0x1c, 0x21, 217));
  p.setPen(QColor(255, 255, 255, 26));
  // A faint line on the footer's upper edge, at y = 536 - 64 = 472.
  p.drawLine(0, height() - footerHeight, width(), height() - footerHeight);
}

}  // namespace kelvo::classroom_ui
