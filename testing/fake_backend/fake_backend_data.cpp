/*
 * Builds the canned replies as JSON from fixed text. fakeBackendData() picks a reply by path, with
 * small helpers filling in the identities and lessons that occur in several replies, and
 * fakeBackendLongData() stretches such a reply to a wanted length. The replies refer to one
 * another by id, for example course 301, teacher T9001 and school 88, so an id changed in one
 * place must be changed in the others too. No state is kept: a call builds a fresh value.
 */
#include "fake_backend_data.h"

namespace kelvo::testing {

namespace {

// A student carries a student_number and a null teacher_number; teacherIdentity() has it the other
// way round, under the same set of keys.
Json studentIdentity() {
  return Json::parse(R"({"id":"501","name":"李同学","user_id":7001,"student_number":"S2023001","teacher_number":null,
    "school_card":"C1","grade_name":"三年级","is_open":"1","online_is_open":"1","class_id":"31",
    "school_id":"88","school_name":"实验小学","contact":""})");
}

// Fills the three fields in which the two teacher identities differ; name, mobile number and
// school name stay the same for both. Assigning to a key that is already there keeps its place in
// the ordered object.
Json teacherIdentity(const char* id, const char* number, const char* school) {
  Json edu = Json::parse(R"({"id":"","name":"王老师","user_id":7002,"student_number":null,"teacher_number":"",
    "school_card":"","grade_name":"","is_open":"1","online_is_open":"1","class_id":"",
    "school_id":"","school_name":"实验小学","contact":"13800000000"})");
  edu["id"] = id;
  edu["teacher_number"] = number;
  edu["school_id"] = school;
  return edu;
}

// `begin` and `end` are seconds since the epoch, written as text. They should span the fixed
// duration of 45 minutes: 1683162000 to 1683164700 is 2700 seconds. The status is a number, unlike
// the text fields around it, and its key is not in the template, so it lands at the end of the
// object.
Json lesson(const char* id, const char* name, const char* begin, const char* end, int status) {
  Json l = Json::parse(R"({"id":"","name":"","course_id":"301","resource_type":"1","begin_time":"","duration":"45",
    "cycle_type":"1","is_video":"1","course_type":"1","end_time":"","start_img":"","cover_img":"",
    "introduction":"每周一次","status":"1","ctime":"1683100000","course_name":"数学","weight":"0",
    "teacher_name":"王老师","teacher_number":"T9001","week":"4","begin_interval":"0",
    "time_interval":"09:00--09:45",
    "pull_flow_url":{"flv_url":"http://127.0.0.1/live/301.flv","hls_url":"http://127.0.0.1/live/301.m3u8",
                     "rtmp_url":"rtmp://127.0.0.1/live/301"},
    "device_sn":[{"type":"1","url":"SN-301-A","display_name":"教室一"}]})");
  l["id"] = id;
  l["name"] = name;
  l["begin_time"] = begin;
  l["end_time"] = end;
  l["course_session_status"] = status;
  return l;
}

}  // namespace

// The values of n and t contain "+", "/", "=" and "&", which have a meaning of their own in
// URL-encoded text. They arrive intact there only if the sender percent-encodes them; a bare "&"
// would cut t short.
Json fakeBackendAccount() {
  return Json::parse(R"({"nid":"10001","head_pic":"","mobile":"13800000000","n":"n-cookie+1/=","t":"t-cookie&2",
    "loginemail_status":0,"secmobile_status":1,"username":"wang","head_flag":0,"nickname":"王老师",
    "secemail_status":0,"rd":"r"})");
}

