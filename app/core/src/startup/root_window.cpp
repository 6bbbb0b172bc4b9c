#include "startup/root_window.h"

#include "startup/my_app.h"
#include "views/overlay_layer.h"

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
  _root->show();
  _overlay->raise();
  ++_starts;
  show();
  Q_EMIT rootViewStarted(_root);
}

void RootWindow::resizeEvent(QResizeEvent*) {
  if (_root) _root->setGeometry(rect());
  _overlay->setGeometry(rect());
}

}  // namespace kelvo
