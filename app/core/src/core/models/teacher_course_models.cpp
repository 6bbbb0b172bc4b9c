/*
 * Reads the teacher's courses, pages of class hours and stream addresses, and writes them out
 * again. Most fields are optional, but the counts and type codes taken by integerFromText and the
 * list of a page are required, and their absence throws JsonTypeError. The written form is not
 * always the one read: those integers go out as numbers and the page's list as display text.
 */
#include "core/models/teacher_course_models.h"

#include "core/models/json_text.h"

namespace kelvo {

using namespace json_fields;

TCourse TCourse::fromJson(const Json& json) {
  const Json& o = object(json, "TCourse");
  TCourse m;
  m.school_id = text(o, "school_id");
  m.teacher_number = text(o, "teacher_number");
  m.course_id = text(o, "course_id");
  m.name = text(o, "name");
  m.introduction = text(o, "introduction");
  // Must arrive as quoted digits: "12" gives 12, while the bare number 12, null or a missing key
  // throws.
  m.course_session_counts = integerFromText(o, "course_session_counts");
  return m;
}

Json TCourse::toJson() const {
  Json j;
  j["school_id"] = write(school_id);
  j["teacher_number"] = write(teacher_number);
  j["course_id"] = write(course_id);
  j["name"] = write(name);
  j["introduction"] = write(introduction);
  j["course_session_counts"] = course_session_counts;
  return j;
}

TClassHour TClassHour::fromJson(const Json& json) {
  const Json& o = object(json, "TClassHour");
  TClassHour m;
  m.id = text(o, "id");
  m.name = text(o, "name");
  m.course_id = text(o, "course_id");
  m.week = text(o, "week");
  m.time_interval = text(o, "time_interval");
  m.course_type = integerFromText(o, "course_type");
  m.cycle_type = integerFromText(o, "cycle_type");
  m.begin_time = text(o, "begin_time");
  m.end_time = text(o, "end_time");
  return m;
}

Json TClassHour::toJson() const {
  Json j;
  j["id"] = write(id);
  j["name"] = write(name);
  j["course_id"] = write(course_id);
  j["week"] = write(week);
  j["time_interval"] = write(time_interval);
  j["course_type"] = course_type;
  j["cycle_type"] = cycle_type;
  j["begin_time"] = write(begin_time);
  j["end_time"] = write(end_time);
  return j;
}

TClassHourData TClassHourData::fromJson(const Json& json) {
  const Json& o = object(json, "TClassHourData");
  TClassHourData m;
  m.page = integer(o, "page");
  m.all_page = integer(o, "all_page");
  m.counts = integer(o, "counts");
  const auto list = o.find("list");
  // Checked here instead of through nestedList, which would accept a missing or null list as
  // absent.
  if (list == o.end() || !list->is_array()) throw JsonTypeError("TClassHourData: \"list\" is missing or not a list");
  const size_t length = boundedLength(*list, "list");
  // Elements are plain values, not optionals, so a null entry is refused by TClassHour::fromJson
  // and fails the whole page.
  for (size_t i = 0; i < length; ++i) m.list.push_back(TClassHour::fromJson((*list)[i]));
  return m;
}

Json TClassHourData::toJson() const {
  Json array = Json::array();
  for (const TClassHour& hour : list) array.push_back(hour.toJson());
  // The array is built as JSON first and then flattened, so "list" holds one string such as [{id:
  // 7, name: null, ...}], and an empty page gives "[]".
  return Json{{"page", write(page)}, {"all_page", write(all_page)}, {"counts", write(counts)},
              {"list", displayText(array).toStdString()}};
}

PushInfo PushInfo::fromJson(const Json& json) { return {text(object(json, "PushInfo"), "url")}; }

Json PushInfo::toJson() const { return Json{{"url", write(url)}}; }

PullInfo PullInfo::fromJson(const Json& json) {
  const Json& o = object(json, "PullInfo");
  // The third key is artmp_url, not the rtmp_url that PullFlowUrlModel reads, so the two types
  // cannot stand in for each other.
  return {text(o, "flv_url"), text(o, "hls_url"), text(o, "artmp_url")};
}

Json PullInfo::toJson() const {
  return Json{{"flv_url", write(flv_url)}, {"hls_url", write(hls_url)}, {"artmp_url", write(artmp_url)}};
}

}  // namespace kelvo
