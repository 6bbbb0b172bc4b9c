/*
 * Keeps the tiles, the full-screen button and the sharing banner in step with the room's streams.
 * A change of the camera list or of the share leads to rebuild(), which first reconciles the tile
 * widgets with the list, then places them through layoutTiles() and last refreshes the banner; a
 * resize runs just the last two steps. Tiles and button are children of a black box widget, while
 * the layouts come in the area's coordinates, so rectangles are shifted by the box's corner before
 * use. The banner is a child of the area itself and is placed against the area's lower edge.
 */
#include "classroom_ui/content/room_content.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "classroom_ui/content/room_canvas.h"
#include "classroom_ui/content/room_screen_sharing_alert.h"
#include "classroom_ui/content/video_layout.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/room/control_model.h"
#include "classroom_ui/room/room_system_api.h"
#include "classroom_ui/share/room_screen_share_dialog.h"
#include "core/log/log.h"
#include "core/services/platform.h"
#include "core/views/toast.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace kelvo::classroom_ui {

namespace {

const QString tag = QStringLiteral("[RoomUI]");
constexpr int fullScreenButtonSize = 28;

// Edges rounded to whole pixels, so that neighbouring tiles meet without gaps.
QRect snapped(const QRectF& rect) {
  // A tile at 10.4 with width 10.4 ends at 20.8, so it covers 10 up to 21 and its neighbour starts
  // at 21. Rounding the width by itself would give 10 and leave pixel column 20 uncovered.
  const int left = qRound(rect.left());
  const int top = qRound(rect.top());
  return {left, top, qRound(rect.right()) - left, qRound(rect.bottom()) - top};
}

}  // namespace

RoomContent::RoomContent(RoomScope& scope, QWidget* parent)
    : QWidget(parent), _scope(scope), _desktop(isDeskTop()), _boxWidget(new QWidget(this)),
      _nextTiles(new QTimer(this)), _fullScreen(new QPushButton(_boxWidget)) {
  // With interval 0 the timeout comes once the loop has handled the events already waiting.
  // Starting it again while it is pending still gives a single rebuild.
  _nextTiles->setSingleShot(true);
  _nextTiles->setInterval(0);
  connect(_nextTiles, &QTimer::timeout, this, &RoomContent::rebuild);
  _boxWidget->setAttribute(Qt::WA_StyledBackground);
  _boxWidget->setStyleSheet(QStringLiteral("background: black;"));
  _fullScreen->setFocusPolicy(Qt::NoFocus);
  _fullScreen->setFlat(true);
  _fullScreen->setCursor(Qt::PointingHandCursor);
  _fullScreen->setFixedSize(fullScreenButtonSize, fullScreenButtonSize);
  _fullScreen->setIconSize(QSize(20, 20));
  _fullScreen->setStyleSheet(QStringLiteral("QPushButton { border: none; background: rgba(0,0,0,120); "
                                            "border-radius: 4px; }"));
  _fullScreen->hide();
  connect(_fullScreen, &QPushButton::clicked, this, &RoomContent::toggleFullScreen);

  _subscriptions.watchCoalesced(_scope.room.cameraStreams(), this, [this] { rebuild(); });
  _subscriptions.watch(_scope.room.shareStream(), [this] { rebuild(); });
  // On the desktop the banner does not depend on whether the controls show, so only the other
  // layout has to follow them.
  if (!_desktop) {
    connect(&_scope.control, &ControlModel::changed, this, [this] { rebuildBanner(); });
  }
  rebuild();
}

std::vector<RoomCanvas*> RoomContent::cameraTiles() const {
  std::vector<RoomCanvas*> tiles;
  // The order comes from the list, because the map is sorted by pointer. Null entries and streams
  // whose tile is not made yet are skipped, so an index in the result need not match one in the
  // list.
  for (const classroom::StreamRef& ref : _cameraOrder) {
    const auto found = _cameraCanvases.find(ref.get());
    if (found != _cameraCanvases.end()) tiles.push_back(found->second);
  }
  return tiles;
}

