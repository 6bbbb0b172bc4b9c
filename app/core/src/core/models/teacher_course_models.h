// The teacher's courses and class hours, and the live push and pull addresses.
#pragma once

#include "core/models/json_fields.h"

#include <optional>
#include <vector>

namespace kelvo {

struct TCourse {
  std::optional<QString> school_id, teacher_number, course_id, name, introduction;
  qint64 course_session_counts = 0;
  static TCourse fromJson(const Json& json);
  Json toJson() const;
};

struct TeacherCourseList {
  std::vector<TCourse> courses;
};

struct TClassHour {
  std::optional<QString> id, name, course_id, week, time_interval;
  qint64 course_type = 0;
  qint64 cycle_type = 0;
  std::optional<QString> begin_time, end_time;
  static TClassHour fromJson(const Json& json);
  Json toJson() const;
};

struct TClassHourData {
  std::optional<qint64> page, all_page, counts;
  std::vector<TClassHour> list;
  static TClassHourData fromJson(const Json& json);
  // The list is written as its text form, not as objects.
  Json toJson() const;
};

struct PushInfo {
  std::optional<QString> url;
  static PushInfo fromJson(const Json& json);
  Json toJson() const;
};

struct PullInfo {
  std::optional<QString> flv_url, hls_url, artmp_url;
  static PullInfo fromJson(const Json& json);
  Json toJson() const;
};

struct LiveInfo {
  PushInfo pushInfo;
};

}  // namespace kelvo
