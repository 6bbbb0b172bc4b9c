/*
 * Registers the factory behind PageId::Room, which builds a new Room from the course id, converted
 * to text, on each call.
 */
#include "classroom_ui/classroom_ui_pages.h"

#include "classroom_ui/room/room.h"
#include "core/startup/pages.h"

namespace kelvo::classroom_ui {

void installClassroomPages() {
  Pages::setFactory(PageId::Room, [](const QVariant& courseId) -> QWidget* {
    return new Room(QStringLiteral("Kelvo"), QStringLiteral("[RoomUI] "), courseId.toString());
  });
}

}  // namespace kelvo::classroom_ui
