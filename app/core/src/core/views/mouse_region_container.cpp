#include "core/views/mouse_region_container.h"

#include <QResizeEvent>

namespace kelvo {

MouseRegionContainer2::MouseRegionContainer2(Builder builder, QWidget* parent)
    : QWidget(parent), _builder(std::move(builder)) {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  rebuild(MouseState::normal);
}

void MouseRegionContainer2::rebuild(MouseState state) {
  _state = state;
  ++_builds;
  delete _content;
  _content = _builder ? _builder(this, state) : nullptr;
  if (_content) {
    _content->setAttribute(Qt::WA_TransparentForMouseEvents);
    _content->setGeometry(rect());
    _content->show();
  }
}

void MouseRegionContainer2::enterEvent(QEnterEvent*) { rebuild(MouseState::hover); }
void MouseRegionContainer2::mouseMoveEvent(QMouseEvent*) { rebuild(MouseState::hover); }
void MouseRegionContainer2::leaveEvent(QEvent*) { rebuild(MouseState::normal); }

void MouseRegionContainer2::resizeEvent(QResizeEvent*) {
  if (_content) _content->setGeometry(rect());
}

}  // namespace kelvo
