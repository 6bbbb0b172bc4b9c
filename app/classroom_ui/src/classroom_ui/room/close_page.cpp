#include "classroom_ui/room/close_page.h"

#include "core/views/navigator.h"

namespace kelvo::classroom_ui {

void closeRoutesAbove(QWidget* page) {
  Navigator* navigator = Navigator::of(page);
  if (!navigator) return;
  // Checked on every turn: what a popped dialog runs may have closed the page.
  while (navigator->contains(page) && navigator->canPop() && navigator->topPage() != page) navigator->pop();
}

void closePage(QWidget* page) {
  closeRoutesAbove(page);
  Navigator* navigator = Navigator::of(page);
  if (navigator && navigator->canPop() && navigator->topPage() == page) navigator->pop();
}

}  // namespace kelvo::classroom_ui