// Paths are compared exactly, case included, so their spelling here is part of the interface. No
// known path yields null, which leaves null free to mean an unknown one.
Json fakeBackendData(const QString& path) {
  if (path == QLatin1String("/User/checkUser")) {
    return Json::array({studentIdentity(), teacherIdentity("601", "T9001", "88"), teacherIdentity("602", "T9002", "89")});
  }
  // The same three identities as for checkUser, but split by role.
  if (path == QLatin1String("/User/getUserList")) {
    return Json{{"student_list", Json::array({studentIdentity()})},
                {"teacher_list", Json::array({teacherIdentity("601", "T9001", "88"), teacherIdentity("602", "T9002", "89")})}};
  }
  // The reply is a bare array rather than an object with a "list", a difference
  // fakeBackendLongData() has to handle. The second course has a null introduction.
  if (path == QLatin1String("/Teacher/getCourseList")) {
    return Json::parse(R"([{"school_id":"88","teacher_number":"T9001","course_id":"301","name":"数学",
      "introduction":"三年级数学","course_session_counts":"12"},
      {"school_id":"88","teacher_number":"T9001","course_id":"302","name":"科学","introduction":null,
      "course_session_counts":"3"}])");
  }
  if (path == QLatin1String("/Teacher/getPushUrL")) {
    return Json::parse(R"({"push_info":{"url":"rtmp://127.0.0.1/live/push-301"},
      "pull_info":{"flv_url":"http://127.0.0.1/live/301.flv","hls_url":"http://127.0.0.1/live/301.m3u8",
      "artmp_url":"rtmp://127.0.0.1/live/301"}})");
  }
  if (path == QLatin1String("/Teacher/upFlowStatus") || path == QLatin1String("/Student/heartBeat")) return true;
  if (path == QLatin1String("/CourseiSession/getList")) {
    return Json::parse(R"({"page":1,"all_page":1,"counts":2,"list":[
      {"id":"901","name":"第一课","course_id":"301","week":"1","time_interval":"09:00--09:45","course_type":"1",
       "cycle_type":"0","begin_time":"2023-05-04 09:00","end_time":"2023-05-04 09:45"},
      {"id":"902","name":"第二课","course_id":"301","week":"3","time_interval":"10:00--10:45","course_type":"1",
       "cycle_type":"1","begin_time":"2023-05-04 10:00","end_time":"2023-05-04 10:45"}]})");
  }
  if (path == QLatin1String("/CourseiSession/getCourseList")) {
    return Json{{"list", Json::array({lesson("701", "第一课", "1683162000", "1683164700", 6),
                                      lesson("702", "第二课", "1683165600", "1683168300", 7)})}};
  }
  // Lesson 702 appears here with the same times and status as in getCourseList, and getNvodUrl
  // below answers with its recording.
  if (path == QLatin1String("/CourseiSession/getCourseNvodList")) {
    return Json{{"time", 1683129600}, {"list", Json::array({lesson("702", "第二课", "1683165600", "1683168300", 7)})}};
  }
  if (path == QLatin1String("/Device/playNew")) {
    return Json::parse(R"({"device_info":{"channel_id":1},"play_info":{"product_key":"pk","device_name":"教室一",
      "vcloud_appid":"app","vcloud_productid":"prod-1","vcloud_sname":"s","vcloud_dk":"dk",
      "vcloud_authorization":"auth","vcloud_auth_time":"1683162000","vcloud_auth_random_num":"42"}})");
  }
  if (path == QLatin1String("/Device/getNvodUrl")) {
    return Json{{"playKey", "key-702"}, {"flashUrl", "http://127.0.0.1/vod/702.m3u8"}};
  }
  return nullptr;
}

Json fakeBackendLongData(const QString& path, int count) {
  Json data = fakeBackendData(path);
  // Refers into `data`, so replacing the list below changes the value returned. The path must be
  // one whose reply is a non-empty array or holds one under "list"; for others at(0) throws.
  Json& list = data.is_array() ? data : data["list"];
  // A copy, because the next line empties the list it comes from. With a count of 0 the list stays
  // empty.
  const Json first = list.at(0);
  list = Json::array();
  for (int i = 1; i <= count; ++i) {
    Json entry = first;
    const std::string number = std::to_string(i);
    // Entries of the course list have no id and do not gain one. For i = 3 a lesson gets id
    // "100003", course_id "300003" and a name ending in " 3".
    if (entry.contains("id")) entry["id"] = std::to_string(100000 + i);
    entry["name"] = entry.value("name", std::string()) + " " + number;
    entry["course_id"] = std::to_string(300000 + i);
    list.push_back(std::move(entry));
  }
  return data;
}

}  // namespace kelvo::testing
