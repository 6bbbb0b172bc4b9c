// Installs the teacher home in the application's page factories.
#pragma once

namespace kelvo::course_select {

void installCourseSelectPages();

}  // namespace kelvo::course_select
