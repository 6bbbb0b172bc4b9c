// Each backend operation's request (path and form fields in order) and result.
#include "backend_fixture.h"
#include "core/log/log.h"
#include "core/log/logger.h"
#include "core/net/net_work_api_manager.h"
#include "qt_test_env.h"

using namespace kelvo;
using namespace kelvo::testing;
using Mode = FakeBackend::Mode;
using Fields = QList<QPair<QString, QString>>;

namespace {

// Checks the operations of NetWorkApiManager from both ends: the request that the fake backend
// recorded and the outcome that the caller gets. A test scripts the backend with setData or
// setReply if it needs a special reply, then runs the call through settle(), which turns the
// future into an outcome with a value, an error or an otherError. After that expectRequest()
// compares the newest recorded request, so it has to follow the call it belongs to before another
// one is made. Operations that act for the selected identity need signIn() first, while others
// take their ids and cookies as arguments.
class ApiTest : public BackendTest {
protected:
  // Needs at least one recorded request, which expectRequest() checks before it calls this. The
  // reference points into the backend's record, so ask again after the next call instead of
  // keeping it.
  const RecordedRequest& last() { return backend->requests().last(); }
  // The path is given without the /api prefix: "/User/checkUser" is compared as
  // "/api/User/checkUser". Fields are compared as an ordered list of pairs, so a swapped, missing
  // or additional field fails. The ASSERT leaves this helper and not the test that called it.
  void expectRequest(const char* path, const Fields& fields) {
    ASSERT_FALSE(backend->requests().isEmpty());
    EXPECT_EQ(last().path, QStringLiteral("/api") + path);
    EXPECT_EQ(last().form, fields) << path;
  }
};

}  // namespace

TEST_F(ApiTest, AccountCallsSendTheirOwnCookie) {
  const UserTarn tarn = account();
  const auto edus = settle(NetWorkApiManager::checkUserInfo(*tarn.n, *tarn.nid, *tarn.t));
  expectRequest("/User/checkUser", {{"nid", "10001"}, {"from", "student"}});
  // The cookie has the shape N=...;T=...; with a closing semicolon. Characters such as +, /, = and
  // & stand in it as they are, unlike in a form body, where they would be percent-encoded.
  EXPECT_EQ(last().cookie, "N=n-cookie+1/=;T=t-cookie&2;");
  ASSERT_TRUE(edus.value);
  EXPECT_EQ(edus.value->size(), 3u);

  const auto list = settle(NetWorkApiManager::getUserList(*tarn.n, *tarn.nid, *tarn.t));
  expectRequest("/User/getUserList", {{"nid", "10001"}});
  ASSERT_TRUE(list.value);
  EXPECT_EQ(list.value->studentList.size(), 1u);
  EXPECT_EQ(list.value->teacherList.at(1).id, "602");

  // A reply that holds just an empty student_list cannot become the model. That shows up as
  // otherError, which is kept apart from error, the outcome that carries a code and a message.
  backend->setData("/User/getUserList", Json{{"student_list", Json::array()}});
  EXPECT_TRUE(settle(NetWorkApiManager::getUserList("n", "1", "t")).otherError);
}

TEST_F(ApiTest, SignedInOperationsFailBeforeSendingWithoutAUser) {
  // The parameter is auto because the futures have different result types. The empty code tells
  // this local failure from a backend error, which brings a code of its own.
  const auto check = [&](auto future) {
    const auto outcome = settle(future);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->msg, "用户未登录");
    EXPECT_TRUE(outcome.error->code.isEmpty());
  };
  check(NetWorkApiManager::getCourseList("88", "T9001"));
  check(NetWorkApiManager::getPushUrl("301", "88", "T9001"));
  check(NetWorkApiManager::upFlowStatus("301", 1, "88", "T9001"));
  check(NetWorkApiManager::getCourseTimeList(QStringLiteral("301")));
  check(NetWorkApiManager::getMyCourseList());
  check(NetWorkApiManager::getVodCourseList("2023-05-04"));
  check(NetWorkApiManager::getDevicePlayNewInfo("SN"));
  check(NetWorkApiManager::getVodDevicePlayInfo("702", "2023-05-04", "SN"));
  check(NetWorkApiManager::getVodUrl("2023-05-04", "702", "SN"));
  // One check at the end covers the calls above, because none of them may leave a request behind.
  // Checking the outcomes alone would not show whether something had been sent before the failure.
  EXPECT_TRUE(backend->requests().isEmpty());
}

