// Leaving the sign-in screens: the page is replaced, without a transition,
// by the desktop's first page for a signed-in teacher.
#pragma once

class QWidget;

namespace kelvo::account {

// Replaces the route that shows `page` by `replacement`.
void replaceWithoutTransition(QWidget* page, QWidget* replacement);
// Replaces the route that shows `page` by the teacher home.
void enterTeacherHome(QWidget* page);

}  // namespace kelvo::account
