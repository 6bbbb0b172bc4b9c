#include "account/signin/teacher_home.h"

#include "core/startup/my_app.h"
#include "core/views/navigator.h"

namespace kelvo::account {

void replaceWithoutTransition(QWidget* page, QWidget* replacement) {
  Navigator* navigator = Navigator::of(page);
  if (!navigator) {
    delete replacement;
    return;
  }
  // The sign-in screens stand for the first route; what replaces them does too.
  const bool first = navigator->depth() == 1;
  navigator->pushReplacement(replacement, first ? QStringLiteral("/") : QString());
}

void enterTeacherHome(QWidget* page) { replaceWithoutTransition(page, MyApp::homePage()); }

}  // namespace kelvo::account
