/*
 * Stacks the video, the empty state, a gradient overlay for the controls and a spinner on a black
 * frame, and turns mouse and touch input into taps, vertical drags and two-finger zooms. Mouse
 * events, presses on the overlay and single fingers share one press state through pointerDown,
 * pointerMove and pointerUp; a second finger cancels that state and hands the picture to the zoom.
 * Changes of size, ratio, zoom or control visibility end in relayout, which places the children
 * and then calls the subclass's layoutOverlay. That method is pure virtual here, so the
 * constructor does no layout itself.
 */
#include "lessons/mobile/mobile_player_frame.h"

#include "lessons/common/lesson_texts.h"
#include "lessons/common/loading_spinner.h"
#include "core/services/screen_orientation.h"
#include "core/services/event_bus.h"
#include "player_client/views/zevo_player.h"
#include "core/views/asset_icons.h"
#include "core/views/custom_position_dialog.h"
#include "core/views/navigator.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QLinearGradient>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace kelvo::lessons {

namespace {

// The overlay's gradient: dark at the top and bottom edges.
class GradientOverlay : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    // The black fades out over the top 30% and returns over the bottom 30%: in a view 200 px high,
    // the part from 60 to 140 stays clear.
    gradient.setColorAt(0, QColor(0, 0, 0, 160));
    gradient.setColorAt(0.3, QColor(0, 0, 0, 0));
    gradient.setColorAt(0.7, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 160));
    painter.fillRect(rect(), gradient);
  }
};

// Vertical travel in pixels that still counts as a tap: 8 does, 9 starts a drag.
constexpr int dragThreshold = 8;
constexpr int menuPadding = 8;

}  // namespace

MobilePlayerFrame::MobilePlayerFrame(QWidget* parent) : QWidget(parent) {
  // The black window colour is painted only with auto fill on; it forms the bars beside a picture
  // that doesn't fill the frame.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this attribute Qt sends the widget no touch events, and touch() could not see a second
  // finger.
  setAttribute(Qt::WA_AcceptTouchEvents);

  _player = new player_client::ZevoPlayer(nullptr, this);
  _empty = new QWidget(this);
  // Presses on the empty state fall through to the frame, so a tap still toggles the controls
  // while a message shows.
  _empty->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* emptyColumn = new QVBoxLayout(_empty);
  auto* image = new QLabel(_empty);
  image->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/player_no_class.png"), QSize(64, 64)));
  image->setAlignment(Qt::AlignCenter);
  _emptyText = new QLabel(_message, _empty);
  _emptyText->setAlignment(Qt::AlignCenter);
  _emptyText->setStyleSheet(QStringLiteral("color: #BBBBBB;"));
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(image);
  emptyColumn->addWidget(_emptyText);
  emptyColumn->addStretch(1);
  _overlay = new GradientOverlay(this);
  _overlay->installEventFilter(this);
  _overlay->hide();
  _buffering = new LoadingSpinner(this, std::chrono::milliseconds(1000));
  // relayout centres the spinner with an offset of 20, half this size; change both together.
  _buffering->setFixedSize(40, 40);
  _buffering->hide();
}

// The button is a child of the overlay, so it shows and hides with it. It gets no position here;
// that is left to layoutOverlay.
QToolButton* MobilePlayerFrame::addOverlayButton(const QString& asset) {
  auto* button = new QToolButton(_overlay);
  button->setAutoRaise(true);
  button->setIcon(AssetIcons::icon(asset));
  button->setIconSize(QSize(24, 24));
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: white; }"));
  return button;
}

QToolButton* MobilePlayerFrame::addBackButton() {
  QToolButton* button = addOverlayButton(QStringLiteral("assets/images/player_icon_back.png"));
  button->setObjectName(QStringLiteral("backButton"));
  connect(button, &QToolButton::clicked, this, [this] {
    EventBus::instance().emit(EventNames::showTabbar);
    requestPortrait(this);
  });
  return button;
}

QToolButton* MobilePlayerFrame::addDeviceMenuButton() {
  QToolButton* button = addOverlayButton(QStringLiteral("assets/images/player_icon_list.png"));
  button->setObjectName(QStringLiteral("deviceMenuButton"));
  connect(button, &QToolButton::clicked, this, [this, button] { openDeviceMenu(button); });
  return button;
}

