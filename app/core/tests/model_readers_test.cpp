// The model readers' type strictness and their writers' exact output.
#include "core/models/course_models.h"
#include "core/models/json_text.h"
#include "core/models/user_models.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Pins down which JSON types the model readers accept and the exact text their writers produce.
// This helper turns a type error into false, so one table can run many models through plain
// function pointers. The other tests build models from JSON literals or by hand and check
// equality, absent fields, key order and the written text. No state is shared between the tests,
// so their order does not matter.
template<class Model>
bool reads(const char* json) {
  try {
    Model::fromJson(Json::parse(json));
    return true;
  } catch (const JsonTypeError&) {
    // Only a type error counts as a refusal. Any other exception, such as one for malformed JSON,
    // leaves the helper and fails the test instead of passing for a false.
    return false;
  }
}

}  // namespace

TEST(ModelReaders, TypeStrictnessTable) {
  // Each row names an instantiation of reads, so rows for different models share one type and the
  // table stays a plain array.
  struct Case { const char* name; bool (*read)(const char*); const char* json; bool ok; };
  // Readers do not convert between types: an id refuses the number 5, and an integer status
  // refuses both 6.0 and "6". Null is fine for an id. The course count is the other way round: it
  // must be text that holds a number, so 12, null, a missing key and "twelve" are all refused.
  // Class hour data needs its list. Unknown keys are ignored. The last row is the largest unsigned
  // 64-bit value, which does not fit a signed 64-bit integer.
  const Case cases[] = {
      {"schedule id text", reads<ScheduleModel>, R"({"id":"5"})", true},
      {"schedule id number", reads<ScheduleModel>, R"({"id":5})", false},
      {"schedule id null", reads<ScheduleModel>, R"({"id":null})", true},
      {"schedule status int", reads<ScheduleModel>, R"({"course_session_status":6})", true},
      {"schedule status double", reads<ScheduleModel>, R"({"course_session_status":6.0})", false},
      {"schedule status text", reads<ScheduleModel>, R"({"course_session_status":"6"})", false},
      {"schedule nested wrong", reads<ScheduleModel>, R"({"pull_flow_url":"x"})", false},
      {"schedule devices not list", reads<ScheduleModel>, R"({"device_sn":{}})", false},
      {"schedule device url number", reads<ScheduleModel>, R"({"device_sn":[{"url":1}]})", false},
      {"schedule not object", reads<ScheduleModel>, R"([1])", false},
      {"course counts text", reads<TCourse>, R"({"course_session_counts":"12"})", true},
      {"course counts number", reads<TCourse>, R"({"course_session_counts":12})", false},
      {"course counts null", reads<TCourse>, R"({"course_session_counts":null})", false},
      {"course counts missing", reads<TCourse>, R"({"name":"x"})", false},
      {"course counts words", reads<TCourse>, R"({"course_session_counts":"twelve"})", false},
      {"class hour types text", reads<TClassHour>, R"({"course_type":"1","cycle_type":"0"})", true},
      {"class hour type number", reads<TClassHour>, R"({"course_type":1,"cycle_type":"0"})", false},
      {"class hour data list", reads<TClassHourData>, R"({"page":1,"list":[]})", true},
      {"class hour data no list", reads<TClassHourData>, R"({"page":1})", false},
      {"class hour data page text", reads<TClassHourData>, R"({"page":"1","list":[]})", false},
      {"course model time", reads<CourseModel>, R"({"time":1683129600,"list":null})", true},
      {"course model time text", reads<CourseModel>, R"({"time":"1"})", false},
      {"device info channel", reads<DeviceInfoModel>, R"({"channel_id":1})", true},
      {"device info channel text", reads<DeviceInfoModel>, R"({"channel_id":"1"})", false},
      {"play info product number", reads<PlayInfoModel>, R"({"vcloud_productid":1})", false},
      {"pull info artmp", reads<PullInfo>, R"({"artmp_url":"rtmp://a"})", true},
      {"user edu id number", reads<UserEdu>, R"({"id":601})", false},
      {"user edu user id text", reads<UserEdu>, R"({"user_id":"7002"})", false},
      {"user edu unknown keys", reads<UserEdu>, R"({"id":"1","extra":[1,2]})", true},
      {"user tarn status text", reads<UserTarn>, R"({"head_flag":"0"})", false},
      {"user tarn big integer", reads<UserTarn>, R"({"head_flag":18446744073709551615})", false},
  };
  // A failed expectation does not stop the loop, and the printed name tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.ok) << c.name;
}

TEST(ModelReaders, ScheduleEqualityAndAbsentFields) {
  ScheduleModel a = ScheduleModel::fromJson(Json::parse(R"({"id":"1","name":"x","status":"1"})"));
  // A key that is absent leaves its field empty rather than set to a default object or list.
  EXPECT_FALSE(a.pull_flow_url);
  EXPECT_FALSE(a.device_sn);
  ScheduleModel b = a;
  // Status and download state are not part of equality, so two copies that differ in both still
  // compare equal. The day text does count, as the next change shows.
  b.status = QStringLiteral("2");
  b.downloadState = DownLoadState::complete;
  EXPECT_EQ(a, b);
  b.dayText = QStringLiteral("2023-05-04");
  EXPECT_FALSE(a == b);

  const CourseModel day = CourseModel::fromJson(Json::parse(R"({"time":1,"list":[{"id":"1"},null]})"));
  // A null entry keeps its place in the list as an empty element and is written back as null, so
  // positions survive a round trip. The size is asserted first because the second element is read
  // right after.
  ASSERT_EQ(day.list->size(), 2u);
  EXPECT_FALSE(day.list->at(1));
  EXPECT_EQ(day.toJson()["list"][1], nullptr);
}

TEST(ModelWriters, KeyOrderAndIntegerFields) {
  const TCourse course = TCourse::fromJson(Json::parse(
      R"({"course_session_counts":"12","name":"数学","course_id":"301","school_id":"88"})"));
  // Keys come out in the writer's fixed order, whatever the order of the input: name was read
  // before course_id but is written after it. Absent fields are written as null, and the count
  // that was read as the text "12" leaves as the number 12.
  EXPECT_EQ(course.toJson().dump(),
            R"({"school_id":"88","teacher_number":null,"course_id":"301","name":"数学","introduction":null,"course_session_counts":12})");

  const Json schedule = ScheduleModel::fromJson(Json::parse(R"({"id":"1","course_session_status":7})")).toJson();
  // Positions are checked instead of the whole text. They count from zero, so week is the 20th of
  // 25 keys, and the status stands last although it was set.
  std::vector<std::string> keys;
  for (const auto& item : schedule.items()) keys.push_back(item.key());
  EXPECT_EQ(keys.at(19), "week");
  EXPECT_EQ(keys.at(20), "pull_flow_url");
  EXPECT_EQ(keys.at(21), "device_sn");
  EXPECT_EQ(keys.back(), "course_session_status");
  EXPECT_EQ(keys.size(), 25u);

  const TClassHourData data = TClassHourData::fromJson(Json::parse(
      R"({"page":1,"all_page":1,"counts":1,"list":[{"id":"9","course_type":"1","cycle_type":"0"}]})"));
  const Json written = data.toJson();
  // The list is written as one string, not as a JSON array. Its text is not JSON either: keys and
  // values stand without quotes, and absent fields read null.
  EXPECT_TRUE(written["list"].is_string());
  EXPECT_EQ(written["list"].get<std::string>(),
            "[{id: 9, name: null, course_id: null, week: null, time_interval: null, course_type: 1, cycle_type: 0, "
            "begin_time: null, end_time: null}]");

  UserEdu edu;
  edu.id = QStringLiteral("1");
  // The number falls back in steps: the student number if there is one, else the teacher number,
  // else empty text. Setting the teacher number first shows that the student number then takes
  // over.
  EXPECT_EQ(edu.userNumber(), "");
  edu.teacherNumber = QStringLiteral("T");
  EXPECT_EQ(edu.userNumber(), "T");
  edu.studentNumber = QStringLiteral("S");
  EXPECT_EQ(edu.userNumber(), "S");
  EXPECT_EQ(edu.toJson().dump(),
            R"({"id":"1","name":null,"user_id":null,"student_number":"S","teacher_number":"T","school_card":null,)"
            R"("grade_name":null,"is_open":null,"online_is_open":null,"class_id":null,"school_id":null,"school_name":null,"contact":null})");
  UserInfo info;
  // The identity copied in here still carries both numbers from the steps above.
  info.userEdus = {edu};
  EXPECT_TRUE(info.teacherList().empty());  // both numbers: not a teacher identity
}
