/*
 * Routes two window-wide shortcuts into one handler, which offers the request to a page stacked
 * above, then to the drawer callback, and last returns the screen to portrait. The shortcuts start
 * disabled, so the owner has to call setActive as the orientation changes.
 */
#include "lessons/mobile/landscape_back.h"

#include "core/services/screen_orientation.h"
#include "core/services/event_bus.h"
#include "core/views/navigator.h"

#include <QShortcut>
#include <QWidget>

namespace kelvo::lessons {

LandscapeBack::LandscapeBack(QWidget* page, std::function<bool()> closeDrawer)
    : QObject(page), _page(page), _closeDrawer(std::move(closeDrawer)) {
  // Esc stands for the phone's back key on a desktop keyboard, as the navigator has it.
  _back = new QShortcut(QKeySequence(Qt::Key_Back), page);
  _escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
  for (QShortcut* shortcut : {_back, _escape}) {
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setEnabled(false);
    connect(shortcut, &QShortcut::activated, this, &LandscapeBack::handle);
  }
}

void LandscapeBack::setActive(bool active) {
  _back->setEnabled(active);
  _escape->setEnabled(active);
}

void LandscapeBack::handle() {
  Navigator* navigator = Navigator::of(_page);
  QWidget* top = navigator ? navigator->topPage() : nullptr;
  // A top page that contains this page is its host, not something lying over it, so only an
  // unrelated one is popped.
  if (top && top != _page && !top->isAncestorOf(_page)) {
    navigator->maybePop();
    return;
  }
  if (_closeDrawer && _closeDrawer()) return;
  EventBus::instance().emit(EventNames::showTabbar);
  requestPortrait(_page);
}

}  // namespace kelvo::lessons
