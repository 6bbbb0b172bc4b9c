// A stack of routes over one area: named and anonymous pages, dialogs on the
// same stack, pop until a named route, and a veto on back requests.
#pragma once

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

namespace kelvo {

class Navigator : public QWidget {
  Q_OBJECT
public:
  using PopCallback = std::function<void(const QVariant& result)>;
  // Builds the page of a route name, nullptr for a name it does not know;
  // throws std::invalid_argument for an argument of the wrong kind.
  using RouteGenerator = std::function<QWidget*(const QString& name, const QVariant& argument)>;

  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator that shows `widget`, if any.
  static Navigator* of(const QWidget* widget);

  void setRouteTable(QHash<QString, std::function<QWidget*()>> table) { _table = std::move(table); }
  void setRouteGenerator(RouteGenerator generator) { _generator = std::move(generator); }

  // The first route; replaces every route.
  void setRoot(QWidget* page, const QString& name = QStringLiteral("/"));
  void push(QWidget* page, const QString& name = {}, PopCallback onPopped = {});
  // Routes of the table keep their name; generated routes are anonymous.
  // False (and nothing pushed) for an unknown name; throws for a bad argument.
  bool pushNamed(const QString& name, const QVariant& argument = {}, PopCallback onPopped = {});
  void pushReplacement(QWidget* page, const QString& name = {});
  bool pushReplacementNamed(const QString& name, const QVariant& argument = {});
  // A dialog over the current page; a tap on the barrier pops it when allowed.
  void showDialog(QWidget* dialog, bool barrierDismissible, PopCallback onPopped = {},
                  QColor barrierColour = QColor(0, 0, 0, 138));

  bool canPop() const { return _routes.size() > 1; }
  // Pops the top route unconditionally (never the first one).
  void pop(const QVariant& result = {});
  // A back request: asks the top route's veto first. True when popped.
  bool maybePop(const QVariant& result = {});
  // Pops until the top route has `name`; the first route is never popped.
  void popUntil(const QString& name);
  // Asks `page` (a route's page or dialog) before a back request pops it.
  void setWillPop(QWidget* page, std::function<bool()> willPop);

  // Takes `layer` in as a child kept over the pages and under the dialogs
  // above them, covering the whole navigator (the window's notices: a dialog
  // is never covered by one). Null gives it up.
  void keepUnderDialogs(QWidget* layer);

  int depth() const { return int(_routes.size()); }
  // Whether `page` is one of the routes' pages or dialogs.
  bool contains(const QWidget* page) const;
  QWidget* topPage() const;
  QStringList routeNames() const;

Q_SIGNALS:
  void routesChanged();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  struct Route {
    QWidget* page = nullptr;
    QWidget* frame = nullptr;  // the page itself, or the dialog's barrier; owned by the navigator
    QString name;
    bool dialog = false;
    PopCallback onPopped;
    std::function<bool()> willPop;
  };
  QWidget* build(const QString& name, const QVariant& argument, bool* named);
  void addRoute(Route route);
  void removeTop(const QVariant& result);
  void layoutRoutes();

  std::vector<Route> _routes;
  QPointer<QWidget> _underDialogs;
  QHash<QString, std::function<QWidget*()>> _table;
  RouteGenerator _generator;
};

// Pops the current page of the navigator that shows `context`, when it can.
void navigatorPop(const QWidget* context);

}  // namespace kelvo
