#include "core/startup/root_window.h"

#include "core/services/window_close_hook.h"
#include "core/startup/my_app.h"
#include "core/views/navigator.h"
#include "core/views/overlay_layer.h"

#include <QCloseEvent>
#include <QResizeEvent>

namespace kelvo {

namespace {
QPointer<RootWindow> currentWindow;
}

RootWindow::RootWindow(QWidget* parent) : QWidget(parent), _overlay(new OverlayLayer(this)) {
  currentWindow = this;
  setAutoFillBackground(true);
}

RootWindow* RootWindow::current() { return currentWindow; }

void RootWindow::startRootView() {
  auto* next = new MyApp(this);
  next->setGeometry(rect());
  if (_root) _root->deleteLater();
  _root = next;
  // Taken over from the root view that goes, before it is deleted.
  _root->navigator()->keepUnderDialogs(_overlay->placedNoticePlane());
  _root->show();
  _overlay->raise();
  ++_starts;
  show();
  Q_EMIT rootViewStarted(_root);
}

void RootWindow::closeEvent(QCloseEvent* event) {
  if (_closeApproved || !WindowCloseHook::hasHandler()) {
    event->accept();
    return;
  }
  if (_closeAsked) {
    event->ignore();
    return;
  }
  // A handler that answers at once decides this very request: quitting the
  // application asks every window, and a request turned down stops the quit.
  const std::optional<bool> now = WindowCloseHook::ask([self = QPointer<RootWindow>(this)](bool close) {
    if (RootWindow* window = self.data()) window->closeAsked(close);
  });
  if (now) {
    event->setAccepted(*now);
    return;
  }
  event->ignore();
  _closeAsked = true;
}

void RootWindow::closeAsked(bool close) {
  _closeAsked = false;
  if (!close) return;
  _closeApproved = true;
  this->close();
}

void RootWindow::resizeEvent(QResizeEvent*) {
  if (_root) _root->setGeometry(rect());
  _overlay->setGeometry(rect());
}

}  // namespace kelvo
