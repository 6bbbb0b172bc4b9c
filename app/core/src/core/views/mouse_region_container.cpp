#include "core/views/mouse_region_container.h"

#include <QResizeEvent>

namespace kelvo {

MouseRegionContainer2::MouseRegionContainer2(Builder builder, QWidget* parent)
    : QWidget(parent), _builder(std::move(builder)) {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  build();
}

void MouseRegionContainer2::setState(MouseState state) {
  if (state == _state) return;
  _state = state;
  build();
}

void MouseRegionContainer2::build() {
  ++_builds;
  if (QWidget* old = _content.data()) {
    // The old content may be the sender of the click that led here: it leaves
    // the container at once and is deleted once that click is done.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  _content = _builder ? _builder(this, _state) : nullptr;
  if (QWidget* content = _content.data()) {
    content->setGeometry(rect());
    content->show();
  }
}

void MouseRegionContainer2::enterEvent(QEnterEvent*) { setState(MouseState::hover); }
void MouseRegionContainer2::mouseMoveEvent(QMouseEvent* event) {
  setState(MouseState::hover);
  event->ignore();
}
void MouseRegionContainer2::leaveEvent(QEvent*) { setState(MouseState::normal); }

void MouseRegionContainer2::resizeEvent(QResizeEvent*) {
  if (_content) _content->setGeometry(rect());
}

}  // namespace kelvo
