/*
 * Wraps text line by line with QTextLayout and elides only what is left for the last allowed line.
 */
#include "classroom_ui/widgets/text_elide.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace kelvo::classroom_ui {

QString elideToLines(const QString& text, const QFont& font, int width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  int lastStart = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // The last allowed line is not taken as wrapped: the text from its start on goes to
    // elidedText, which returns it unchanged if it fits. With maxLines 1 that is the whole text.
    if (lines.size() == maxLines - 1) {
      lastStart = line.textStart();
      break;
    }
    lines << text.mid(line.textStart(), line.textLength());
    lastStart = line.textStart() + line.textLength();
  }
  layout.endLayout();
  if (lastStart >= text.size()) return lines.join(QLatin1Char('\n'));
  lines << QFontMetrics(font).elidedText(text.mid(lastStart), Qt::ElideRight, width);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace kelvo::classroom_ui
