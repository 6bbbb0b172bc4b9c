/*
 * Keeps pages and dialogs on one stack, _routes, and shows the part that the top routes leave
 * uncovered. Routes go in through addRoute and out through removeTop, except that setRoot clears
 * them itself; both lay the stack out again and emit routesChanged. A route's page is the widget
 * callers know, its frame the one the navigator parents and deletes: the page itself, or the
 * DialogBarrier around a dialog. Back keys and barrier taps go through maybePop and can be vetoed;
 * pop, popUntil and replacements can't.
 */
#include "core/views/navigator.h"

#include "core/views/custom_position_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kelvo {

namespace {

// The dimmed area around a dialog; taps on it may dismiss the dialog.
class DialogBarrier : public QWidget {
public:
  DialogBarrier(QWidget& dialog, bool dismissible, QColor colour, std::function<void()> dismiss, QWidget* parent)
      : QWidget(parent), _dialog(dialog), _dismissible(dismissible), _colour(colour), _dismiss(std::move(dismiss)) {
    _dialog.setParent(this);
  }

  void relayout() {
    if (_dialog.property("kelvoFillsRoute").toBool()) {
      _dialog.setGeometry(rect());
    } else {
      const QSize size = _dialog.size().isEmpty() ? _dialog.sizeHint() : _dialog.size();
      _dialog.setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), _colour);
  }
  void resizeEvent(QResizeEvent*) override { relayout(); }
  // A press the dialog doesn't handle travels up to this barrier, so its position must be checked
  // against the dialog's box. The press ends here either way and doesn't reach the page below.
  void mousePressEvent(QMouseEvent* event) override {
    if (_dismissible && !tapArea().contains(event->position().toPoint())) _dismiss();
  }

private:
  // A positioned dialog fills the route; only its box counts as the dialog.
  QRect tapArea() const {
    if (auto* positioned = qobject_cast<const CustomPositionDialog*>(&_dialog)) {
      return positioned->boxGeometry().translated(_dialog.pos());
    }
    return _dialog.geometry();
  }

  QWidget& _dialog;  // a child: lives as long as the barrier
  bool _dismissible;
  QColor _colour;
  std::function<void()> _dismiss;
};

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

Navigator::~Navigator() = default;

Navigator* Navigator::of(const QWidget* widget) {
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<Navigator*>(w)) return navigator;
  }
  return nullptr;
}

QWidget* Navigator::topPage() const { return _routes.empty() ? nullptr : _routes.back().page; }

bool Navigator::contains(const QWidget* page) const {
  return std::any_of(_routes.begin(), _routes.end(), [page](const Route& route) { return route.page == page; });
}

QStringList Navigator::routeNames() const {
  QStringList names;
  for (const Route& route : _routes) names << route.name;
  return names;
}

// Old routes go from the top down, each taken off the stack before its frame is deleted, so code
// run by the deletion no longer finds it there. Their onPopped callbacks don't run. A null page
// leaves the stack empty.
void Navigator::setRoot(QWidget* page, const QString& name) {
  while (!_routes.empty()) {
    Route route = std::move(_routes.back());
    _routes.pop_back();
    delete route.frame;
  }
  addRoute(Route{page, page, name, false, {}, {}});
}

void Navigator::push(QWidget* page, const QString& name, PopCallback onPopped) {
  addRoute(Route{page, page, name, false, std::move(onPopped), {}});
}

// The table wins over the generator, and `named` tells the caller whether the name was in the
// table.
QWidget* Navigator::build(const QString& name, const QVariant& argument, bool* named) {
  *named = _table.contains(name);
  if (*named) return _table.value(name)();
  return _generator ? _generator(name, argument) : nullptr;
}

bool Navigator::pushNamed(const QString& name, const QVariant& argument, PopCallback onPopped) {
  bool named = false;
  QWidget* page = build(name, argument, &named);
  if (!page) return false;
  push(page, named ? name : QString(), std::move(onPopped));
  return true;
}

// The only route is replaced through setRoot, without its onPopped. With more routes, the old
// one's onPopped runs with an empty result before the new page is pushed.
void Navigator::pushReplacement(QWidget* page, const QString& name) {
  if (_routes.size() <= 1) {
    setRoot(page, name);
    return;
  }
  removeTop({});
  push(page, name);
}

