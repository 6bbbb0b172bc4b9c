// Play information that the backend hands out for a lesson's device.
#pragma once

#include "core/models/json_fields.h"

#include <optional>

namespace kelvo {

// Plain value types whose members carry the backend's own key names and are optional, so that a
// field the reply left out stays distinct from an empty text or a zero.
struct DevicePlayModel {
  std::optional<QString> playKey, flashUrl;
  static DevicePlayModel fromJson(const Json& json);
  Json toJson() const;
};

struct DeviceInfoModel {
  std::optional<qint64> channel_id;
  static DeviceInfoModel fromJson(const Json& json);
  Json toJson() const;
};

struct PlayInfoModel {
  std::optional<QString> product_key, device_name, vcloud_appid, vcloud_productid, vcloud_sname, vcloud_dk,
      vcloud_authorization, vcloud_auth_time, vcloud_auth_random_num;
  static PlayInfoModel fromJson(const Json& json);
  Json toJson() const;
};

// Both parts can be absent independently of each other, so test each before reading through it.
struct DevicePlayNewModel {
  std::optional<DeviceInfoModel> device_info;
  std::optional<PlayInfoModel> play_info;
  static DevicePlayNewModel fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace kelvo