TEST_F(ApiTest, TeacherOperationsFieldsAndModels) {
  signIn();
  const auto courses = settle(NetWorkApiManager::getCourseList("88", "T9001"));
  expectRequest("/Teacher/getCourseList", {{"school_id", "88"}, {"teacher_number", "T9001"}, {"nid", "10001"}, {"from", "teacher"}});
  ASSERT_TRUE(courses.value);
  ASSERT_EQ(courses.value->courses.size(), 2u);
  // The fake backend's data for this endpoint holds the count as the text "12", and the model
  // makes a number of it.
  EXPECT_EQ(courses.value->courses[0].course_session_counts, 12);
  EXPECT_FALSE(courses.value->courses[1].introduction);

  const auto push = settle(NetWorkApiManager::getPushUrl("301", "99", "T9001"));
  // The selected identity's school replaces the caller's.
  expectRequest("/Teacher/getPushUrL", {{"school_id", "88"}, {"teacher_number", "T9001"}, {"course_id", "301"},
                                        {"nid", "10001"}, {"from", "teacher"}});
  ASSERT_TRUE(push.value);
  EXPECT_EQ(push.value->pushInfo.url, "rtmp://127.0.0.1/live/push-301");
  // A push_info with nothing but a url is not enough for the model, so the call ends in otherError
  // although the backend reported success.
  backend->setData("/Teacher/getPushUrL", Json{{"push_info", {{"url", "rtmp://x"}}}});
  EXPECT_TRUE(settle(NetWorkApiManager::getPushUrl("301", "88", "T9001")).otherError);

  // The number 1 travels as the text "1" in eof, which comes after the identity fields. As the
  // result is compared as an optional, a call without a value also fails the check below.
  const auto flow = settle(NetWorkApiManager::upFlowStatus("301", 1, "88", "T9001"));
  expectRequest("/Teacher/upFlowStatus", {{"school_id", "88"}, {"teacher_number", "T9001"}, {"course_id", "301"},
                                          {"nid", "10001"}, {"from", "teacher"}, {"eof", "1"}});
  EXPECT_EQ(flow.value, "0");

  // A null course id leaves the course_id field out altogether instead of sending it empty. With
  // "301" the field is appended after is_paginate, and the rest of the form stays the same.
  const auto hours = settle(NetWorkApiManager::getCourseTimeList(QString()));
  expectRequest("/CourseiSession/getList", {{"school_id", "88"}, {"nid", "10001"}, {"from", "teacher"}, {"is_paginate", "1"}});
  ASSERT_TRUE(hours.value);
  EXPECT_EQ(hours.value->at(1).cycle_type, 1);
  settle(NetWorkApiManager::getCourseTimeList(QStringLiteral("301")));
  expectRequest("/CourseiSession/getList", {{"school_id", "88"}, {"nid", "10001"}, {"from", "teacher"}, {"is_paginate", "1"},
                                            {"course_id", "301"}});

  // The arguments are date, session, device, whereas getVodDevicePlayInfo takes session, date,
  // device. They are all texts, so a mix-up compiles and shows only in the form fields. Both use
  // /Device/getNvodUrl, but this one sends the teacher role with course_type and yields the url.
  const auto url = settle(NetWorkApiManager::getVodUrl("2023-05-04", "702", "SN-301-A"));
  expectRequest("/Device/getNvodUrl", {{"school_id", "88"}, {"nid", "10001"}, {"from", "teacher"}, {"course_type", "1"},
                                       {"device_sn", "SN-301-A"}, {"course_session_id", "702"},
                                       {"date_time", "2023-05-04"}, {"teacher_id", "601"}});
  EXPECT_EQ(url.value, "http://127.0.0.1/vod/702.m3u8");
}

