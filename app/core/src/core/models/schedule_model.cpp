/*
 * Reads a day's lessons and their nested stream addresses and devices, and writes them back.
 * CourseModel hands each list entry to ScheduleModel, which passes its own parts to
 * PullFlowUrlModel and DeviceSnModel; a JsonTypeError at any depth leaves through all of them, so
 * one bad field rejects the whole day. Absent values come out as null.
 */
#include "core/models/schedule_model.h"

namespace kelvo {

using namespace json_fields;

QString toString(DownLoadState state) {
  switch (state) {
    case DownLoadState::normal: return QStringLiteral("DownLoadState.normal");
    case DownLoadState::downloading: return QStringLiteral("DownLoadState.downloading");
    case DownLoadState::complete: return QStringLiteral("DownLoadState.complete");
    case DownLoadState::error: return QStringLiteral("DownLoadState.error");
  }
  // Reached only by a value outside the enumeration, which gives a null QString.
  return {};
}

PullFlowUrlModel PullFlowUrlModel::fromJson(const Json& json) {
  const Json& o = object(json, "PullFlowUrlModel");
  // Filled by position in the order flv, hls, rtmp; the members share one type, so the compiler
  // would not catch a swap.
  return {text(o, "flv_url"), text(o, "hls_url"), text(o, "rtmp_url")};
}

Json PullFlowUrlModel::toJson() const {
  return Json{{"flv_url", write(flv_url)}, {"hls_url", write(hls_url)}, {"rtmp_url", write(rtmp_url)}};
}

DeviceSnModel DeviceSnModel::fromJson(const Json& json) {
  const Json& o = object(json, "DeviceSnModel");
  return {text(o, "type"), text(o, "url"), text(o, "display_name")};
}

Json DeviceSnModel::toJson() const {
  return Json{{"type", write(type)}, {"url", write(url)}, {"display_name", write(display_name)}};
}

ScheduleModel ScheduleModel::fromJson(const Json& json) {
  const Json& o = object(json, "ScheduleModel");
  ScheduleModel m;
  m.id = text(o, "id");
  m.name = text(o, "name");
  m.course_id = text(o, "course_id");
  m.resource_type = text(o, "resource_type");
  m.begin_time = text(o, "begin_time");
  // Durations and times are expected as JSON texts: "45" is read, while the number 45 throws an
  // error naming the field.
  m.duration = text(o, "duration");
  m.cycle_type = text(o, "cycle_type");
  m.is_video = text(o, "is_video");
  m.course_type = text(o, "course_type");
  m.end_time = text(o, "end_time");
  m.start_img = text(o, "start_img");
  m.cover_img = text(o, "cover_img");
  m.introduction = text(o, "introduction");
  m.status = text(o, "status");
  m.ctime = text(o, "ctime");
  m.course_name = text(o, "course_name");
  m.weight = text(o, "weight");
  m.teacher_name = text(o, "teacher_name");
  m.teacher_number = text(o, "teacher_number");
  m.week = text(o, "week");
  m.begin_interval = text(o, "begin_interval");
  m.time_interval = text(o, "time_interval");
  m.pull_flow_url = nested<PullFlowUrlModel>(o, "pull_flow_url");
  // Unlike the texts above, this one must be a JSON integer; "1" in quotes throws.
  m.course_session_status = integer(o, "course_session_status");
  // Null entries are kept as absent elements, so positions match the reply and each element needs
  // a test before use.
  m.device_sn = nestedList<DeviceSnModel>(o, "device_sn");
  return m;
}

Json ScheduleModel::toJson() const {
  // Keys keep the order of these assignments, because Json is the ordered variant.
  Json j;
  j["id"] = write(id);
  j["name"] = write(name);
  j["course_id"] = write(course_id);
  j["resource_type"] = write(resource_type);
  j["begin_time"] = write(begin_time);
  j["duration"] = write(duration);
  j["cycle_type"] = write(cycle_type);
  j["is_video"] = write(is_video);
  j["course_type"] = write(course_type);
  j["end_time"] = write(end_time);
  j["start_img"] = write(start_img);
  j["cover_img"] = write(cover_img);
  j["introduction"] = write(introduction);
  j["status"] = write(status);
  j["ctime"] = write(ctime);
  j["course_name"] = write(course_name);
  j["weight"] = write(weight);
  j["teacher_name"] = write(teacher_name);
  j["teacher_number"] = write(teacher_number);
  j["week"] = write(week);
  j["pull_flow_url"] = write(pull_flow_url);
  j["device_sn"] = write(device_sn);
  j["begin_interval"] = write(begin_interval);
  j["time_interval"] = write(time_interval);
  j["course_session_status"] = write(course_session_status);
  return j;
}

// Leaves out the end time, status and download state, so lessons that differ only there compare
// equal. An absent field equals only another absent one, not an empty text. A lesson with its
// dayText set differs from a fresh read of the same JSON, which has none.
bool ScheduleModel::operator==(const ScheduleModel& o) const {
  return id == o.id && name == o.name && course_id == o.course_id && resource_type == o.resource_type &&
         begin_time == o.begin_time && course_name == o.course_name && teacher_name == o.teacher_name &&
         dayText == o.dayText;
}

CourseModel CourseModel::fromJson(const Json& json) {
  const Json& o = object(json, "CourseModel");
  // A missing or null list stays absent and is written as null, whereas [] stays an empty list.
  return {integer(o, "time"), nestedList<ScheduleModel>(o, "list")};
}

Json CourseModel::toJson() const { return Json{{"time", write(time)}, {"list", write(list)}}; }

}  // namespace kelvo
