// The taught-courses pane: this term's courses of the selected teacher
// identity as a grid of cards; a card opens the classroom, its lesson button
// the dialog of class hours.
#pragma once

#include "core/models/teacher_course_models.h"
#include "core/models/user_models.h"
#include "core/services/event_bus.h"

#include <QFuture>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;

namespace kelvo::course_select {

class CardGrid;
class CourseItem;
class EmptyView;

class SelectCourse : public QWidget {
  Q_OBJECT
public:
  explicit SelectCourse(QWidget* parent = nullptr);

  void _onRefresh(const QVariant& = {});
  // Asks for the class hours of `course` and shows them in the lesson dialog.
  void _showDialog(const TCourse& course);

  const std::vector<TCourse>& courses() const { return _courses; }
  bool loaded() const { return _loaded; }
  int columns() const;
  // The cards made at present: those in or near the view.
  std::vector<CourseItem*> cards() const;
  bool showsEmptyView() const;
  int builds() const { return _builds; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void takeCourses(QFuture<TeacherCourseList> answer);
  void rebuild();

  std::optional<UserInfo> _userInfo;
  std::vector<TCourse> _courses;
  bool _loaded = false;
  int _builds = 0;
  int _listVersion = 0;   // bumped by every answer that replaces the list
  int _builtVersion = -1;  // the list the cards show
  QScrollArea* _scroll;
  CardGrid* _grid;
  EmptyView* _empty;
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::course_select
