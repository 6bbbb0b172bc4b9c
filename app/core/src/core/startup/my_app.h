// The root view: the navigator with the first page, the route table and the
// route generator of the named pages.
#pragma once

#include "core/views/navigator.h"

#include <QWidget>

namespace kelvo {

class MyApp : public QWidget {
  Q_OBJECT
public:
  explicit MyApp(QWidget* parent = nullptr);

  Navigator* navigator() const { return _navigator; }

  // Desktop: the course selection when a user is signed in, else the login
  // page. Mobile: the tab shell once the disclaimer was accepted, else the intro.
  static QWidget* homePage();
  // The page of a named route; nullptr for a name outside the table.
  static QWidget* generateRoute(const QString& name, const QVariant& argument);

private:
  Navigator* _navigator;
};

// Pops to the first page: the route "/" once the intro is done, else "home".
void popToFirstPage(Navigator& navigator);

}  // namespace kelvo
