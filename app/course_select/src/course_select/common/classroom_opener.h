// Opening the classroom for a course from the teacher home: a room named
// after the course and the time, the room systems prepared, the room page
// pushed over the home.
#pragma once

#include "core/models/teacher_course_models.h"

class QWidget;

namespace kelvo::course_select {

// `context` is a widget of the page that opens it; nothing happens without a
// signed-in identity or a navigator.
void openClassroom(QWidget* context, const TCourse& course);

}  // namespace kelvo::course_select
