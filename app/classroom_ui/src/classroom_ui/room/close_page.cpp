#include "classroom_ui/room/close_page.h"

#include "core/views/navigator.h"

namespace kelvo::classroom_ui {

void closePage(QWidget* page) {
  Navigator* navigator = Navigator::of(page);
  if (!navigator || !navigator->contains(page)) return;
  while (navigator->canPop()) {
    const bool last = navigator->topPage() == page;
    navigator->pop();
    if (last) break;
  }
}

}  // namespace kelvo::classroom_ui
