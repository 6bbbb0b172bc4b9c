// Pull-to-refresh over a scrolled list: a pull down while the list is at its
// top brings a spinner down with it; let go past a quarter of the list's
// height and the list reloads, the spinner turning until the reload ends. The
// list follows drags (core/views/follow_drags.h), so no pull ends as a tap.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <functional>

class QAbstractScrollArea;
class QMouseEvent;

namespace kelvo::lessons {

class LoadingSpinner;

class PullToRefresh : public QObject {
  Q_OBJECT
public:
  using OnRefresh = std::function<QFuture<void>()>;
  PullToRefresh(QAbstractScrollArea* area, OnRefresh onRefresh);
  ~PullToRefresh() override;

  // How far a pull goes before letting go reloads.
  int threshold() const;
  bool isRefreshing() const { return _refreshing; }
  LoadingSpinner* indicator() const { return _indicator; }

  static constexpr int indicatorSize = 36;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void pressed(QMouseEvent* event);
  void moved(QMouseEvent* event);
  void released();
  void place(int pulled);
  void refresh();

  QAbstractScrollArea* _area;
  OnRefresh _onRefresh;
  LoadingSpinner* _indicator;
  QPoint _from;
  int _pulled = 0;
  bool _pressed = false;
  bool _pulling = false;
  bool _refreshing = false;
};

}  // namespace kelvo::lessons