bool Navigator::pushReplacementNamed(const QString& name, const QVariant& argument) {
  bool named = false;
  // Built before anything is removed, so an unknown name or a throw leaves the current page in
  // place.
  QWidget* page = build(name, argument, &named);
  if (!page) return false;
  pushReplacement(page, named ? name : QString());
  return true;
}

void Navigator::showDialog(QWidget* dialog, bool barrierDismissible, PopCallback onPopped, QColor barrierColour) {
  auto* barrier = new DialogBarrier(*dialog, barrierDismissible, barrierColour, [this] { maybePop(); }, this);
  addRoute(Route{dialog, barrier, QString(), true, std::move(onPopped), {}});
}

void Navigator::addRoute(Route route) {
  if (!route.frame) return;
  route.frame->setParent(this);
  _routes.push_back(std::move(route));
  layoutRoutes();
  Q_EMIT routesChanged();
}

void Navigator::removeTop(const QVariant& result) {
  Route route = std::move(_routes.back());
  _routes.pop_back();
  if (QWidget* frame = route.frame) {
    frame->hide();
    // Deleted later: the page may be the sender of the click that popped it.
    frame->deleteLater();
  }
  layoutRoutes();
  Q_EMIT routesChanged();
  // Runs last, so a callback that pushes a route itself works on a stack that is already settled
  // and laid out.
  if (route.onPopped) route.onPopped(result);
}

void Navigator::pop(const QVariant& result) {
  if (canPop()) removeTop(result);
}

bool Navigator::maybePop(const QVariant& result) {
  if (!canPop()) return false;
  const Route& top = _routes.back();
  if (top.willPop && !top.willPop()) return false;
  removeTop(result);
  return true;
}

// Asks no veto, and the onPopped of each route taken off gets an empty result. If no route has the
// name, only the first one stays.
void Navigator::popUntil(const QString& name) {
  while (canPop() && _routes.back().name != name) removeTop({});
}

// The veto is stored in the route, so `page` must already be on the stack; otherwise nothing is
// kept.
void Navigator::setWillPop(QWidget* page, std::function<bool()> willPop) {
  for (Route& route : _routes) {
    if (route.page == page) route.willPop = std::move(willPop);
  }
}

// With page A, page B and dialog D from bottom to top, D and B show and A is hidden. The second
// loop raises the visible frames from the bottom up and finds the lowest dialog above the top
// page, under which the kept layer goes.
void Navigator::layoutRoutes() {
  // The top route shows; dialogs also show what lies under them down to a page.
  bool covered = false;
  for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
    QWidget* frame = it->frame;
    if (!frame) continue;
    frame->setGeometry(rect());
    // An unchanged size brings no resize event, so the dialog is placed explicitly.
    if (auto* barrier = dynamic_cast<DialogBarrier*>(frame)) barrier->relayout();
    frame->setVisible(!covered);
    if (!it->dialog) covered = true;
  }
  QWidget* lowestDialogOnTop = nullptr;
  for (const Route& route : _routes) {
    QWidget* frame = route.frame;
    if (!frame || !frame->isVisible()) continue;
    frame->raise();
    if (!route.dialog) {
      lowestDialogOnTop = nullptr;
    } else if (!lowestDialogOnTop) {
      lowestDialogOnTop = frame;
    }
  }
  if (QWidget* layer = _underDialogs.data()) {
    layer->setGeometry(rect());
    if (lowestDialogOnTop) {
      layer->stackUnder(lowestDialogOnTop);
    } else {
      layer->raise();
    }
  }
}

void Navigator::keepUnderDialogs(QWidget* layer) {
  _underDialogs = layer;
  if (!layer) return;
  layer->setParent(this);
  layer->show();
  layoutRoutes();
}

void Navigator::resizeEvent(QResizeEvent*) { layoutRoutes(); }

void Navigator::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    maybePop();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Skips the veto. A null `context` finds no navigator, and nothing happens.
void navigatorPop(const QWidget* context) {
  if (Navigator* navigator = Navigator::of(context); navigator && navigator->canPop()) navigator->pop();
}

}  // namespace kelvo
