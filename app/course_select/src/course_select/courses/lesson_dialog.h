// The class hours of one course in a centred dialog: a header with "课时" and
// a close button, then a row per class hour, lit while the pointer is over it.
#pragma once

#include "core/models/teacher_course_models.h"

#include <QWidget>
#include <vector>

namespace kelvo::course_select {

class LessonDialog : public QWidget {
  Q_OBJECT
public:
  explicit LessonDialog(std::vector<TClassHour> hours, QWidget* parent = nullptr);

  // 429 px with class hours, 351 px without.
  int dialogHeight() const;
  int hoveredIndex() const { return _hovered; }
  const std::vector<TClassHour>& hours() const { return _hours; }
  std::vector<QWidget*> rows() const { return _rows; }
  void setHovered(int index);

  static constexpr int dialogWidth = 640;

Q_SIGNALS:
  void closeRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void paintRows();

  std::vector<TClassHour> _hours;
  std::vector<QWidget*> _rows;  // children of the list
  int _hovered = -1;
};

}  // namespace kelvo::course_select