void RoomContent::rebuild() {
  const std::vector<classroom::StreamRef> streams = _scope.room.cameraStreams().value();
  std::map<classroom::ObservableStream*, RoomCanvas*> kept;
  // Limits new tiles per call, not reused ones. With 60 new streams, three turns make 24, 24 and
  // 12 tiles.
  std::size_t made = 0;
  bool unmade = false;
  for (const classroom::StreamRef& ref : streams) {
    // A null entry has no tile, and a repeated stream keeps the one it already has in this pass.
    if (!ref || kept.count(ref.get())) continue;
    const auto found = _cameraCanvases.find(ref.get());
    if (found != _cameraCanvases.end()) {
      // A surviving tile moves from the old map to the new one, so its widget is reused and not
      // created again.
      kept.emplace(found->first, found->second);
      _cameraCanvases.erase(found);
    } else if (made < tilesPerTurn) {
      kept.emplace(ref.get(), new RoomCanvas(*ref, ref, false, _boxWidget));
      ++made;
    } else {
      unmade = true;
    }
  }
  // Whatever is still in the old map belongs to streams that have left the list. This has to
  // happen before the map is replaced, or those widgets would stay in the box with nothing
  // pointing at them.
  for (auto& [ref, canvas] : _cameraCanvases) delete canvas;
  _cameraCanvases = std::move(kept);
  _cameraOrder = streams;
  // The rest in the next turn, from the list as it then stands.
  if (unmade) {
    _nextTiles->start();
  } else {
    // A rebuild from another trigger may have finished the work, which makes a turn still pending
    // superfluous.
    _nextTiles->stop();
  }

  const classroom::StreamPtr share = _scope.room.shareStream().value();
  // The tile is given the observable share and not the current stream, so it stays in place when
  // one share directly replaces another.
  if (share && !_shareTile) {
    _shareTile = new RoomCanvas(_scope.room.shareStream(), nullptr, true, _boxWidget);
  } else if (!share && _shareTile) {
    delete _shareTile;
    _shareTile = nullptr;
  }
  if (!share) {
    // This grid serves the log alone. It counts the whole list, while layoutTiles() counts the
    // tiles made so far, so the two differ during a burst.
    const int n = static_cast<int>(streams.size());
    const GridLayout grid = gridLayout(n, size());
    logI(tag, QStringLiteral("camera streams count ") + QString::number(n));
    logD(tag, QStringLiteral("numberOfLines ") + QString::number(grid.rows));
    logD(tag, QStringLiteral("maxCanvasPerLine ") + QString::number(grid.columns));
  }
  layoutTiles();
  rebuildBanner();
}

void RoomContent::layoutTiles() {
  const classroom::StreamPtr share = _scope.room.shareStream().value();
  const std::vector<RoomCanvas*> tiles = cameraTiles();
  const auto place = [this](QWidget* tile, const QRectF& rect) {
    // Relies on _box already holding the current layout's box. With the box at (0, 60), a tile at
    // (10, 70) in the area lands at (10, 10) inside the box widget.
    tile->setGeometry(snapped(rect.translated(-_box.topLeft())));
    tile->show();
  };
  if (!share) {
    const GridLayout grid = gridLayout(static_cast<int>(tiles.size()), size());
    _box = grid.box;
    _boxWidget->setGeometry(snapped(_box));
    for (std::size_t i = 0; i < tiles.size() && i < grid.tiles.size(); ++i) place(tiles[i], grid.tiles[i]);
    _fullScreen->hide();
    return;
  }
  const bool fullScreen = _scope.room.isEnterFullScreen();
  const ShareLayout layout = shareLayout(static_cast<int>(tiles.size()), fullScreen, size());
  _box = layout.box;
  _boxWidget->setGeometry(snapped(_box));
  if (_shareTile) place(_shareTile, layout.share);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // In full screen the layout has no camera rectangles, so every camera tile is hidden here;
    // place() shows them again afterwards.
    if (i < layout.cameras.size()) {
      place(tiles[i], layout.cameras[i]);
    } else {
      tiles[i]->hide();
    }
  }
  const QRect shareRect = snapped(layout.share.translated(-_box.topLeft()));
  _fullScreen->setIcon(roomIcon(fullScreen ? assets::fullScreenExit : assets::fullScreenEnter, 20));
  _fullScreen->move(shareRect.right() - fullScreenButtonSize - 8, shareRect.bottom() - fullScreenButtonSize - 8);
  _fullScreen->show();
  // Tiles created after the button are stacked above it, so without this the share tile would
  // cover it.
  _fullScreen->raise();
}