// Builds the rows afresh at each opening, so the names and the highlighted row are those of that
// moment. Without a navigator above the frame nothing opens.
void MobilePlayerFrame::openDeviceMenu(QWidget* button) {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  const QStringList rows = deviceMenuRows();
  const int current = currentDeviceRow();
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, menuPadding, 0, menuPadding);
  column->setSpacing(0);
  int widest = 0;
  for (int i = 0; i < rows.size(); ++i) {
    auto* row = new QPushButton(rows[i], list);
    row->setFlat(true);
    row->setFixedHeight(deviceMenuRowHeight);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 0 16px; color: %1; "
                                      "font-size: 14px; } QPushButton:pressed { background: #EEEEEE; }")
                           .arg(i == current ? QStringLiteral("#1677FF") : QStringLiteral("#333333")));
    // The 32 is the 16 px of padding on both sides in the style sheet above.
    widest = std::max(widest, row->fontMetrics().horizontalAdvance(rows[i]) + 32);
    // The menu is popped before the choice is passed on. The guarded pointer covers a navigator
    // that is gone by the time of the click.
    connect(row, &QPushButton::clicked, this, [this, i, navigator = QPointer<Navigator>(navigator)] {
      if (navigator) navigator->pop();
      chooseDevice(i);
    });
    column->addWidget(row);
  }
  // A menu's width: the widest row within 112 and 280 px, as phones draw their menus.
  const double width = std::clamp(widest, 112, 280);
  // The button's bottom right corner in the navigator's coordinates. With a navigator 400 px wide
  // and the corner at x 380, the menu is placed 20 px from the right edge.
  const QPoint corner = button->mapTo(navigator, QPoint(button->width(), button->height()));
  CustomPositionDialog::Options options;
  // Three rows give 3 * 48 + 2 * 8 = 160 px.
  options.height = double(deviceMenuRowHeight * rows.size() + 2 * menuPadding);
  options.position = RelativeRect{0, double(corner.y()), double(navigator->width() - corner.x()), 0};
  auto* menu = new CustomPositionDialog(list, BoxDecoration{Qt::white, Qt::transparent, 4}, width, options);
  menu->setObjectName(QStringLiteral("deviceMenu"));
  navigator->showDialog(menu, true, {}, Qt::transparent);
}

// isHidden looks at the widget's own flag, not at its parents, so the answer holds even while the
// frame itself is off screen.
bool MobilePlayerFrame::showsMessage() const { return !_empty->isHidden(); }

bool MobilePlayerFrame::showsBuffering() const { return !_buffering->isHidden(); }

// Rounds down: at 16:9 a width of 360 gives 202.5, so 202.
int MobilePlayerFrame::heightForWidth(int width) const { return int(width / _ratio); }

void MobilePlayerFrame::setControlsVisible(bool visible) {
  _controlsVisible = visible;
  _overlay->setVisible(visible);
  relayout();
}

void MobilePlayerFrame::setMessage(const QString& message) {
  _message = message;
  // Only the label gets the shortened text; _message keeps it whole so that it can be cut again
  // for another width. A view 360 px wide leaves 328 for the text, and a very narrow one still
  // gets 40.
  _emptyText->setText(_emptyText->fontMetrics().elidedText(message, Qt::ElideRight, std::max(40, width() - 32)));
}

void MobilePlayerFrame::updateFrame(const std::shared_ptr<player_client::ZevoVideoController>& controller,
                                    bool showVideo) {
  _player->setController(controller);
  _player->setVisible(showVideo);
  _empty->setVisible(!showVideo);
  // A stopped player's last value may still say buffering: a message stands alone.
  _buffering->setVisible(showVideo && controller && controller->isBuffering());
  // The controller may be null; the ratio is then worked out from no size at all.
  const double ratio = aspectRatio(controller ? controller->size() : std::nullopt);
  if (ratio != _ratio) {
    // The new ratio is stored before anyone is told, because heightForWidth reads it. Without
    // updateGeometry a parent layout would keep the old height.
    _ratio = ratio;
    updateGeometry();
    Q_EMIT aspectChanged();
  }
  // Cuts the same message again for the present width.
  setMessage(_message);
  relayout();
}

// Fits the unzoomed picture to the width first, and to the height if that comes out too tall. At
// 16:9 in 800 x 300, the full width would need 450 px of height, so the picture becomes about 533
// x 300, centred.
QRectF MobilePlayerFrame::pictureRect() const {
  QSizeF size(width(), width() / _ratio);
  if (size.height() > height()) size = QSizeF(height() * _ratio, height());
  QRectF picture(QPointF(0, 0), size);
  picture.moveCenter(QRectF(rect()).center());
  return picture;
}

