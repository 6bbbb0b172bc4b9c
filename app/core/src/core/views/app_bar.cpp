/*
 * Builds the bar at the top of a page and reports the size of the window around a widget. The back
 * button finds its Navigator only when clicked, so a page may get its bar before it is placed in
 * one.
 */
#include "core/views/app_bar.h"

#include "core/views/asset_icons.h"
#include "core/views/navigator.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace kelvo {

QWidget* appConfigAppbar(QWidget* page, const QString& title, bool showBackButton) {
  auto* bar = new QWidget(page);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setAutoFillBackground(true);
  bar->setStyleSheet(QStringLiteral("#appBar { background: white; }"));
  bar->setFixedHeight(56);
  auto* layout = new QGridLayout(bar);
  auto* label = new QLabel(title, bar);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: black; font-size: 20px;"));
  // The title spans all three columns and shares the first cell with the back button, so it stays
  // centred on the bar with or without the button.
  layout->addWidget(label, 0, 0, 1, 3);
  if (showBackButton) {
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(AssetIcons::icon(QStringLiteral("assets/images/navi_back.png")));
    back->setIconSize(QSize(20, 20));
    back->setAutoRaise(true);
    // With page as the context, the connection ends when the page is destroyed.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
      if (Navigator* navigator = Navigator::of(page)) navigator->pop();
    });
    layout->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  }
  return bar;
}

double appConfigScreenWidth(const QWidget* context) {
  // A null context gives 0, so callers must not divide by the result unchecked.
  return context && context->window() ? context->window()->width() : 0.0;
}

double appConfigScreenHeight(const QWidget* context) {
  return context && context->window() ? context->window()->height() : 0.0;
}

}  // namespace kelvo
