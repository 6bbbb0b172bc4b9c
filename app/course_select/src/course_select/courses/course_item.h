// A course card of the taught-courses pane: cover, course name, teacher and
// the button with the number of class hours.
#pragma once

#include "core/models/teacher_course_models.h"

#include <QWidget>

class QPushButton;

namespace kelvo::course_select {

class ElidedLabel;

class CourseItem : public QWidget {
  Q_OBJECT
public:
  CourseItem(TCourse course, const QString& teacherName, QWidget* parent = nullptr);

  const TCourse& course() const { return _course; }
  ElidedLabel* nameLabel() const { return _name; }
  ElidedLabel* teacherLabel() const { return _teacher; }
  QPushButton* lessonButton() const { return _lessons; }

  static constexpr int designWidth = 273;
  static constexpr int designHeight = 220;

Q_SIGNALS:
  // A tap on the card outside its lesson button.
  void tapped();
  void lessonsRequested();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int coverHeight() const;

  TCourse _course;
  ElidedLabel* _name;
  ElidedLabel* _teacher;
  QPushButton* _lessons;
  bool _pressed = false;
};

}  // namespace kelvo::course_select
