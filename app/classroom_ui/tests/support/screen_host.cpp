/*
 * Builds a shown window whose navigator and overlay fill it, and lets pending events run after
 * each change. The overlay is raised again after each push, so the new page cannot cover it.
 */
#include "screen_host.h"

#include "qt_test_env.h"

#include <QCoreApplication>

namespace kelvo::testing {

namespace {

// Lays the navigator and the overlay over the whole window, as the application's window does.
class HostWindow : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
  }
};

}  // namespace

// The comma operator runs ensureApp() first, because a QWidget needs an existing application
// object.
ScreenHost::ScreenHost(QSize size) : _window((ensureApp(), std::make_unique<HostWindow>())) {
  _navigator = new Navigator(_window.get());
  _overlay = new OverlayLayer(_window.get());
  _navigator->keepUnderDialogs(_overlay->placedNoticePlane());
  _window->resize(size);
  _navigator->setRoot(new QWidget);
  _window->show();
  _overlay->raise();
  settle();
}

ScreenHost::~ScreenHost() {
  _window.reset();
  settle();
}

void ScreenHost::push(QWidget* page) {
  _navigator->push(page);
  _overlay->raise();
  settle();
}

void ScreenHost::settle() {
  // Handling events can post new ones, hence several rounds. Deferred deletes are sent explicitly,
  // since processEvents() alone may leave them waiting.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace kelvo::testing
