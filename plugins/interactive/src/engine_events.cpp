// The library's events as "onListener" calls: each copies what it needs out of
// the library's arguments on the library's thread and hands the message to the
// platform thread.
#include <cstring>
#include <optional>

#include "session_info.h"
#include "statistics_text.h"
#include "vantro_interactive_plugin.h"

namespace zevo_interact_plugin {
namespace {

using toolkit::EncodableList;
using toolkit::EncodableMap;

// The event types of the channel (the application's listener type order).
enum ListenerType : int32_t {
  kDidLoadEngineData = 0,
  kDidJoinChannel = 1,
  kDidOccurError = 3,
  kConnectionDidInterrupted = 4,
  kConnectionDidLost = 5,
  kDidClientRoleChanged = 7,
  kDidLeaveChannel = 8,
  kRemoteDidJoined = 9,
  kRemoteDidOffline = 10,
  kRemoteDidVideoMuted = 11,
  kRemoteDidVideoEnabled = 12,
  kRemoteDidAudioMuted = 13,
  kReportSpeakers = 14,
  kRemoteVideoStats = 15,
  kLocalVideoStats = 16,
  kRelaySN = 17,
  kGetScreenList = 19,
  kGetWindowList = 20,
  kGetWindowBuffer = 21,
  kExtraStreamEvent = 22,
  kVideoSizeChanged = 25,
  kAudioDeviceStateChanged = 26,
  kAudioDefaultDeviceChanged = 27,
  kVideoDeviceStateChanged = 28,
  kExtraStreamPublishSuccess = 29,
  kStreamPublishFailed = 30,
  kUpdateLocalStreamSuccess = 31,
};

// The library's device state that means present; the channel says 0 for it, 1 for anything else.
constexpr int32_t kDevicePresent = 1;

// A text argument; the library passes none as null, but a null must not crash.
std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

int32_t ChannelDeviceState(int32_t state) { return state == kDevicePresent ? 0 : 1; }

}  // namespace

void VantroInteractivePlugin::OnError(int32_t error) {
  listener_.Send(kDidOccurError, EncodableMap{{"errorCode", error}});
}

void VantroInteractivePlugin::OnEngineLoaded() { listener_.Send(kDidLoadEngineData); }

void VantroInteractivePlugin::OnJoinChannelSuccess(const char* channel, const char* uid) {
  listener_.Send(kDidJoinChannel, EncodableMap{{"channel", Text(channel)}, {"uid", Text(uid)}});
}

void VantroInteractivePlugin::OnLeaveChannel() { listener_.Send(kDidLeaveChannel); }

void VantroInteractivePlugin::OnClientRoleChanged(int32_t new_role, int32_t /*old_role*/) {
  // Only the first argument is read; the application reads "newRole" alone.
  listener_.Send(kDidClientRoleChanged, EncodableMap{{"newRole", new_role}, {"oldRole", new_role}});
}

void VantroInteractivePlugin::OnConnectionInterrupted() { listener_.Send(kConnectionDidInterrupted); }

void VantroInteractivePlugin::OnConnectionLost() { listener_.Send(kConnectionDidLost); }

void VantroInteractivePlugin::OnUserJoined(const char* uid) {
  listener_.Send(kRemoteDidJoined, EncodableMap{{"uid", Text(uid)}});
}

void VantroInteractivePlugin::OnUserOffline(const char* uid) {
  listener_.Send(kRemoteDidOffline, EncodableMap{{"uid", Text(uid)}});
}

void VantroInteractivePlugin::OnUserEnableVideo(const char* uid, const char* /*stream_name*/, bool enabled) {
  listener_.Send(kRemoteDidVideoEnabled, EncodableMap{{"enabled", enabled}, {"uid", Text(uid)}});
}

void VantroInteractivePlugin::OnUserMuteAudio(const char* uid, const char* /*stream_name*/, bool muted) {
  listener_.Send(kRemoteDidAudioMuted, EncodableMap{{"muted", muted}, {"uid", Text(uid)}});
}

void VantroInteractivePlugin::OnUserMuteVideo(const char* uid, const char* /*stream_name*/, bool muted) {
  listener_.Send(kRemoteDidVideoMuted, EncodableMap{{"muted", muted}, {"uid", Text(uid)}});
}

void VantroInteractivePlugin::OnLocalVideoStats(const ZEVO::INTERACT::LocalVideoStats& stats) {
  EncodableMap params{
      {"bitrate", stats.bitrate}, {"frameRate", stats.frameRate}, {"width", stats.width}, {"height", stats.height}};
  {
    std::lock_guard lock(mutex_);
    params.emplace("uid", SessionInfo::Shared().user_id);
  }
  if (const std::optional<StatisticsFigures> figures = ParseStatisticsText(stats.statsJson, stats.statsJsonLength)) {
    params.emplace("streamName", figures->stream_id);
    params.emplace("localIp", figures->local_ip);
    params.emplace("remoteIp", figures->remote_ip);
  }
  listener_.Send(kLocalVideoStats, std::move(params));
}

void VantroInteractivePlugin::OnRemoteVideoStats(const ZEVO::INTERACT::RemoteVideoStats& stats) {
  EncodableMap params{{"uid", FieldText(stats.uid)},
                      {"bitrate", stats.bitrate},
                      {"frameRate", stats.frameRate},
                      {"width", stats.width},
                      {"height", stats.height}};
  if (const std::optional<StatisticsFigures> figures = ParseStatisticsText(stats.statsJson, stats.statsJsonLength)) {
    params.emplace("streamName", figures->stream_id);
    params.emplace("remoteIp", figures->remote_ip);
    params.emplace("jitterBufferDelay", figures->jitter_buffer_delay);
    params.emplace("audioPacketLost", figures->audio_packets_lost);
    params.emplace("audioPacketTotalCount", WrappingSum(figures->audio_packets_lost, figures->audio_packets_received));
    params.emplace("videoPacketLost", figures->video_packets_lost);
    params.emplace("videoPacketTotalCount", WrappingSum(figures->video_packets_lost, figures->video_packets_received));
    params.emplace("audioLossRate", figures->audio_loss_rate);
    params.emplace("videoLossRate", figures->video_loss_rate);
  }
  listener_.Send(kRemoteVideoStats, std::move(params));
}

void VantroInteractivePlugin::OnVideoSizeChanged(const char* uid, const char* stream_name, int32_t width,
                                                 int32_t height) {
  listener_.Send(
      kVideoSizeChanged,
      EncodableMap{{"uid", Text(uid)}, {"streamName", Text(stream_name)}, {"width", width}, {"height", height}});
}

void VantroInteractivePlugin::OnAudioVolumeIndication(const ZEVO::INTERACT::AudioVolumeInfo* speakers, int32_t count) {
  EncodableList list;
  for (int32_t i = 0; speakers != nullptr && i < count; ++i) {
    list.emplace_back(EncodableMap{{"uid", FieldText(speakers[i].uid)}, {"volume", speakers[i].volume}});
  }
  listener_.Send(kReportSpeakers, EncodableMap{{"speakers", std::move(list)}});
}

void VantroInteractivePlugin::OnAudioDeviceStateChanged(const char* device_id, int32_t device_type, int32_t state) {
  listener_.Send(kAudioDeviceStateChanged, EncodableMap{{"deviceId", Text(device_id)},
                                                        {"deviceName", ""},
                                                        {"deviceType", device_type},
                                                        {"state", ChannelDeviceState(state)}});
}

void VantroInteractivePlugin::OnAudioDefaultDeviceChanged(const char* device_id, int32_t device_type) {
  listener_.Send(kAudioDefaultDeviceChanged, EncodableMap{{"deviceId", Text(device_id)}, {"deviceType", device_type}});
}

void VantroInteractivePlugin::OnVideoDeviceStateChanged(const char* device_id, int32_t state) {
  listener_.Send(kVideoDeviceStateChanged,
                 EncodableMap{{"deviceId", Text(device_id)}, {"deviceName", ""}, {"state", ChannelDeviceState(state)}});
}

void VantroInteractivePlugin::OnRelaySN(const char* relay_sn, const char* uid, const char* stream_name) {
  listener_.Send(kRelaySN,
                 EncodableMap{{"relaySN", Text(relay_sn)}, {"uid", Text(uid)}, {"streamName", Text(stream_name)}});
}

void VantroInteractivePlugin::OnScreenSourceList(const ZEVO::INTERACT::ScreenCaptureSourceInfo* sources,
                                                 int32_t count) {
  EncodableList list;
  for (int32_t i = 0; sources != nullptr && i < count; ++i) {
    const ZEVO::INTERACT::ScreenCaptureSourceInfo& source = sources[i];
    const int64_t texture_id = UpdateThumbnail(screen_thumbnails_, source.id, source.thumbnail);
    list.emplace_back(EncodableMap{{"screenId", source.id},
                                   {"width", source.thumbnail.width},
                                   {"height", source.thumbnail.height},
                                   {"textureId", texture_id}});
  }
  listener_.Send(kGetScreenList, std::move(list));
}

void VantroInteractivePlugin::OnWindowSourceList(const ZEVO::INTERACT::ScreenCaptureSourceInfo* sources,
                                                 int32_t count) {
  EncodableList list;
  for (int32_t i = 0; sources != nullptr && i < count; ++i) {
    list.emplace_back(
        EncodableMap{{"windowId", sources[i].id}, {"windowName", FieldText(sources[i].name)}, {"applicationName", ""}});
  }
  listener_.Send(kGetWindowList, std::move(list));
}

void VantroInteractivePlugin::OnWindowSourceBuffer(const ZEVO::INTERACT::ScreenCaptureSourceInfo& source) {
  const int64_t texture_id = UpdateThumbnail(window_thumbnails_, source.id, source.thumbnail);
  listener_.Send(kGetWindowBuffer, EncodableMap{{"windowId", source.id},
                                                {"windowName", FieldText(source.name)},
                                                {"width", source.thumbnail.width},
                                                {"height", source.thumbnail.height},
                                                {"textureId", texture_id},
                                                {"applicationName", ""}});
}

void VantroInteractivePlugin::OnExtraStreamPublishSuccess(const char* /*uid*/, const char* stream_name) {
  listener_.Send(kExtraStreamPublishSuccess, EncodableMap{{"streamName", Text(stream_name)}});
}

void VantroInteractivePlugin::OnExtraStreamEvent(const char* uid, const char* stream_name, int32_t event) {
  listener_.Send(kExtraStreamEvent,
                 EncodableMap{{"uid", Text(uid)}, {"streamName", Text(stream_name)}, {"event", event}});
}

void VantroInteractivePlugin::OnStreamPublishFailed(const char* uid, const char* stream_name, int32_t source_type) {
  listener_.Send(kStreamPublishFailed,
                 EncodableMap{{"uid", Text(uid)}, {"streamName", Text(stream_name)}, {"sourceType", source_type}});
}

void VantroInteractivePlugin::OnUpdateLocalStreamSuccess(const char* uid, const char* stream_name,
                                                         int32_t source_type) {
  listener_.Send(kUpdateLocalStreamSuccess,
                 EncodableMap{{"uid", Text(uid)}, {"streamName", Text(stream_name)}, {"sourceType", source_type}});
}

}  // namespace zevo_interact_plugin
