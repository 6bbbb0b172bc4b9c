/*
 * Combines the course, the signed-in identity and the current time into a room model and hands it
 * to the room system before the room page is pushed. The page itself receives only the course id.
 */
#include "course_select/common/classroom_opener.h"

#include "classroom/models/room_model.h"
#include "classroom/room/room_system.h"
#include "course_select/common/room_id.h"
#include "core/services/clock.h"
#include "core/startup/pages.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"

namespace kelvo::course_select {

void openClassroom(QWidget* context, const TCourse& course) {
  Navigator* navigator = Navigator::of(context);
  const std::optional<UserInfo> user = UserManager::instance().userInfo();
  if (!navigator || !user || !user->selectUserEdu) return;
  const UserEdu& identity = *user->selectUserEdu;
  const QString courseId = course.course_id.value_or(QString());
  // A course without an id still gets a room id, one that starts with "_" before the year.
  const QString roomId = roomIdFor(courseId, Clock::instance().now());
  classroom::RoomSystem::instance().prepare(classroom::RoomModel(
      course, identity.name.value_or(QString()), roomId, identity.userId ? QString::number(*identity.userId) : QString()));
  navigator->push(Pages::make(PageId::Room, courseId));
}

}  // namespace kelvo::course_select