TEST_F(ApiTest, LessonOperationsByRole) {
  signIn();
  // Without a role the call acts as a student. The role decides both the from field and the name
  // of the id field: the same identity 601 goes out as student_id here and as teacher_id in the
  // next call.
  const auto mine = settle(NetWorkApiManager::getMyCourseList());
  expectRequest("/CourseiSession/getCourseList", {{"nid", "10001"}, {"from", "student"}, {"course_type", "1"}, {"student_id", "601"},
                                                   {"school_id", "88"}});
  ASSERT_TRUE(mine.value);
  ASSERT_EQ(mine.value->size(), 2u);
  EXPECT_EQ(mine.value->at(0)->id, "701");
  EXPECT_EQ(mine.value->at(1)->course_session_status, 7);

  settle(NetWorkApiManager::getMyCourseList(UserRole::teacher));
  expectRequest("/CourseiSession/getCourseList", {{"nid", "10001"}, {"from", "teacher"}, {"course_type", "1"}, {"teacher_id", "601"},
                                                   {"school_id", "88"}});

  const auto vod = settle(NetWorkApiManager::getVodCourseList("2023-05-04", UserRole::teacher));
  expectRequest("/CourseiSession/getCourseNvodList", {{"nid", "10001"}, {"from", "teacher"}, {"course_type", "1"},
                                                      {"date_time", "2023-05-04"}, {"teacher_id", "601"},
                                                      {"school_id", "88"}});
  ASSERT_TRUE(vod.value);
  EXPECT_EQ(vod.value->time, 1683129600);
  // The url member of a device entry holds the device's serial, the same value that the play calls
  // take as their device argument.
  EXPECT_EQ(vod.value->list->at(0)->device_sn->at(0)->url, "SN-301-A");

  // Acts as a student: from is student, the id goes out as student_id and course_type is absent.
  // The caller gets a model with playKey instead of a plain address.
  const auto play = settle(NetWorkApiManager::getVodDevicePlayInfo("702", "2023-05-04", "SN-301-A"));
  expectRequest("/Device/getNvodUrl", {{"school_id", "88"}, {"nid", "10001"}, {"from", "student"}, {"device_sn", "SN-301-A"},
                                       {"course_session_id", "702"}, {"date_time", "2023-05-04"}, {"student_id", "601"}});
  EXPECT_EQ(play.value->playKey, "key-702");
}

TEST_F(ApiTest, DevicePlayNewFailsWithDeviceErrorUnlessAProductIsGiven) {
  signIn();
  const auto ok = settle(NetWorkApiManager::getDevicePlayNewInfo("SN-301-A"));
  // The client adds the selected identity's school to every signed-in form.
  expectRequest("/Device/playNew", {{"nid", "10001"}, {"from", "student"}, {"device_sn", "SN-301-A"}, {"school_id", "88"}});
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->device_info->channel_id, 1);

  // Replies that succeed but name no usable product: play_info missing, the product id empty, the
  // id a number instead of text, and data that is not an object. Each has to end in the device
  // error and not in otherError.
  const Json cases[] = {
      Json{{"device_info", {{"channel_id", 1}}}},
      Json{{"play_info", {{"vcloud_productid", ""}}}},
      Json{{"play_info", {{"vcloud_productid", 5}}}},
      Json::array(),
  };
  for (const Json& data : cases) {
    backend->setData("/Device/playNew", data);
    const auto outcome = settle(NetWorkApiManager::getDevicePlayNewInfo("SN"));
    ASSERT_TRUE(outcome.error) << data.dump();
    EXPECT_EQ(outcome.error->msg, "设备异常");
  }
  // The reply set for "*" takes effect although data was set for this path in the loop. A backend
  // error passes through with its own code and is not turned into the device error.
  backend->setReply("*", {Mode::errnoText, "42"});
  const auto passed = settle(NetWorkApiManager::getDevicePlayNewInfo("SN"));
  ASSERT_TRUE(passed.error);
  EXPECT_EQ(passed.error->code, "42");
}

