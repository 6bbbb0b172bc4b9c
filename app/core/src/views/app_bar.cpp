#include "views/app_bar.h"

#include "views/navigator.h"

#include <QFile>
#include <QGridLayout>
#include <QIcon>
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
  layout->addWidget(label, 0, 0, 1, 3);
  if (showBackButton) {
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    const QString image = QStringLiteral(":/assets/images/navi_back.png");
    back->setText(QStringLiteral("<"));
    if (QFile::exists(image)) {
      back->setIcon(QIcon(image));
      back->setIconSize(QSize(20, 20));
    } else {
      back->setToolButtonStyle(Qt::ToolButtonTextOnly);  // the package carries no image
    }
    back->setAutoRaise(true);
    QObject::connect(back, &QToolButton::clicked, page, [page] {
      if (Navigator* navigator = Navigator::of(page)) navigator->pop();
    });
    layout->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  }
  return bar;
}

double appConfigScreenWidth(const QWidget* context) {
  return context && context->window() ? context->window()->width() : 0.0;
}

double appConfigScreenHeight(const QWidget* context) {
  return context && context->window() ? context->window()->height() : 0.0;
}

}  // namespace kelvo
