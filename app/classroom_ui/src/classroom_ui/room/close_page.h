// Closing the classroom page from a delayed or dialog action: whatever lies
// above it (a dialog the teacher left open) goes with it, and nothing below it.
#pragma once

class QWidget;

namespace kelvo::classroom_ui {

// Pops routes down to and including `page` when its navigator still holds it
// and can pop; otherwise nothing.
void closePage(QWidget* page);
// Pops the routes above `page` (its dialogs, each ended as if dismissed), so
// that `page` is the top route again; nothing when its navigator lacks it.
void closeRoutesAbove(QWidget* page);

}  // namespace kelvo::classroom_ui
