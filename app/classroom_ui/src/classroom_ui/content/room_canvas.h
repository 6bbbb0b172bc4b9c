// One tile of the video area: the stream's video at its own aspect, a cover
// while the camera shows nothing, a label with the role, the name and the
// microphone, and the live statistics when the debug setting asks for them.
// The share tile can be zoomed (up to 10 times) and panned; a double click
// returns it to its whole view.
#pragma once

#include "classroom/models/stream_model.h"
#include "classroom_ui/widgets/subscriptions.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace toolkit::app {
class TextureView;
}

namespace kelvo::classroom_ui {

class RoomCanvas : public QWidget {
  Q_OBJECT
public:
  // Follows `stream`; `owner`, when given, keeps the observable alive.
  RoomCanvas(classroom::ObservableStream& stream, std::shared_ptr<classroom::ObservableStream> owner, bool share,
             QWidget* parent = nullptr);

  classroom::StreamPtr stream() const { return _stream.value(); }
  bool isShareTile() const { return _share; }
  bool coverShown() const;
  QString labelText() const;
  // Empty when no statistics are shown.
  QString statsText() const;
  toolkit::app::TextureView* video() const { return _video; }
  // The video's rectangle inside the tile, zoom and pan applied.
  QRectF videoRect() const;
  double zoom() const { return _zoom; }
  void resetZoom();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void rebuild();
  void makeStats();
  void place();
  void clampPan();

  classroom::ObservableStream& _stream;
  std::shared_ptr<classroom::ObservableStream> _owner;
  bool _share;
  double _maxZoom;
  double _zoom = 1.0;
  QPointF _pan;
  QPointF _dragFrom;
  bool _dragging = false;
  toolkit::app::TextureView* _video = nullptr;
  QWidget* _cover;
  QWidget* _label;
  QLabel* _labelIcon;
  QLabel* _labelText;
  QString _labelFull;
  // The statistics overlay, made when first shown.
  QPlainTextEdit* _stats = nullptr;
  Subscriptions _subscriptions;
};

}  // namespace kelvo::classroom_ui
