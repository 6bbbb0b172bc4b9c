// The frame both mobile lesson tabs build on: the app bar, the loading spinner,
// the listed part (player view at its picture's shape, list header, scrolled
// lesson cards with pull-to-refresh) and the empty view, each shown by the
// tab's state and the screen's turn.
#pragma once

#include "lessons/common/course_list_cell.h"
#include "lessons/mobile/mobile_player_frame.h"
#include "lessons/mobile/pull_to_refresh.h"
#include "core/models/schedule_model.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace kelvo::lessons {

class LoadingSpinner;

class LessonTabScaffold {
public:
  // Builds the frame into `page`; the empty view shows `emptyImage` over `emptyText`.
  LessonTabScaffold(QWidget* page, const QString& emptyImage, const QString& emptyText);

  // The parents of what the tab adds to the listed part and to the empty view.
  QWidget* listed() const { return _listed; }
  QWidget* empty() const { return _empty; }
  QScrollArea* scroll() const { return _scroll; }
  // Heads the lesson list, under the player view.
  void setListHeader(QWidget* header);
  // Stands under the empty view's text.
  void addEmptyAction(QWidget* action);
  // A pull down on the list at its top runs `onRefresh`.
  void setPullToRefresh(PullToRefresh::OnRefresh onRefresh);
  PullToRefresh* pullToRefresh() const { return _pull; }
  // Scrolls the list to its top in 500 ms, fast out and slow in.
  void animateToTop();

  // In landscape only the player view stays, when there is one.
  void showState(bool landscape, bool loading, bool listed, bool hasPlayerView);
  // The player view on top of the listed part: made by `make` (given its
  // parent) once there are lessons, gone when there are none in portrait.
  // It fills the page's height in landscape, where the header and the list
  // give way to it, else the width at the picture's ratio.
  template<class View, class Make>
  void keepPlayerView(QPointer<View>& view, bool listed, bool landscape, Make make) {
    if (listed && !view) {
      view = make(_listed);
      placePlayerView(view);
    } else if (!listed && !landscape && view) {
      delete view.data();
    }
    fitPlayerView(view.data(), landscape);
  }
  // Lists a card for each lesson and keeps the list where it was scrolled to;
  // `onChoose` (may be empty) is called with the tapped card's lesson.
  void showLessons(const std::vector<ScheduleModel>& lessons,
                   const std::function<StateLabel(const ScheduleModel&)>& stateOf,
                   const std::function<void(const ScheduleModel&)>& onChoose);

private:
  void placePlayerView(MobilePlayerFrame* view);
  void fitPlayerView(QWidget* view, bool landscape);

  QWidget* _page;
  QWidget* _appBar;
  LoadingSpinner* _loading;
  QWidget* _listed;
  QVBoxLayout* _listedColumn;
  QScrollArea* _scroll;
  PullToRefresh* _pull = nullptr;
  QWidget* _empty;
  QVBoxLayout* _emptyColumn;
};

}  // namespace kelvo::lessons
