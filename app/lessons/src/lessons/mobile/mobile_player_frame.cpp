#include "lessons/mobile/mobile_player_frame.h"

#include "lessons/common/lesson_texts.h"
#include "lessons/common/loading_spinner.h"
#include "core/services/screen_orientation.h"
#include "core/services/event_bus.h"
#include "player_client/views/zevo_player.h"
#include "core/views/asset_icons.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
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
    gradient.setColorAt(0, QColor(0, 0, 0, 160));
    gradient.setColorAt(0.3, QColor(0, 0, 0, 0));
    gradient.setColorAt(0.7, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 160));
    painter.fillRect(rect(), gradient);
  }
};

constexpr int dragThreshold = 8;

}  // namespace

MobilePlayerFrame::MobilePlayerFrame(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  _player = new player_client::ZevoPlayer(nullptr, this);
  _empty = new QWidget(this);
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
  _buffering->setFixedSize(40, 40);
  _buffering->hide();
}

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
  connect(button, &QToolButton::clicked, this, [this] {
    EventBus::instance().emit(EventNames::showTabbar);
    requestPortrait(this);
  });
  return button;
}

QToolButton* MobilePlayerFrame::addDeviceMenuButton() {
  QToolButton* button = addOverlayButton(QStringLiteral("assets/images/player_icon_list.png"));
  connect(button, &QToolButton::clicked, this, [this, button] {
    QMenu menu(this);
    const QStringList rows = deviceMenuRows();
    for (int i = 0; i < rows.size(); ++i) {
      QAction* action = menu.addAction(rows[i]);
      connect(action, &QAction::triggered, this, [this, i] { chooseDevice(i); });
    }
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
  });
  return button;
}

int MobilePlayerFrame::heightForWidth(int width) const { return int(width / _ratio); }

void MobilePlayerFrame::setControlsVisible(bool visible) {
  _controlsVisible = visible;
  _overlay->setVisible(visible);
  relayout();
}

void MobilePlayerFrame::setMessage(const QString& message) {
  _message = message;
  _emptyText->setText(_emptyText->fontMetrics().elidedText(message, Qt::ElideRight, std::max(40, width() - 32)));
}

void MobilePlayerFrame::updateFrame(const std::shared_ptr<player_client::ZevoVideoController>& controller,
                                    bool showVideo) {
  _player->setController(controller);
  _player->setVisible(showVideo);
  _empty->setVisible(!showVideo);
  _buffering->setVisible(controller && controller->isBuffering());
  const double ratio = aspectRatio(controller ? controller->size() : std::nullopt);
  if (ratio != _ratio) {
    _ratio = ratio;
    updateGeometry();
  }
  setMessage(_message);
  relayout();
}

void MobilePlayerFrame::relayout() {
  QSizeF size(width(), width() / _ratio);
  if (size.height() > height()) size = QSizeF(height() * _ratio, height());
  QRect picture(QPoint(0, 0), size.toSize());
  picture.moveCenter(rect().center());
  _player->setGeometry(picture);
  _empty->setGeometry(rect());
  _overlay->setGeometry(rect());
  _buffering->move(rect().center() - QPoint(20, 20));
  _overlay->raise();
  _buffering->raise();
  layoutOverlay(_overlay->rect());
}

void MobilePlayerFrame::resizeEvent(QResizeEvent*) { relayout(); }

void MobilePlayerFrame::mousePressEvent(QMouseEvent* event) {
  _pressed = true;
  _pressAt = event->position().toPoint();
  _dragging = false;
}

void MobilePlayerFrame::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) return;
  // Drags change volume or brightness only on the controls.
  if (!_dragging && _controlsVisible && std::abs(event->position().y() - _pressAt.y()) > dragThreshold) {
    _dragging = true;
    _drag.start(mapToGlobal(_pressAt), this);
  }
  if (_dragging) _drag.update(event->globalPosition());
}

void MobilePlayerFrame::mouseReleaseEvent(QMouseEvent*) {
  if (!_pressed) return;
  _pressed = false;
  if (_dragging) {
    _dragging = false;
    _drag.end();
    return;
  }
  setControlsVisible(!_controlsVisible);
}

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