void MobilePlayerFrame::relayout() {
  // Rounding outwards keeps a fractional edge from leaving a black line.
  _player->setGeometry(_zoom.map(pictureRect()).toAlignedRect());
  _empty->setGeometry(rect());
  _overlay->setGeometry(rect());
  _buffering->move(rect().center() - QPoint(20, 20));
  // The order matters: the overlay goes above the video and the empty state, then the spinner
  // above the overlay.
  _overlay->raise();
  _buffering->raise();
  layoutOverlay(_overlay->rect());
}

void MobilePlayerFrame::resizeEvent(QResizeEvent*) { relayout(); }

void MobilePlayerFrame::mousePressEvent(QMouseEvent* event) { pointerDown(event->position().toPoint()); }
void MobilePlayerFrame::mouseMoveEvent(QMouseEvent* event) { pointerMove(event->position(), event->globalPosition()); }
void MobilePlayerFrame::mouseReleaseEvent(QMouseEvent*) { pointerUp(); }

void MobilePlayerFrame::pointerDown(QPoint at) {
  _pressed = true;
  _pressAt = at;
  _dragging = false;
}

void MobilePlayerFrame::pointerMove(QPointF at, QPointF global) {
  if (!_pressed) return;
  // Drags change volume or brightness only on the controls.
  if (!_dragging && _controlsVisible && std::abs(at.y() - _pressAt.y()) > dragThreshold) {
    _dragging = true;
    // Starts from the press point, turned into screen coordinates to match the positions passed to
    // update.
    _drag.start(mapToGlobal(_pressAt), this);
  }
  if (_dragging) _drag.update(global);
}

// The end of a drag leaves the controls as they are; a press that never became a drag toggles
// them.
void MobilePlayerFrame::pointerUp() {
  if (!_pressed) return;
  _pressed = false;
  if (_dragging) {
    _dragging = false;
    _drag.end();
    return;
  }
  setControlsVisible(!_controlsVisible);
}

// Ends the press without a tap; later moves and releases do nothing until the next pointerDown.
void MobilePlayerFrame::pointerCancel() {
  if (_dragging) _drag.end();
  _pressed = false;
  _dragging = false;
}

bool MobilePlayerFrame::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return touch(static_cast<QTouchEvent*>(event));
    default: return QWidget::event(event);
  }
}

bool MobilePlayerFrame::touch(QTouchEvent* event) {
  const QList<QEventPoint>& points = event->points();
  if (event->type() == QEvent::TouchBegin) {
    // A finger on a control is that control's: the touch goes on as a mouse press.
    QWidget* under = points.isEmpty() ? nullptr : childAt(points.first().position().toPoint());
    if (qobject_cast<QAbstractButton*>(under) || qobject_cast<QAbstractSlider*>(under)) {
      event->ignore();
      return false;
    }
    _pinched = false;
  }
  event->accept();
  if (event->type() == QEvent::TouchCancel) {
    _zoom.end();
    pointerCancel();
    return true;
  }
  QList<QPointF> down;
  for (const QEventPoint& point : points) {
    // A finger being lifted is still listed in its last event, so it must not count as down.
    if (point.state() != QEventPoint::Released) down << point.position();
  }
  if (down.size() >= 2) {
    if (!_zoom.active()) {
      // Ends a volume or brightness drag the first finger had begun, and keeps its release from
      // toggling the controls.
      pointerCancel();
      _pinched = true;
      _zoom.begin(down[0], down[1], pictureRect());
    }
    _zoom.update(down[0], down[1], pictureRect());
    relayout();
    return true;
  }
  // Ending keeps the scale, and the next pinch goes on from it: at 2x, spreading the fingers to
  // 1.5 times their distance gives 3x.
  _zoom.end();
  if (_pinched) return true;  // the rest of a pinch is no tap
  if (points.isEmpty()) return true;
  const QEventPoint& point = points.first();
  switch (event->type()) {
    case QEvent::TouchBegin: pointerDown(point.position().toPoint()); break;
    case QEvent::TouchUpdate: pointerMove(point.position(), point.globalPosition()); break;
    default: pointerUp(); break;
  }
  return true;
}

// Positions need no conversion because relayout gives the overlay the frame's own rectangle.
// Returning true stops the event there; passed on, it could reach the frame as well and be handled
// twice.
bool MobilePlayerFrame::eventFilter(QObject* watched, QEvent* event) {
  // Presses on the overlay's empty parts count as presses on the view.
  if (watched == _overlay) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: mousePressEvent(static_cast<QMouseEvent*>(event)); return true;
      case QEvent::MouseMove: mouseMoveEvent(static_cast<QMouseEvent*>(event)); return true;
      case QEvent::MouseButtonRelease: mouseReleaseEvent(static_cast<QMouseEvent*>(event)); return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvo::lessons
