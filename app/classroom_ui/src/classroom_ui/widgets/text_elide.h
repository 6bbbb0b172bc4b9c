// Text cut to a number of lines with an ellipsis at the end of the last one.
#pragma once

#include <QFont>
#include <QString>

namespace kelvo::classroom_ui {

// `text` wrapped at `width` pixels in `font`; beyond `maxLines` lines the
// last line kept ends in an ellipsis.
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace kelvo::classroom_ui
