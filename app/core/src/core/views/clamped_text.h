// A text wrapped to its width and cut after a number of lines, the last shown
// line ending in an ellipsis; centred in its area.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace kelvo {

class ClampedText : public QWidget {
  Q_OBJECT
public:
  ClampedText(const QString& text, int maxLines, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  QString text() const { return _text; }
  // The lines as they are drawn at the current width.
  QStringList shownLines() const { return clampLines(_text, font(), width(), _maxLines); }

  // `text` wrapped at `width` (at word boundaries where it can), at most
  // `maxLines` lines, the last one elided when text is left over.
  static QStringList clampLines(const QString& text, const QFont& font, qreal width, int maxLines);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString _text;
  int _maxLines;
  QColor _color = Qt::black;
};

}  // namespace kelvo
