/*
 * A black column with one button for each playing speed, the current one in blue. A tap marks the
 * new speed, passes it to `_onSelect` and has the rows built again so that the blue moves. Their
 * height is set from the screen's after each build and each resize.
 */
#include "lessons/mobile/vod/rate_list_drawer.h"

#include "core/views/app_bar.h"

#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::lessons::vod {

RateListDrawer::RateListDrawer(double current, std::function<void(double)> onSelect, QWidget* parent)
    : QWidget(parent), _marked(current), _onSelect(std::move(onSelect)) {
  setFixedWidth(250);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  _rows = new QVBoxLayout(this);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  rebuild();
}

void RateListDrawer::rebuild() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (double rate : rates) {
    QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
    // Whole speeds get a decimal: 2 is first written "2" and then "2.0", while 1.5 stays as it is.
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    auto* row = new QPushButton(text, this);
    row->setFlat(true);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                           .arg(rate == _marked ? QStringLiteral("#1677FF") : QStringLiteral("white")));
    connect(row, &QPushButton::clicked, this, [this, rate] {
      _marked = rate;
      if (_onSelect) _onSelect(rate);
      // Queued, because `rebuild` deletes the very button whose click is being handled.
      QMetaObject::invokeMethod(this, &RateListDrawer::rebuild, Qt::QueuedConnection);
    });
    _rows->addWidget(row);
  }
  _rows->addStretch(1);
  fitRows();
}

// A screen height of 390 gives (390 - 90) / 5 = 60; a height of 190 gives 20, which is raised to
// 24.
int RateListDrawer::cellHeight() const { return std::max(24, int((appConfigScreenHeight(this) - 90) / 5)); }

void RateListDrawer::fitRows() {
  for (QPushButton* row : findChildren<QPushButton*>()) row->setFixedHeight(cellHeight());
}

void RateListDrawer::resizeEvent(QResizeEvent*) { fitRows(); }

}  // namespace kelvo::lessons::vod
