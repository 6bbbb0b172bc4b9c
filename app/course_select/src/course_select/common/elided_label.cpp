/*
 * Keeps the whole text apart from the text on show, so every cut starts from the original and a
 * widened label regains its letters. New text, a resize and a font or style change all lead to the
 * same cut.
 */
#include "course_select/common/elided_label.h"

#include <QEvent>

namespace kelvo::course_select {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), _fullText(text) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setWordWrap(false);
  setTextFormat(Qt::PlainText);
  elide();
}

void ElidedLabel::setFullText(const QString& text) {
  _fullText = text;
  elide();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QSize ElidedLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  // Measured from the whole text: QLabel's own width would follow the cut text and keep the label
  // short.
  return {fontMetrics().horizontalAdvance(_fullText) + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void ElidedLabel::elide() {
  const int room = contentsRect().width();
  setText(room > 0 ? fontMetrics().elidedText(_fullText, Qt::ElideRight, room) : _fullText);
}

}  // namespace kelvo::course_select
