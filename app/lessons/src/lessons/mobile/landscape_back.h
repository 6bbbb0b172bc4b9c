// The back request of a mobile lesson tab in full screen: it closes what lies
// over the player first (a dialog, then the drawer); otherwise the tab bar
// comes back, the screen turns upright and the request goes no further.
#pragma once

#include <QObject>
#include <functional>

class QShortcut;
class QWidget;

namespace kelvo::lessons {

class LandscapeBack : public QObject {
  Q_OBJECT
public:
  // `closeDrawer` closes the page's drawer and says whether one was open.
  LandscapeBack(QWidget* page, std::function<bool()> closeDrawer);

  // Only in landscape does the page take the back request for itself.
  void setActive(bool active);
  void handle();

private:
  QWidget* _page;
  std::function<bool()> _closeDrawer;
  QShortcut* _back;
  QShortcut* _escape;
};

}  // namespace kelvo::lessons
