// The desktop dialog in which the teacher picks a screen ("桌面") or a window
// ("窗口") to share, each as a live thumbnail. Confirming starts the share,
// or replaces the source of the teacher's running share. However it closes,
// it asks the room system to free the two lists and their thumbnails. Only
// its own buttons close it.
#pragma once

#include "classroom/models/share_item_model.h"
#include "classroom/room/room_system_listener.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;

namespace kelvo::classroom_ui {

class RoomSystemApi;
class ShareCell;

class RoomScreenShareDialog : public QWidget, public classroom::RoomSystemListener {
  Q_OBJECT
public:
  // Registers with the room and asks for both lists.
  explicit RoomScreenShareDialog(RoomSystemApi& room, QWidget* parent = nullptr);
  ~RoomScreenShareDialog() override;

  // Opens the picker over the page of `context`, on a blurred grab of what it covers.
  static QPointer<RoomScreenShareDialog> open(QWidget* context, RoomSystemApi& room);

  void onRoomSystemEvent(classroom::RoomSystemListenerType type, const classroom::RoomEventPayload& payload) override;

  const std::vector<classroom::ShareItemModel>& screens() const { return _screens; }
  const std::vector<classroom::ShareItemModel>& windows() const { return _windows; }
  std::optional<int> selectedPosition() const { return _selected; }
  std::optional<int> hoveredPosition() const { return _hovered; }
  // The item at a position of the combined order (screens, then windows).
  std::optional<classroom::ShareItemModel> itemAt(int position) const;
  std::vector<ShareCell*> cells() const;

  void select(int position);
  void hover(std::optional<int> position);
  void setBackdrop(const QImage& backdrop);

  QPushButton* confirmButton() const { return _confirm; }
  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* closeButton() const { return _close; }
  QPushButton* noWindowButton() const { return _noWindow; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuildGrids();
  void refreshCells();
  void startShare();
  void close();
  void release();

  RoomSystemApi& _room;
  std::vector<classroom::ShareItemModel> _screens;
  std::vector<classroom::ShareItemModel> _windows;
  std::optional<int> _selected;
  std::optional<int> _hovered;
  QImage _backdrop;
  QScrollArea* _scroll;
  QWidget* _body;
  QPushButton* _close;
  QPushButton* _noWindow;
  QPushButton* _cancel;
  QPushButton* _confirm;
  std::vector<ShareCell*> _cells;  // children of the body
  bool _released = false;
};

}  // namespace kelvo::classroom_ui
