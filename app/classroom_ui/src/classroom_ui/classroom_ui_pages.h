// Installs the classroom page as the application's "Room" page.
#pragma once

namespace kelvo::classroom_ui {

// Pages::make(PageId::Room, courseId) then builds the classroom page with the
// title "Kelvo" and the tag "[RoomUI] ".
void installClassroomPages();

}  // namespace kelvo::classroom_ui
