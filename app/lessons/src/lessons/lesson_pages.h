// Installs the lesson pages in the application's page factories: the mobile
// live and recorded-lesson tabs and the desktop recorded-lesson player.
#pragma once

namespace kelvo::lessons {

void installLessonPages();

}  // namespace kelvo::lessons
