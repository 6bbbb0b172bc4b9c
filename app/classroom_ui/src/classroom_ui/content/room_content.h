// The classroom's video area: every camera stream as a tile in a centred grid
// while nobody shares, the share as one large tile with the camera tiles in a
// column beside it while a share runs, its full-screen button, and the banner
// that names the sharer and offers to end or switch the share. A burst of new
// streams gets its tiles over several turns of the loop, so that the page keeps
// drawing while a crowd arrives.
#pragma once

#include "classroom/models/stream_model.h"
#include "classroom_ui/room/room_scope.h"
#include "classroom_ui/widgets/subscriptions.h"

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <map>
#include <vector>

class QPushButton;
class QTimer;

namespace kelvo::classroom_ui {

class RoomCanvas;
class RoomScreenSharingAlert;

class RoomContent : public QWidget {
  Q_OBJECT
public:
  RoomContent(RoomScope& scope, QWidget* parent = nullptr);

  // New tiles made in one turn of the loop (a tile costs the UI thread a few tenths of a millisecond).
  static constexpr std::size_t tilesPerTurn = 24;

  // The camera tiles in list order, and the share tile (null without a share).
  std::vector<RoomCanvas*> cameraTiles() const;
  RoomCanvas* shareTile() const { return _shareTile; }
  RoomScreenSharingAlert* sharingBanner() const { return _banner; }
  QPushButton* fullScreenButton() const { return _fullScreen; }
  // The 16:9 box that the layout fills.
  QRectF layoutBox() const { return _box; }

  void toggleFullScreen();

Q_SIGNALS:
  // A tap on the area (the mobile layout shows or hides its bars).
  void tapped();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void rebuild();
  void layoutTiles();
  void rebuildBanner();
  void stopOwnShare();
  void switchOwnShare();
  void stopOthersShare(const classroom::StreamPtr& share);

  RoomScope& _scope;
  bool _desktop;
  QWidget* _boxWidget;
  std::map<classroom::ObservableStream*, RoomCanvas*> _cameraCanvases;  // children of the box
  std::vector<classroom::StreamRef> _cameraOrder;
  RoomCanvas* _shareTile = nullptr;
  // Owned by the area: rebuilds in the next turn while streams still lack their tile.
  QTimer* _nextTiles;
  QPushButton* _fullScreen;
  RoomScreenSharingAlert* _banner = nullptr;
  classroom::StreamPtr _bannerFor;
  QRectF _box;
  Subscriptions _subscriptions;
};

}  // namespace kelvo::classroom_ui
