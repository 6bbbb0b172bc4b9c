/*
 * Maps replies with device play data to structs and back through the json_fields helpers. Each
 * fromJson has object() refuse anything but an object, then reads by key: a missing or null field
 * stays absent, and one of another type throws JsonTypeError. Each toJson writes absent fields as
 * null, so a key that was missing on input is present on output.
 */
#include "core/models/device_play_models.h"

namespace kelvo {

using namespace json_fields;

DevicePlayModel DevicePlayModel::fromJson(const Json& json) {
  const Json& o = object(json, "DevicePlayModel");
  // The braces fill playKey and flashUrl by position; both are texts, so a swapped order would
  // still compile.
  return {text(o, "playKey"), text(o, "flashUrl")};
}

Json DevicePlayModel::toJson() const { return Json{{"playKey", write(playKey)}, {"flashUrl", write(flashUrl)}}; }

DeviceInfoModel DeviceInfoModel::fromJson(const Json& json) {
  return {integer(object(json, "DeviceInfoModel"), "channel_id")};
}

Json DeviceInfoModel::toJson() const { return Json{{"channel_id", write(channel_id)}}; }

PlayInfoModel PlayInfoModel::fromJson(const Json& json) {
  const Json& o = object(json, "PlayInfoModel");
  PlayInfoModel m;
  m.product_key = text(o, "product_key");
  m.device_name = text(o, "device_name");
  m.vcloud_appid = text(o, "vcloud_appid");
  m.vcloud_productid = text(o, "vcloud_productid");
  m.vcloud_sname = text(o, "vcloud_sname");
  m.vcloud_dk = text(o, "vcloud_dk");
  m.vcloud_authorization = text(o, "vcloud_authorization");
  m.vcloud_auth_time = text(o, "vcloud_auth_time");
  m.vcloud_auth_random_num = text(o, "vcloud_auth_random_num");
  return m;
}

Json PlayInfoModel::toJson() const {
  Json j;
  j["product_key"] = write(product_key);
  j["device_name"] = write(device_name);
  j["vcloud_appid"] = write(vcloud_appid);
  j["vcloud_productid"] = write(vcloud_productid);
  j["vcloud_sname"] = write(vcloud_sname);
  j["vcloud_dk"] = write(vcloud_dk);
  j["vcloud_authorization"] = write(vcloud_authorization);
  j["vcloud_auth_time"] = write(vcloud_auth_time);
  j["vcloud_auth_random_num"] = write(vcloud_auth_random_num);
  return j;
}

DevicePlayNewModel DevicePlayNewModel::fromJson(const Json& json) {
  const Json& o = object(json, "DevicePlayNewModel");
  // Each part is read by its own fromJson, so a wrong type inside play_info fails the whole read,
  // while "play_info": null just leaves that part absent.
  return {nested<DeviceInfoModel>(o, "device_info"), nested<PlayInfoModel>(o, "play_info")};
}

Json DevicePlayNewModel::toJson() const {
  return Json{{"device_info", write(device_info)}, {"play_info", write(play_info)}};
}

}  // namespace kelvo
