// The class hours of one course in a centred dialog: a header with "课时" and
// a close button, then a row per class hour, lit while the pointer is over it.
#pragma once

#include "core/models/teacher_course_models.h"

#include <QWidget>
#include <vector>

namespace kelvo::course_select {

class CardGrid;

class LessonDialog : public QWidget {
  Q_OBJECT
public:
  explicit LessonDialog(std::vector<TClassHour> hours, QWidget* parent = nullptr);

  // 429 px with class hours, 351 px without.
  int dialogHeight() const;
  int hoveredIndex() const { return _hovered; }
  const std::vector<TClassHour>& hours() const { return _hours; }
  // The rows made at present: those in or near the view, in list order.
  std::vector<QWidget*> rows() const;
  void setHovered(int index);

  static constexpr int dialogWidth = 640;
  static constexpr int rowWidth = 580;
  static constexpr int rowHeight = 74;

Q_SIGNALS:
  void closeRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* makeRow(int index);
  void paintRow(QWidget* row, int index) const;

  std::vector<TClassHour> _hours;
  CardGrid* _list = nullptr;  // made only with class hours
  int _hovered = -1;
};

}  // namespace kelvo::course_select
