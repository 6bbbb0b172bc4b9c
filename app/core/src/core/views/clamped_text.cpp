/*
 * Wraps a text to a width, cuts it to a number of lines and paints them centred. clampLines does
 * the layout without a widget; painting and shownLines share it, so the reported lines match the
 * drawn ones. Nothing is cached: a paint wraps again with the current font and width.
 */
#include "core/views/clamped_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace kelvo {

ClampedText::ClampedText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), _text(text), _maxLines(maxLines) {}

void ClampedText::setColor(const QColor& color) {
  _color = color;
  update();
}

QStringList ClampedText::clampLines(const QString& text, const QFont& font, qreal width, int maxLines) {
  QStringList lines;
  if (text.isEmpty() || width <= 0 || maxLines <= 0) return lines;
  QString flowing = text;
  // QTextLayout breaks at a line separator but not at a plain newline.
  flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(flowing, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // With maxLines 2, "a\nb\nc" gives "a" and then "b c": the breaks left over become spaces, and
    // the ellipsis comes only if that rest is too wide.
    if (lines.size() == maxLines - 1) {
      // The last line that shows takes the rest, cut to the width.
      QString rest = flowing.mid(line.textStart());
      rest.replace(QChar::LineSeparator, QLatin1Char(' '));
      lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << flowing.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
  }
  layout.endLayout();
  return lines;
}

void ClampedText::paintEvent(QPaintEvent*) {
  const QStringList lines = shownLines();
  const QFontMetricsF metrics(font());
  QPainter painter(this);
  painter.setPen(_color);
  painter.setFont(font());
  const qreal lineHeight = metrics.lineSpacing();
  qreal y = (height() - lineHeight * lines.size()) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
    y += lineHeight;
  }
}

}  // namespace kelvo
