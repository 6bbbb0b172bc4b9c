// The standard app bar of a page: white, centred title, optional back image.
#pragma once

#include <QWidget>

namespace kelvo {

QWidget* appConfigAppbar(QWidget* page, const QString& title, bool showBackButton = true);
// The window's logical size.
double appConfigScreenWidth(const QWidget* context);
double appConfigScreenHeight(const QWidget* context);

}  // namespace kelvo
