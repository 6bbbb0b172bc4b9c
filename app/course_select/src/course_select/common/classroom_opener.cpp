#include "course_select/common/classroom_opener.h"

#include "course_select/common/room_id.h"
#include "log/log.h"
#include "services/clock.h"
#include "startup/pages.h"
#include "user/user_manager.h"
#include "views/navigator.h"

namespace kelvo::course_select {

void openClassroom(QWidget* context, const TCourse& course) {
  Navigator* navigator = Navigator::of(context);
  const std::optional<UserInfo> user = UserManager::instance().userInfo();
  if (!navigator || !user || !user->selectUserEdu) return;
  const QString roomId = roomIdFor(course.course_id.value_or(QString()), Clock::instance().now());
  logI(QStringLiteral("TeacherCourseSelect"), QStringLiteral("open classroom ") + roomId);
  navigator->push(new PlaceholderPage(QStringLiteral("Room"), roomId));
}

}  // namespace kelvo::course_select
