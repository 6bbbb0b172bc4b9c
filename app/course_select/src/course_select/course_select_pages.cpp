/*
 * Registers a factory that makes a new teacher home at each call and ignores the page argument.
 */
#include "course_select/course_select_pages.h"

#include "course_select/home/teacher_course_select.h"
#include "core/startup/pages.h"

namespace kelvo::course_select {

void installCourseSelectPages() {
  Pages::setFactory(PageId::TeacherCourseSelect, [](const QVariant&) -> QWidget* { return new TeacherCourseSelect; });
}

}  // namespace kelvo::course_select
