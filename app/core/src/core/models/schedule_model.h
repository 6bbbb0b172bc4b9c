// Scheduled lessons of a day as the backend returns them.
#pragma once

#include "core/models/json_fields.h"

#include <QString>
#include <optional>
#include <vector>

namespace kelvo {

enum class DownLoadState { normal = 0, downloading = 1, complete = 2, error = 3 };
QString toString(DownLoadState state);

struct PullFlowUrlModel {
  std::optional<QString> flv_url, hls_url, rtmp_url;
  static PullFlowUrlModel fromJson(const Json& json);
  Json toJson() const;
};

struct DeviceSnModel {
  std::optional<QString> type, url, display_name;
  static DeviceSnModel fromJson(const Json& json);
  Json toJson() const;
};

struct ScheduleModel {
  std::optional<QString> id, name, course_id, resource_type, begin_time, duration, cycle_type, is_video,
      course_type, end_time, start_img, cover_img, introduction, status, ctime, course_name, weight,
      teacher_name, teacher_number, week, begin_interval, time_interval;
  std::optional<PullFlowUrlModel> pull_flow_url;
  std::optional<qint64> course_session_status;
  std::optional<std::vector<std::optional<DeviceSnModel>>> device_sn;
  // Set by the client only; never read or written as JSON.
  std::optional<QString> dayText;
  DownLoadState downloadState = DownLoadState::normal;

  static ScheduleModel fromJson(const Json& json);
  Json toJson() const;
  // Equal by id, name, course, resource type, begin time, course and teacher
  // names and the day text.
  bool operator==(const ScheduleModel& other) const;
};

struct CourseModel {
  std::optional<qint64> time;
  std::optional<std::vector<std::optional<ScheduleModel>>> list;
  static CourseModel fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace kelvo
