// The operations of the education backend: each builds its form, posts it
// and reads the reply's data into models.
#pragma once

#include "core/models/course_models.h"
#include "core/models/user_models.h"

#include <QFuture>
#include <QString>
#include <optional>
#include <vector>

namespace kelvo {

// Holds no state: the members are static, and the account is read from UserManager when a call is
// made. Without a signed-in user, the calls that need one return a future that has already failed,
// so callers handle that case like any other failure.
class NetWorkApiManager {
public:
  // This call and getUserList take the credentials as arguments, so they work before sign-in.
  static QFuture<std::vector<UserEdu>> checkUserInfo(const QString& n, const QString& nid, const QString& t);
  static QFuture<UserList> getUserList(const QString& n, const QString& nid, const QString& t);
  static QFuture<TeacherCourseList> getCourseList(const QString& schoolId, const QString& teacherNumber);
  static QFuture<LiveInfo> getPushUrl(const QString& courseId, const QString& schoolId, const QString& teacherNumber);
  static QFuture<QString> upFlowStatus(const QString& courseId, qint64 eof, const QString& schoolId,
                                       const QString& teacherNumber);
  // A finished future does not prove that the report was accepted, since a refusal is only logged.
  static QFuture<void> userReport(const QString& lessonId, const QString& courseId, qint64 eof, const QString& nid,
                                  const QString& schoolId, const QString& studentId);
  static QFuture<std::vector<TClassHour>> getCourseTimeList(const std::optional<QString>& courseId);
  // Entries can be empty and must be tested before use.
  static QFuture<std::vector<std::optional<ScheduleModel>>> getMyCourseList(UserRole role = UserRole::student);
  static QFuture<CourseModel> getVodCourseList(const QString& date, UserRole role = UserRole::student);
  // Fails with ResponseData, so a page can show its message directly.
  static QFuture<DevicePlayNewModel> getDevicePlayNewInfo(const QString& deviceSn);
  static QFuture<DevicePlayModel> getVodDevicePlayInfo(const QString& lessonId, const QString& date,
                                                       const QString& deviceSn, UserRole role = UserRole::student);
  static QFuture<QString> getVodUrl(const QString& date, const QString& lessonId, const QString& deviceSn);

  static QFuture<void> resetEnvironment();
};

}  // namespace kelvo