TEST_F(ApiTest, UserReportLogsAndNeverFailsOnBackendErrors) {
  QStringList lines;
  // At debug level the success line reaches the sink too. The sink holds a reference to lines, so
  // it is replaced at the end of the test, before lines goes away.
  Logger::setLogLevel(LogLevel::debug);
  Logger::setConsoleSink([&](const QString& line) { lines << line; });
  // Runs without signIn(), because every id comes from the arguments. The third argument, 0,
  // becomes the text "0" in eof.
  const auto ok = settle(NetWorkApiManager::userReport("702", "301", 0, "10001", "88", "501"));
  expectRequest("/Student/heartBeat", {{"school_id", "88"}, {"student_id", "501"}, {"course_session_id", "702"},
                                       {"course_id", "301"}, {"device_from", "linux"}, {"eof", "0"},
                                       {"nid", "10001"}, {"from", "student"}});
  EXPECT_TRUE(ok.value);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains("userReport success"));

  lines.clear();
  // Data of false still counts as a finished report, but no success line is written, not even at
  // debug level.
  backend->setData("/Student/heartBeat", false);
  EXPECT_TRUE(settle(NetWorkApiManager::userReport("702", "301", 1, "10001", "88", "501")).value);
  EXPECT_TRUE(lines.isEmpty());

  // A backend error becomes a true result plus one warning, so a caller cannot learn of it from
  // the outcome.
  backend->setReply("*", {Mode::errnoText, "9"});
  EXPECT_TRUE(settle(NetWorkApiManager::userReport("702", "301", 1, "10001", "88", "501")).value);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains("W/")) << lines[0].toStdString();

  // A reply that is not JSON is the case that still reaches the caller as a failure.
  backend->setReply("*", {Mode::notJson});
  EXPECT_TRUE(settle(NetWorkApiManager::userReport("702", "301", 1, "10001", "88", "501")).otherError);
  Logger::setConsoleSink([](const QString&) {});
}

TEST_F(ApiTest, LongListsAreReadUpToTheBoundAndTheRestIsLogged) {
  signIn();
  QStringList lines;
  // At warn level lines below a warning stay out, so the count of exactly one line further down
  // refers to the notice about the cut list.
  Logger::setLogLevel(LogLevel::warn);
  Logger::setConsoleSink([&](const QString& line) { lines << line; });
  // Exactly 500 above the bound, which is where the text "500 dropped" below comes from.
  const size_t sent = json_fields::maxListLength + 500;
  // Repeats the first element of a list in the endpoint's data `sent` times.
  const auto longer = [&](const char* path, const char* key) {
    // Starts from the endpoint's default data so that the repeated element is one the model
    // accepts. A null key means that the data itself is the list. first has to be a copy, because
    // list refers into data and is emptied on the next line.
    Json data = fakeBackendData(QString::fromLatin1(path));
    Json& list = key ? data[key] : data;
    const Json first = list[0];
    list = Json::array();
    for (size_t i = 0; i < sent; ++i) list.push_back(first);
    backend->setData(QString::fromLatin1(path), data);
  };
  struct Case {
    const char* path;
    const char* key;
    // Defers the call until the loop has set the long list for this row, and reduces the different
    // result types to a length.
    std::function<size_t()> readLength;
  };
  const Case cases[] = {
      {"/CourseiSession/getCourseList", "list",
       [&] { return settle(NetWorkApiManager::getMyCourseList(UserRole::teacher)).value.value().size(); }},
      {"/CourseiSession/getCourseNvodList", "list",
       [&] { return settle(NetWorkApiManager::getVodCourseList("1683129600.0", UserRole::teacher)).value.value().list->size(); }},
      {"/Teacher/getCourseList", nullptr,
       [&] { return settle(NetWorkApiManager::getCourseList("88", "T9001")).value.value().courses.size(); }},
      {"/CourseiSession/getList", "list",
       [&] { return settle(NetWorkApiManager::getCourseTimeList(QStringLiteral("301"))).value.value().size(); }},
      {"/User/checkUser", nullptr,
       [&] { return settle(NetWorkApiManager::checkUserInfo("n", "1", "t")).value.value().size(); }},
  };
  for (const Case& c : cases) {
    longer(c.path, c.key);
    // Each row expects one line of its own, so the line of the row before has to go. A cut list is
    // still a success: the call returns maxListLength entries and a warning instead of an error.
    lines.clear();
    EXPECT_EQ(c.readLength(), json_fields::maxListLength) << c.path;
    ASSERT_EQ(lines.size(), 1) << c.path;
    EXPECT_TRUE(lines[0].contains("W/")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("%1 entries").arg(sent))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("500 dropped"))) << lines[0].toStdString();
  }
  Logger::setConsoleSink([](const QString&) {});
}
