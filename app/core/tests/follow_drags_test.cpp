// A scrolled list that follows drags, driven by mouse and by finger on a shown
// window: it moves with the hand and flicks on, a tap still reaches a row, and
// no drag ever ends as a tap.
#include "hand.h"
#include "qt_test_env.h"
#include "core/views/follow_drags.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <numeric>

using namespace kelvo;
using namespace kelvo::testing;

namespace {

constexpr int rowHeight = 108;

// A phone-sized window holding a list of `rows` buttons that count their clicks.
class ListWindow {
public:
  explicit ListWindow(int rows) {
    window.resize(390, 600);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    clicks.assign(rows, 0);
    for (int i = 0; i < rows; ++i) {
      auto* row = new QPushButton(QString::number(i), list);
      row->setFixedHeight(rowHeight);
      QObject::connect(row, &QPushButton::clicked, [this, i] { ++clicks[i]; });
      layout->addWidget(row);
    }
    layout->addStretch(1);
    area->setWidget(list);
    column->addWidget(area);
    followDrags(area);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QWindow* handle() const { return window.windowHandle(); }
  int scrolled() const { return area->verticalScrollBar()->value(); }
  int totalClicks() const { return std::accumulate(clicks.begin(), clicks.end(), 0); }
  // The row under a point of the window, by where the list is scrolled to.
  int rowAt(QPoint at) const { return (area->viewport()->mapFrom(&window, at).y() + scrolled()) / rowHeight; }

  QWidget window;
  QScrollArea* area;
  std::vector<int> clicks;
};

TEST(FollowDrags, TheListMovesWithTheHandAndATapStillChoosesARow) {
  ensureApp();
  for (Pointer pointer : {Pointer::mouse, Pointer::finger}) {
    SCOPED_TRACE(nameOf(pointer));
    ListWindow list(10);
    // An upward drag of 250 px that starts on a row moves the list at least
    // as far as the hand went past the few millimetres that start a drag,
    // and chooses nothing.
    drag(list.handle(), pointer, QPoint(195, 500), QPoint(195, 250));
    ASSERT_TRUE(waitUntilAtRest(list.area));
    EXPECT_GE(list.scrolled(), 200);
    EXPECT_EQ(list.totalClicks(), 0) << "the row under the start of the drag took it for a tap";

    // Once at rest, a tap chooses the row under it.
    const QPoint at(195, 300);
    const int row = list.rowAt(at);
    tap(list.handle(), pointer, at);
    ASSERT_TRUE(spinUntil([&] { return list.totalClicks() == 1; }, 5000));
    EXPECT_EQ(list.clicks[row], 1);

    // A press held past the scroller's wait is a tap too.
    press(list.handle(), pointer, at);
    QTest::qWait(400);
    release(list.handle(), pointer, at);
    EXPECT_EQ(list.clicks[row], 2);
  }
}

TEST(FollowDrags, NoDragEndsAsATap) {
  ensureApp();
  struct Case {
    const char* what;
    int rows;
    QList<QPoint> path;
  };
  const Case cases[] = {
      {"sideways across a row", 10, {{60, 100}, {120, 100}, {180, 100}, {240, 100}, {300, 100}}},
      {"upwards on a list shorter than its area", 2, {{195, 150}, {195, 110}, {195, 70}, {195, 20}}},
      {"downwards at the top of a long list", 10, {{195, 100}, {195, 150}, {195, 200}, {195, 300}}},
      {"away and back to where it started, slowly", 10, {{195, 300}, {195, 280}, {195, 260}, {195, 280}, {195, 300}, {195, 300}}},
  };
  for (Pointer pointer : {Pointer::mouse, Pointer::finger}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nameOf(pointer)) + ", " + c.what);
      ListWindow list(c.rows);
      drag(list.handle(), pointer, c.path);
      ASSERT_TRUE(waitUntilAtRest(list.area));
      EXPECT_EQ(list.totalClicks(), 0);
      EXPECT_EQ(list.scrolled(), 0) << "the list moved";
    }
  }
}

}  // namespace
