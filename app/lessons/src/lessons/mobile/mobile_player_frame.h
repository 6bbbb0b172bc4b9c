// What the mobile recorded and live player views share: the picture at its
// aspect ratio on black, zoomed with two fingers, the empty state with its
// message, the control overlay that a tap shows and hides (with the volume and
// brightness drags on it), the device menu and the buffering indicator on top.
#pragma once

#include "lessons/mobile/pinch_zoom.h"
#include "lessons/mobile/volume_brightness_drag.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QTouchEvent;

namespace kelvo::player_client {
class ZevoPlayer;
class ZevoVideoController;
}  // namespace kelvo::player_client

namespace kelvo::lessons {

class LoadingSpinner;

class MobilePlayerFrame : public QWidget {
  Q_OBJECT
public:
  explicit MobilePlayerFrame(QWidget* parent = nullptr);

  bool controlsVisible() const { return _controlsVisible; }
  void setControlsVisible(bool visible);
  const QString& message() const { return _message; }
  // Whether the empty state with the message shows instead of the video.
  bool showsMessage() const;
  // Whether the buffering spinner is up; never over a message.
  bool showsBuffering() const;
  // The preferred height for a width, at the picture's aspect ratio.
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  double zoomScale() const { return _zoom.scale(); }
  // The rows of the device menu, the row of the device that plays (-1 for
  // none), and the choice of one of them.
  virtual QStringList deviceMenuRows() const = 0;
  virtual int currentDeviceRow() const = 0;
  virtual void chooseDevice(int index) = 0;
  // The device menu under its button, kept inside the window.
  void openDeviceMenu(QWidget* button);

  static constexpr int deviceMenuRowHeight = 48;

Q_SIGNALS:
  // The picture's aspect ratio changed, and with it the frame's height for a width.
  void aspectChanged();

protected:
  // The overlay's controls; the subclass adds its buttons to it.
  QWidget* overlay() const { return _overlay; }
  QToolButton* addOverlayButton(const QString& asset);
  // Leaves full screen: the tab bar comes back and the screen turns upright.
  QToolButton* addBackButton();
  // Opens the device menu under itself.
  QToolButton* addDeviceMenuButton();
  player_client::ZevoPlayer* playerView() const { return _player; }
  void setMessage(const QString& message);
  // Shows the video or the empty state, the spinner, and lays out again.
  void updateFrame(const std::shared_ptr<player_client::ZevoVideoController>& controller, bool showVideo);
  // Lays out the overlay's controls in the given rectangle.
  virtual void layoutOverlay(const QRect& area) = 0;

  // Two fingers zoom the picture; one finger taps and drags like the mouse.
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void relayout();
  QRectF pictureRect() const;
  bool touch(QTouchEvent* event);
  void pointerDown(QPoint at);
  void pointerMove(QPointF at, QPointF global);
  void pointerUp();
  void pointerCancel();

  bool _controlsVisible = false;
  QString _message = QStringLiteral("正在加载课程");
  double _ratio = 16.0 / 9.0;
  player_client::ZevoPlayer* _player;
  QWidget* _empty;
  QLabel* _emptyText;
  QWidget* _overlay;
  LoadingSpinner* _buffering;
  VolumeBrightnessDrag _drag;
  QPoint _pressAt;
  bool _dragging = false;
  bool _pressed = false;
  PinchZoom _zoom;
  bool _pinched = false;  // the current touch became a pinch
};

}  // namespace kelvo::lessons
