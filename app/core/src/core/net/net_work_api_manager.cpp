/*
 * Builds the form for each backend operation, posts it through NetworkBasic and turns the reply's
 * data into models. Most calls that need the signed-in user go through postSignedIn with a form
 * builder and a reader; the others check the user themselves and handle the reply in their own
 * way. Some calls take the account's values as arguments and need no signed-in user. NetworkBasic
 * fulfils a call only for code "0" with data that is not null, so the readers see no other replies
 * and failures pass them by.
 */
#include "core/net/net_work_api_manager.h"

#include "core/log/log.h"
#include "core/net/network_basic.h"
#include "core/net/response_data.h"
#include "core/net/url_helper.h"
#include "core/services/futures.h"
#include "core/services/platform.h"
#include "core/user/user_manager.h"

namespace kelvo {

namespace {

const QString tag = QStringLiteral("NetWorkApiManager");

// An absent value becomes an empty text, so its form field is still sent, with nothing after the
// equals sign.
QString value(const std::optional<QString>& text) { return text.value_or(QString()); }

QString from(UserRole role) { return role == UserRole::teacher ? QStringLiteral("teacher") : QStringLiteral("student"); }
QString idKey(UserRole role) {
  return role == UserRole::teacher ? QStringLiteral("teacher_id") : QStringLiteral("student_id");
}

// Lets a call carry credentials without a signed-in user: n "a" and t "b" give "N=a;T=b;". If a
// user is signed in and the address is the backend's, NetworkBasic sets its own Cookie header
// afterwards, which replaces this one.
QHash<QByteArray, QByteArray> cookieOf(const QString& n, const QString& t) {
  return {{"Cookie", (QStringLiteral("N=") + n + QStringLiteral(";T=") + t + QLatin1Char(';')).toUtf8()}};
}

// The signed-in user, or a failure with "用户未登录" before anything is sent.
std::optional<UserInfo> signedInUser() {
  if (!UserManager::instance().isLogin()) return std::nullopt;
  return UserManager::instance().userInfo();
}

// The code stays empty because no reply exists; a code from the backend would suggest that the
// request had been sent.
ResponseData notSignedIn() { return ResponseData{QStringLiteral("用户未登录"), QString(), Json()}; }

QFuture<ResponseData> post(UrlType type, const FormData& form, const QHash<QByteArray, QByteArray>& headers = {}) {
  return NetworkBasic::instance().post(UrlHelper::url(type), form, headers);
}

// Reads the user once and builds the form before returning, so the fields taken from the user
// belong to one snapshot even if the account changes while the call runs. `read` is copied into
// the continuation because it runs after this function has returned; whatever it throws becomes
// the future's failure. `T` has to be named by the caller, since it cannot be deduced from the
// arguments.
template<class T, class Read>
QFuture<T> postSignedIn(UrlType type, const std::function<FormData(const UserInfo&)>& buildForm, Read read) {
  const std::optional<UserInfo> user = signedInUser();
  if (!user) return failedFuture<T>(notSignedIn());
  return post(type, buildForm(*user)).then([read](const ResponseData& reply) -> T { return read(reply.data); });
}

QString nidOf(const UserInfo& user) { return value(user.userTarn.nid); }
// Without a selected identity the school and the identity id are both empty texts, not errors.
QString schoolOf(const UserInfo& user) { return user.selectUserEdu ? value(user.selectUserEdu->schoolId) : QString(); }
QString identityOf(const UserInfo& user) { return user.selectUserEdu ? value(user.selectUserEdu->id) : QString(); }

// Returns a reference into `data`, so it must not outlive the reply. A key that holds null counts
// as present; checking the value's type is left to the caller.
const Json& member(const Json& data, const char* key) {
  json_fields::object(data, "reply data");
  if (!data.contains(key)) throw JsonTypeError(std::string("reply data: \"") + key + "\" is missing");
  return data.at(key);
}

}  // namespace

QFuture<std::vector<UserEdu>> NetWorkApiManager::checkUserInfo(const QString& n, const QString& nid, const QString& t) {
  FormData form;
  form.add("nid", nid).add("from", "student");
  return post(UrlType::checkUser, form, cookieOf(n, t)).then([](const ResponseData& reply) {
    return userEdusFromJson(reply.data);
  });
}

QFuture<UserList> NetWorkApiManager::getUserList(const QString& n, const QString& nid, const QString& t) {
  FormData form;
  form.add("nid", nid);
  return post(UrlType::getUserList, form, cookieOf(n, t)).then([](const ResponseData& reply) {
    return UserList::fromJson(reply.data);
  });
}

QFuture<TeacherCourseList> NetWorkApiManager::getCourseList(const QString& schoolId, const QString& teacherNumber) {
  return postSignedIn<TeacherCourseList>(
      UrlType::getCourseList,
      [=](const UserInfo& user) {
        FormData form;
        // On a backend address NetworkBasic overwrites school_id with the selected identity's
        // school, so the `schoolId` argument reaches the server only if no identity is selected.
        // The same goes for the other forms here that take a school from the caller.
        form.add("school_id", schoolId).add("teacher_number", teacherNumber).add("nid", nidOf(user)).add("from", "teacher");
        return form;
      },
      [](const Json& data) {
        if (!data.is_array()) throw JsonTypeError("course list: expected a list");
        TeacherCourseList list;
        const size_t length = json_fields::boundedLength(data, "course list");
        for (size_t i = 0; i < length; ++i) list.courses.push_back(TCourse::fromJson(data[i]));
        return list;
      });
}

QFuture<LiveInfo> NetWorkApiManager::getPushUrl(const QString& courseId, const QString& schoolId,
                                                const QString& teacherNumber) {
  return postSignedIn<LiveInfo>(
      UrlType::getPushUrL,
      [=](const UserInfo& user) {
        FormData form;
        form.add("school_id", schoolId).add("teacher_number", teacherNumber).add("course_id", courseId)
            .add("nid", nidOf(user)).add("from", "teacher");
        return form;
      },
      [](const Json& data) {
        LiveInfo info{PushInfo::fromJson(member(data, "push_info"))};
        // Read only as a check: the result is dropped, but a missing "pull_info", or an exception
        // while reading it, fails the whole call.
        PullInfo::fromJson(member(data, "pull_info"));
        return info;
      });
}

QFuture<QString> NetWorkApiManager::upFlowStatus(const QString& courseId, qint64 eof, const QString& schoolId,
                                                 const QString& teacherNumber) {
  const std::optional<UserInfo> user = signedInUser();
  if (!user) return failedFuture<QString>(notSignedIn());
  FormData form;
  form.add("school_id", schoolId).add("teacher_number", teacherNumber).add("course_id", courseId)
      .add("nid", nidOf(*user)).add("from", "teacher").add("eof", eof);
  // Hands on the code instead of the data. As only code "0" fulfils a call, a refusal arrives as a
  // failed future and not as another code.
  return post(UrlType::upFlowStatus, form).then([](const ResponseData& reply) { return reply.code; });
}

QFuture<void> NetWorkApiManager::userReport(const QString& lessonId, const QString& courseId, qint64 eof,
                                            const QString& nid, const QString& schoolId, const QString& studentId) {
  FormData form;
  form.add("school_id", schoolId).add("student_id", studentId).add("course_session_id", lessonId)
      .add("course_id", courseId).add("device_from", Platform::operatingSystemName()).add("eof", eof)
      .add("nid", nid).add("from", "student");
  // A separate promise lets a failed report end as a normal finish. The continuation takes the
  // future itself, not its value, because it would otherwise be skipped when the call fails.
  auto done = startedPromise<void>();
  post(UrlType::userReport, form)
      .then([done](QFuture<ResponseData> reply) {
        try {
          // Rethrows the call's failure, so it has to stay inside the try block.
          const ResponseData response = reply.result();
          // Decides only whether success is logged. Data other than true still finishes the
          // promise below.
          if (response.code.toLongLong() == 0 && response.data.is_boolean() && response.data.get<bool>()) {
            logD(tag, QStringLiteral("userReport success"));
          }
          done->finish();
        } catch (const ResponseData& error) {
          // A refusal by the backend ends here: it is logged and the caller sees a finished
          // report. Exceptions of other types are passed on.
          logW(tag, error.toString());
          done->finish();
        } catch (...) {
          fail(*done, std::current_exception());
        }
      });
  return done->future();
}

QFuture<std::vector<TClassHour>> NetWorkApiManager::getCourseTimeList(const std::optional<QString>& courseId) {
  return postSignedIn<std::vector<TClassHour>>(
      UrlType::getCourseTimeList,
      [=](const UserInfo& user) {
        FormData form;
        form.add("school_id", schoolOf(user)).add("nid", nidOf(user)).add("from", "teacher").add("is_paginate", "1");
        // An absent or empty course id leaves the field out, so the request then names no course
        // at all.
        if (courseId && !courseId->isEmpty()) form.add("course_id", *courseId);
        return form;
      },
      [](const Json& data) { return TClassHourData::fromJson(data).list; });
}

QFuture<std::vector<std::optional<ScheduleModel>>> NetWorkApiManager::getMyCourseList(UserRole role) {
  return postSignedIn<std::vector<std::optional<ScheduleModel>>>(
      UrlType::courseList,
      [=](const UserInfo& user) {
        FormData form;
        // `from` and `idKey` must be given the same role: a teacher sends from=teacher with
        // teacher_id, a student from=student with student_id.
        form.add("nid", nidOf(user)).add("from", from(role)).add("course_type", "1").add(idKey(role), identityOf(user));
        return form;
      },
      [](const Json& data) {
        const Json& list = member(data, "list");
        if (!list.is_array()) throw JsonTypeError("course list: \"list\" is not a list");
        std::vector<std::optional<ScheduleModel>> lessons;
        const size_t length = json_fields::boundedLength(list, "list");
        for (size_t i = 0; i < length; ++i) {
          const Json& element = list[i];
          // A null element is kept as an empty entry, so positions match the backend's list: [a,
          // null, b] gives three entries with the middle one empty.
          lessons.push_back(element.is_null() ? std::nullopt : std::optional(ScheduleModel::fromJson(element)));
        }
        return lessons;
      });
}

QFuture<CourseModel> NetWorkApiManager::getVodCourseList(const QString& date, UserRole role) {
  return postSignedIn<CourseModel>(
      UrlType::vodCourseList,
      [=](const UserInfo& user) {
        FormData form;
        form.add("nid", nidOf(user)).add("from", from(role)).add("course_type", "1").add("date_time", date)
            .add(idKey(role), identityOf(user));
        return form;
      },
      [](const Json& data) { return CourseModel::fromJson(data); });
}

QFuture<DevicePlayNewModel> NetWorkApiManager::getDevicePlayNewInfo(const QString& deviceSn) {
  // Built before the call and copied into the continuation, where it stands for both an unusable
  // reply and one that cannot be read.
  const ResponseData deviceError{QStringLiteral("设备异常"), QString(), Json()};
  const std::optional<UserInfo> user = signedInUser();
  if (!user) return failedFuture<DevicePlayNewModel>(notSignedIn());
  FormData form;
  form.add("nid", nidOf(*user)).add("from", "student").add("device_sn", deviceSn);
  auto result = startedPromise<DevicePlayNewModel>();
  post(UrlType::devicePlayNew, form).then([result, deviceError](QFuture<ResponseData> reply) {
    try {
      const DevicePlayNewModel model = DevicePlayNewModel::fromJson(reply.result().data);
      // A missing product id and an empty one are refused alike, because value() turns the first
      // into the second.
      if (!model.play_info || value(model.play_info->vcloud_productid).isEmpty()) {
        throw deviceError;
      }
      fulfil(*result, model);
    } catch (const ResponseData& error) {
      // Failures that already are ResponseData, including the device error thrown above, keep
      // their own message.
      fail(*result, std::make_exception_ptr(error));
    } catch (...) {
      // Anything else, such as a type error from fromJson, is replaced by the device error, so its
      // details do not reach the caller.
      fail(*result, std::make_exception_ptr(deviceError));
    }
  });
  return result->future();
}

QFuture<DevicePlayModel> NetWorkApiManager::getVodDevicePlayInfo(const QString& lessonId, const QString& date,
                                                                 const QString& deviceSn, UserRole role) {
  return postSignedIn<DevicePlayModel>(
      UrlType::vodDevicePlay,
      [=](const UserInfo& user) {
        FormData form;
        form.add("school_id", schoolOf(user)).add("nid", nidOf(user)).add("from", from(role)).add("device_sn", deviceSn)
            .add("course_session_id", lessonId).add("date_time", date).add(idKey(role), identityOf(user));
        return form;
      },
      [](const Json& data) { return DevicePlayModel::fromJson(data); });
}

QFuture<QString> NetWorkApiManager::getVodUrl(const QString& date, const QString& lessonId, const QString& deviceSn) {
  return postSignedIn<QString>(
      UrlType::getVodUrl,
      [=](const UserInfo& user) {
        FormData form;
        // Takes no role: the form names the teacher and sends the selected identity's id as
        // teacher_id.
        form.add("school_id", schoolOf(user)).add("nid", nidOf(user)).add("from", "teacher").add("course_type", "1")
            .add("device_sn", deviceSn).add("course_session_id", lessonId).add("date_time", date)
            .add("teacher_id", identityOf(user));
        return form;
      },
      [](const Json& data) {
        const Json& url = member(data, "flashUrl");
        // Checked before get, so that a null or a number fails with an error that names the key.
        if (!url.is_string()) throw JsonTypeError("reply data: \"flashUrl\" is not a text");
        return QString::fromStdString(url.get<std::string>());
      });
}

QFuture<void> NetWorkApiManager::resetEnvironment() { return UrlHelper::resetBaseURL(); }

}  // namespace kelvo
