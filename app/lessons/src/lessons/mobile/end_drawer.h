// A drawer that slides in at the right edge of a page over a dimming scrim: a
// tap on the scrim, a swipe towards the edge or a back request closes it, and
// it keeps to the page's full height when the window changes size.
#pragma once

#include <QPoint>
#include <QWidget>

namespace kelvo::lessons {

class EndDrawer : public QWidget {
  Q_OBJECT
public:
  // Shows `panel` (its width kept) over `page`, which owns the drawer.
  EndDrawer(QWidget* panel, QWidget* page);

  QWidget* panel() const { return _panel; }
  // Hides the drawer, says so, and deletes it later.
  void dismiss();

  static constexpr int swipeDistance = 40;

Q_SIGNALS:
  void closed();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void fit();
  void watchSwipe(QObject* watched, QEvent* event);

  QWidget* _panel;
  QPoint _swipeFrom;
  bool _tracking = false;
  bool _dismissed = false;
};

}  // namespace kelvo::lessons