void RoomContent::rebuildBanner() {
  const classroom::StreamPtr share = _scope.room.shareStream().value();
  const bool show = share && !_scope.room.isEnterFullScreen() && (_desktop || _scope.control.isShow());
  // Compares user and nickname, not pointers, so a new stream object for the same sharer leaves
  // the banner standing.
  const bool same = _banner && _bannerFor && share && _bannerFor->userId == share->userId &&
                    _bannerFor->nickname == share->nickname;
  if (!show || !same) {
    delete _banner;
    _banner = nullptr;
    _bannerFor = nullptr;
  }
  if (!show) return;
  if (!_banner) {
    const auto& room = _scope.room.roomModel();
    // Without a room model the share counts as someone else's, and the banner then offers no
    // switching.
    const bool own = room && share->userId == room->userId;
    if (own) {
      _banner = new RoomScreenSharingAlert(share->nickname, [this] { stopOwnShare(); }, [this] { switchOwnShare(); },
                                           this);
    } else {
      _banner = new RoomScreenSharingAlert(share->nickname, [this, share] { stopOthersShare(share); }, {}, this);
    }
    _bannerFor = share;
  }
  const int bottomGap = _desktop ? 4 : 48;
  // Computed on each call, so a kept banner also follows a resize. In an area 1000 wide, a banner
  // of 344 starts at 328.
  _banner->move((width() - _banner->width()) / 2, height() - bottomGap - _banner->height());
  _banner->show();
  _banner->raise();
}

void RoomContent::stopOwnShare() {
  // The confirmation captures the room and not this widget, so it needs only the room to be alive
  // when the user answers.
  RoomSystemApi* room = &_scope.room;
  InfoDialog::open(this, QStringLiteral("确定要结束共享吗?"), QStringLiteral("确定"), [room] { room->stopScreenSharing(); });
}

void RoomContent::switchOwnShare() { RoomScreenShareDialog::open(this, _scope.room); }

void RoomContent::stopOthersShare(const classroom::StreamPtr& share) {
  RoomSystemApi* room = &_scope.room;
  const QString userId = share->userId;
  const QString nickname = share->nickname;
  InfoDialog::open(this, nickname + QStringLiteral("正在共享屏幕，确定要结束当前的共享吗？"), QStringLiteral("确定"),
                   [room, userId, nickname] {
                     // The share can end or pass to another user while the question is open. Only
                     // a share still held by the user named in the question is stopped; otherwise
                     // a toast says that it is over.
                     const classroom::StreamPtr current = room->shareStream().value();
                     if (current && current->userId == userId) {
                       room->stopUserShare(userId);
                     } else {
                       Toast::show(nickname + QStringLiteral("的共享已结束"));
                     }
                   });
}

// The flag lives in the room and is not among the values watched here, so the layout has to be
// refreshed by hand.
void RoomContent::toggleFullScreen() {
  _scope.room.setEnterFullScreen(!_scope.room.isEnterFullScreen());
  rebuild();
}

void RoomContent::resizeEvent(QResizeEvent*) {
  layoutTiles();
  rebuildBanner();
}

void RoomContent::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Shows in the margins around the box whenever the area is not exactly 16:9.
  p.fillRect(rect(), QColor(0x0d, 0x0d, 0x0d));
}

// A plain QWidget ignores the press and lets it pass to its parent, which would then also get the
// release; accepting it brings the release here, where the tap is reported.
void RoomContent::mousePressEvent(QMouseEvent* event) { event->accept(); }

void RoomContent::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT tapped();
}

}  // namespace kelvo::classroom_ui
